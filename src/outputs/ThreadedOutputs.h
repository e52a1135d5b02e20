#pragma once
// The caller's side of a kind whose devices each have a thread of their own
// (TDeviceThreads): the threads started and, at the end, stopped within a
// bound however many devices hang, and the watch that tells the devices not
// written for the failure span. A kind adds its description and its Reach.
#include "outputs/DeviceOutputs.h"
#include "outputs/DeviceThreads.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class TThreadedOutputs : public TDeviceOutputs {
    Q_OBJECT
public:
    ~TThreadedOutputs() override;
    TThreadedOutputs(const TThreadedOutputs &) = delete;
    TThreadedOutputs &operator=(const TThreadedOutputs &) = delete;

protected:
    // `threadEndBound`: how long the end waits for the devices' threads; one
    // held in a call by a device that hangs is left to end by itself.
    TThreadedOutputs(std::shared_ptr<outputs::TDeviceThreads> devices, const TDeviceTimings &timings,
        std::chrono::milliseconds threadEndBound, QObject *parent);

private:
    void Kick() override;
    void TellFailuresAgain() override;
    // The devices' faults name them: UnconfirmedMessage gives those.
    bool WaitWrittenUntil(TClock::time_point deadline, std::optional<QString> *unanswered) override;
    void Watch() noexcept;

    const std::shared_ptr<outputs::TDeviceThreads> m_devices;
    const std::chrono::milliseconds m_watchInterval;
    const std::chrono::milliseconds m_threadEndBound;
    std::vector<std::thread> m_threads; // one a device
    std::thread m_watch; // tells the devices not written for FailureSpan
    std::mutex m_watchMutex;
    std::condition_variable m_watchWake;
    bool m_watchEnd = false;
};
