#pragma once
// The devices' side of a kind of outputs that gives each device a thread of
// its own (GPIO sections), so that a device whose calls block holds up no
// other device and no caller: each thread's loop (it tries the newest wish
// when one stands, again after RetryInterval when a try failed, at once for
// a Reach), the waits of Reach and of the written wishes, the stop, and the
// failure spans the kind's watch tells. A kind keeps only its own: how one
// try reaches and writes its device, what its thread does as it ends, and
// its words.
//
// Everything here lives as long as the last thread that uses it (the kind
// holds it by a shared pointer): a thread held in a call by a device that
// hangs when the outputs end keeps it, and ends by itself once the call
// comes back.
#include "outputs/DeviceTimings.h"
#include "outputs/FailureSpan.h"
#include "outputs/OutputWishes.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace outputs {

class TDeviceThreads {
public:
    using TClock = std::chrono::steady_clock;

    virtual ~TDeviceThreads() = default;
    TDeviceThreads(const TDeviceThreads &) = delete;
    TDeviceThreads &operator=(const TDeviceThreads &) = delete;

    std::size_t Count() const { return m_slots.size(); }
    TOutputWishes &Wishes() { return m_wishes; }

    // The thread of device `index`, until Stop; Finish(index) as it ends.
    void Run(std::size_t index) noexcept;
    // Ends the threads' loops; a call under way is finished first.
    void Stop();
    // Waits until every thread has ended or the deadline; which did.
    std::vector<bool> WaitStopped(TClock::time_point deadline);

    // A new wish stands: the devices take it at once.
    void Kick();
    // A run begins to follow: a device told between runs is told again, for
    // nobody was following then to end a run.
    void TellFailuresAgain();
    // Every device reached; each one's answer by the deadline (empty: reached),
    // none for a device that did not answer in time.
    std::vector<std::optional<QString>> ReachAnswers(TClock::time_point deadline);
    // True when every device wrote the wishes up to the newest by the deadline.
    bool WaitWritten(TClock::time_point deadline);
    // The devices not written for FailureSpan in a row and not yet told,
    // each told once until a write succeeds again; the messages to send.
    std::vector<QString> DueFailures();

protected:
    // What one try came to.
    struct TTry {
        QString Failure; // empty: nothing failed; else why, as the device's messages give it
        bool Answered = false; // the device is reached: a Reach waiting is answered
        bool Wrote = false;
        std::uint64_t Serial = 0; // the wish written
    };

    TDeviceThreads(std::size_t count, const TDeviceTimings &timings);

    // One try on device `index`'s thread, no lock held: reach the device
    // if need be, and write the newest wish newer than `written`, taken
    // through Wishes().SendNewest. May block for as long as the device does.
    virtual TTry Attempt(std::size_t index, std::uint64_t written) = 0;
    // The thread of device `index` ends (Stop): what the device is left with.
    virtual void Finish(std::size_t index) noexcept = 0;
    // The device's fault as NoBoardMessage gives it: named.
    virtual QString Fault(std::size_t index, const QString &failure) const = 0;
    // The message of a span told, and the reason of a device whose call has
    // not come back.
    virtual QString FailedMessage(std::size_t index, const QString &failure) const = 0;
    virtual QString NotAnswering() const = 0;

    const TDeviceTimings m_timings;

private:
    // One device's state, under m_mutex.
    struct TSlot {
        std::uint64_t Written = 0; // the newest wish written
        std::uint64_t Tried = 0; // the newest wish when the latest try failed
        QString Failure; // why the latest try failed; empty when it did not
        TClock::time_point NextTry {};
        TFailureSpan Span;
        bool Stopped = false; // the thread has ended
        std::vector<std::shared_ptr<TOutputWaiter>> ReachWaiters;
        std::vector<std::pair<std::uint64_t, std::shared_ptr<TOutputWaiter>>> ConfirmWaiters;
    };

    void Apply(std::size_t index, const TTry &attempt);

    TOutputWishes m_wishes;
    std::mutex m_mutex;
    std::condition_variable m_changed; // a wish, a request, a stop: for the devices' threads
    std::condition_variable m_stopped; // a thread has ended
    bool m_stopping = false;
    std::vector<TSlot> m_slots;
};

} // namespace outputs
