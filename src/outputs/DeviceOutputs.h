#pragma once
// What every kind of outputs driven from threads of its own (Modbus modules,
// USB relay boards) does alike on the caller's thread: the wishes handed
// over and the devices kicked, the bounded waits of the endings, the faults
// collected for NoBoardMessage and a run's failures told again when it
// begins to follow. A kind keeps only what is its own: its threads, how a
// device is reached and written, and its texts.
//
// Nothing here waits for a device except SwitchOffAndWait and WaitWritten,
// and those no longer than their bound.
#include "outputs/DeviceTimings.h"
#include "outputs/OutputWishes.h"
#include "run/core/ChannelOutputs.h"

#include <chrono>
#include <optional>
#include <vector>

class TDeviceOutputs : public TChannelOutputs {
    Q_OBJECT
public:
    // The faults of the devices whose latest write failed, each named.
    QString NoBoardMessage() override;
    void SwitchChannel(int channel, bool on) override;
    void AllOff() override;
    void BeginFollowing(const TOutputImage &image) override;
    void Follow(const TOutputImage &image) override;
    void EndFollowing() override;
    bool SwitchOffAndWait(std::chrono::milliseconds bound) override;
    // The devices the latest SwitchOffAndWait found unconfirmed, when the
    // kind names them; else its faults.
    QString UnconfirmedMessage() override;

    // Waits at most `bound` until every device has written the newest wish
    // (tests, benchmarks); true when all did.
    bool WaitWritten(std::chrono::milliseconds bound);

protected:
    using TClock = std::chrono::steady_clock;

    // `wishes` outlive these outputs; `timings` bound the endings' waits.
    TDeviceOutputs(outputs::TOutputWishes &wishes, const TDeviceTimings &timings, QObject *parent);

    // A new wish stands: every device takes it as soon as it can. Never waits.
    virtual void Kick() = 0;
    // A run begins to follow: each device's span told between runs is told again.
    virtual void TellFailuresAgain() = 0;
    // True when every device wrote the newest wish by the deadline. A kind
    // that can tell which did not sets `unanswered` to them, each named.
    virtual bool WaitWrittenUntil(TClock::time_point deadline, std::optional<QString> *unanswered) = 0;

    // The devices' faults joined as the messages give them; empty ones left out.
    static QString JoinFaults(const std::vector<QString> &faults);

private:
    outputs::TOutputWishes &m_wishes;
    const std::chrono::milliseconds m_switchOffBound;
    std::optional<QString> m_unconfirmed; // of the latest SwitchOffAndWait
};
