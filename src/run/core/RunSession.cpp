#include "run/core/RunSession.h"

#include "platform/MmTimer.h"

#include <utility>

using namespace Qt::StringLiterals;

TRunSession::TRunSession(TChannelOutputs &outputs, QObject *parent)
    : QObject(parent), m_outputs(outputs), m_clock([this] { OnClock(); }), m_pulseClock([this] { OnPulseTick(); })
{
    connect(&m_outputs, &TChannelOutputs::Failed, this, &TRunSession::OnOutputsFailed);
}

TRunSession::~TRunSession()
{
    Interrupt();
}

void TRunSession::ReadClockCapabilities()
{
    TIMECAPS caps {};
    timeGetDevCaps(&caps, sizeof(caps));
    m_timerPeriodMin = caps.wPeriodMin;
    m_capabilitiesRead = true;
}

void TRunSession::AnnounceState()
{
    emit StateChanged(Snapshot());
}

void TRunSession::SetTimetable(std::vector<TResultRow> rows, bool built)
{
    if (m_state != TRunState::Stopped)
        return;
    m_rows = std::move(rows);
    const bool availabilityChanged = built != m_built;
    m_built = built;
    emit ProjectChanged();
    if (availabilityChanged)
        AnnounceState();
}

void TRunSession::SetChannelCount(int channelCount)
{
    if (m_state != TRunState::Stopped || channelCount == m_channelCount)
        return;
    m_channelCount = channelCount;
    emit ProjectChanged();
}

void TRunSession::SetNames(TChannelNames names)
{
    if (names == m_names)
        return;
    m_names = std::move(names);
    emit ProjectChanged();
}

void TRunSession::SetLamp(int channel, TChannelState state)
{
    if (m_state != TRunState::Stopped || !IsChannelNumber(channel))
        return;
    auto &lamp = m_lamps[static_cast<std::size_t>(channel)];
    if (lamp == state)
        return;
    lamp = state;
    emit LampsChanged(m_lamps);
}

void TRunSession::StartClock()
{
    if (!m_capabilitiesRead)
        ReadClockCapabilities();
    m_clock.Start(RunPeriodMilliseconds, m_timerPeriodMin);
}

void TRunSession::Start(std::vector<TResultRow> rows, const TChannelStates &lamps, int channelCount)
{
    if (m_state != TRunState::Stopped)
        return;
    m_rows = std::move(rows);
    m_built = true;
    m_lamps = lamps;
    m_channelCount = channelCount;
    Start();
}

void TRunSession::Start()
{
    if (m_state != TRunState::Stopped || m_emergency.Held)
        return;
    // A pulse is a test outside the show: the run begins without it.
    if (CancelPulses(true))
        emit LampsChanged(m_lamps);
    TChannelStates started = m_lamps;
    std::int32_t second = 0;
    const TRunStep first = run::BeginRun(m_rows, started, second);
    // Before anything of the session changes: outputs that cannot begin
    // leave everything as it was.
    if (m_liveSetting) {
        emit LiveRunStarting();
        m_outputs.BeginFollowing(OutputImageOfLamps(started, m_channelCount));
    }
    m_lamps = started;
    m_second = second;
    m_live = m_liveSetting;
    m_state = TRunState::Running;
    StartClock();
    AnnounceState();
    emit SecondPlayed(first, 0, m_lamps);
}

void TRunSession::Pause()
{
    if (m_state != TRunState::Running)
        return;
    m_clock.KillAndEndPeriod();
    m_state = TRunState::Paused;
    // The outputs stay as they are: they have nothing new to follow.
    AnnounceState();
}

void TRunSession::Resume()
{
    if (m_state != TRunState::Paused)
        return;
    m_state = TRunState::Running;
    StartClock();
    AnnounceState();
}

void TRunSession::Stop()
{
    if (m_state == TRunState::Stopped) {
        // Outside a run Stop ends the pulses going.
        if (CancelPulses(true)) {
            AnnounceState();
            emit LampsChanged(m_lamps);
        }
        return;
    }
    // Pause ended the clock's period already.
    if (m_state == TRunState::Running)
        m_clock.KillAndEndPeriod();
    End(m_remoteCommand ? TRunEndReason::RemoteStopped : TRunEndReason::Stopped);
}

void TRunSession::StopBySignal(int signalNumber)
{
    if (m_state == TRunState::Stopped)
        return;
    if (m_state == TRunState::Running)
        m_clock.KillAndEndPeriod();
    End(TRunEndReason::Signal, signalNumber);
}

void TRunSession::AllOff()
{
    if (m_live && m_state != TRunState::Stopped) {
        if (m_state == TRunState::Running)
            m_clock.KillAndEndPeriod();
        End(TRunEndReason::AllOff);
        return;
    }
    const bool pulsed = CancelPulses(false);
    m_outputs.AllOff();
    // Not counted: the finished counter stays as it is.
    for (int n = 1; n <= m_channelCount; ++n)
        if (m_lamps[static_cast<std::size_t>(n)] == csOn)
            m_lamps[static_cast<std::size_t>(n)] = csOff;
    if (pulsed)
        AnnounceState();
    emit LampsChanged(m_lamps);
}

void TRunSession::SwitchChannel(int channel, bool on)
{
    if (m_state != TRunState::Stopped || (on && m_emergency.Held))
        return;
    // On or Off given by hand takes the place of the channel's pulse.
    const bool pulsed = CancelPulse(channel);
    m_outputs.SwitchChannel(channel, on);
    if (pulsed && m_pulses.empty())
        AnnounceState();
    if (IsChannelNumber(channel)) {
        m_lamps[static_cast<std::size_t>(channel)] = on ? csOn : csOff;
        emit LampsChanged(m_lamps);
    }
}

void TRunSession::SetCycle(bool cycle)
{
    if (cycle == m_cycle)
        return;
    m_cycle = cycle;
    AnnounceState();
}

void TRunSession::SetLive(bool live)
{
    if (live == m_liveSetting || m_state != TRunState::Stopped)
        return;
    m_liveSetting = live;
    AnnounceState();
}

// From the event loop, which no exception may reach: a second that cannot
// be played, or a front end that cannot show it, ends the run as Stop does.
void TRunSession::OnClock() noexcept
{
    try {
        PlaySecond();
    } catch (const std::exception &error) {
        try {
            if (m_state == TRunState::Running)
                m_clock.KillAndEndPeriod();
            End(TRunEndReason::Failed, 0, QString::fromUtf8(error.what()));
        } catch (...) { }
    }
}

void TRunSession::PlaySecond()
{
    if (m_state != TRunState::Running)
        return;
    const std::int64_t second = m_second;
    const TRunStep step = run::StepRun(m_rows, m_lamps, m_second, m_cycle);
    if (step.RunEnded) {
        // The outputs first; then what the second switched, then the end.
        m_clock.KillAndEndPeriod();
        const TChannelStates played = m_lamps;
        TRunEnd end = SwitchOffAll(TRunEndReason::PassEnded);
        try {
            emit SecondPlayed(step, second, played);
        } catch (const std::exception &error) {
            // The run is over all the same: the front end hears it as a failure.
            end.Reason = TRunEndReason::Failed;
            end.Message = QString::fromUtf8(error.what());
        }
        Announce(end);
        return;
    }
    if (m_live)
        m_outputs.Follow(Image());
    emit SecondPlayed(step, second, m_lamps);
}

void TRunSession::OnOutputsFailed(const QString &message)
{
    if (m_state == TRunState::Stopped || !m_live)
        return;
    if (m_state == TRunState::Running)
        m_clock.KillAndEndPeriod();
    End(TRunEndReason::OutputsFailed, 0, message);
}

namespace {

// Every device that stayed on is named, where the outputs can tell.
QString unconfirmedText(const QString &devices)
{
    return devices.isEmpty() ? u"Не все выходы подтвердили выключение."_s
                             : u"Не все выходы подтвердили выключение: "_s + devices + u'.';
}

// The devices ("Name: reason; ...") that `message` does not name already.
QString devicesBeyond(const QString &devices, const QString &message)
{
    QStringList others;
    for (const QString &device : devices.split(u"; "_s, Qt::SkipEmptyParts))
        if (!message.contains(device.section(u": "_s, 0, 0)))
            others.append(device);
    return others.join(u"; "_s);
}

} // namespace

TRunEnd TRunSession::SwitchOffAll(TRunEndReason reason)
{
    // No write of the run may come after the All off.
    m_outputs.EndFollowing();
    TRunEnd end {reason, 0, {}, {}, false};
    if (!m_outputs.SwitchOffAndWait(SwitchOffBound)) {
        end.Unconfirmed = true;
        end.Message = unconfirmedText(m_outputs.UnconfirmedMessage());
    }
    for (int n = 1; n <= m_channelCount; ++n) {
        auto &lamp = m_lamps[static_cast<std::size_t>(n)];
        if (lamp == csOn) {
            lamp = csOff;
            end.SwitchedOff.push_back(n);
        }
    }
    m_state = TRunState::Stopped;
    m_live = false;
    return end;
}

void TRunSession::Announce(const TRunEnd &end)
{
    AnnounceState();
    emit RunEnded(end);
}

void TRunSession::End(TRunEndReason reason, int signalNumber, const QString &message)
{
    if (m_state == TRunState::Stopped)
        return;
    TRunEnd end = SwitchOffAll(reason);
    end.SignalNumber = signalNumber;
    // The failure names its device; what else did not go off follows it.
    if (!message.isEmpty()) {
        const QString others = end.Unconfirmed ? devicesBeyond(m_outputs.UnconfirmedMessage(), message) : QString();
        end.Message = others.isEmpty() ? message : message + u' ' + unconfirmedText(others);
    }
    Announce(end);
}

TRunInterruption TRunSession::Interrupt() noexcept
{
    const TRunInterruption interruption {m_clock.Live(), m_live};
    try {
        m_clock.KillIfLive();
        // A pulse is not taken up again: the close leaves its output off.
        CancelPulses(true);
        if (m_live) {
            m_outputs.EndFollowing();
            m_outputs.SwitchOffAndWait(SwitchOffBound);
            m_live = false;
        }
    } catch (...) { }
    return interruption;
}

void TRunSession::Continue(const TRunInterruption &interruption)
{
    if (m_state == TRunState::Stopped)
        return;
    if (interruption.ClockWasLive)
        StartClock();
    if (interruption.WasLive) {
        // The outputs take up the lamps again.
        m_outputs.BeginFollowing(Image());
        m_live = true;
    }
}
