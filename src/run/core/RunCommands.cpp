// The session's command table: whether each command may be given now and
// why not, and the command given. Every front end asks here, so that the
// window's buttons, the page's and the API agree in every state.
#include "run/core/RunSession.h"

using namespace Qt::StringLiterals;

namespace {

TWhyNot refused(TRunRefusal code, QString text)
{
    return {code, std::move(text)};
}

// Shared by WhyNotPulse, for seconds outside the limits, and by Perform, which has no seconds to
// pass on.
TWhyNot pulseSecondsRefused()
{
    return refused(TRunRefusal::PulseSeconds,
        u"Включить можно на время от %1 до %2 с."_s.arg(TRunSession::PulseSecondsMin)
            .arg(TRunSession::PulseSecondsMax));
}

// Every device answers before a live run: empty, or what to say.
QString reachForLiveRun(TChannelOutputs &outputs)
{
    const QString fault = outputs.Reach();
    return fault.isEmpty() ? QString() : fault + u". Прогон на плате не начат."_s;
}

} // namespace

// The run's state is checked before the channel, so during a run every channel number gets the
// same answer, 0 included.
TWhyNot TRunSession::WhyNotSwitch(int channel) const
{
    if (m_state != TRunState::Stopped)
        return refused(TRunRefusal::SwitchDuringRun, u"Во время прогона каналы вручную не переключаются."_s);
    // Channel 0 asks whether any channel may be switched now.
    if (channel == 0)
        return {};
    // This has to come before m_lamps is indexed with the number. With m_channelCount at 40,
    // channel 41 is answered «Нет канала 41.» even if the number itself is a valid one.
    if (!IsChannelNumber(channel) || channel > m_channelCount)
        return refused(TRunRefusal::NoChannel, u"Нет канала %1."_s.arg(channel));
    if (m_lamps[static_cast<std::size_t>(channel)] == csInactive)
        return refused(TRunRefusal::InactiveChannel, u"Канал %1 неактивен."_s.arg(channel));
    return {};
}

TWhyNot TRunSession::WhyNotPulse(int channel, int seconds) const
{
    // PerformPulse comes here without passing through WhyNot, so the emergency stop has to be
    // checked in this method as well.
    if (m_emergency.Held)
        return refused(TRunRefusal::EmergencyStop, m_emergency.Text);
    if (seconds < PulseSecondsMin || seconds > PulseSecondsMax)
        return pulseSecondsRefused();
    return WhyNotSwitch(channel);
}

TWhyNot TRunSession::PerformPulse(int channel, int seconds)
{
    if (TWhyNot why = WhyNotPulse(channel, seconds); !why.Allowed())
        return why;
    // WhyNotPulse lets channel 0 through, as the question whether any channel may be pulsed. An
    // actual pulse needs a real channel, so 0 is turned away before Pulse is called.
    if (channel == 0)
        return refused(TRunRefusal::NoChannel, u"Нет канала %1."_s.arg(channel));
    Pulse(channel, seconds);
    return {};
}

TWhyNot TRunSession::WhyNot(TRunCommand command, int channel) const
{
    auto notRunning = [] { return refused(TRunRefusal::NotRunning, u"Прогон не идёт."_s); };
    // Nothing switches an output on, nor gets ready to, past an emergency stop.
    const bool switchesOn = command == TRunCommand::Start || command == TRunCommand::Resume
        || command == TRunCommand::On || command == TRunCommand::Off || command == TRunCommand::Pulse
        || command == TRunCommand::Live;
    // Checked ahead of the state, so while the stop is held a Start without a timetable gets the
    // emergency text and not the one about the timetable. Pause, Stop, AllOff, Cycle and the reset
    // go on to their own cases.
    if (m_emergency.Held && switchesOn)
        return refused(TRunRefusal::EmergencyStop, m_emergency.Text);
    switch (command) {
    case TRunCommand::Start:
        if (m_state == TRunState::Running)
            return refused(TRunRefusal::AlreadyRunning, u"Прогон уже идёт."_s);
        // A paused run has its own refusal, so that Start cannot throw away the second it stopped
        // at; Resume goes on from there.
        if (m_state == TRunState::Paused)
            return refused(TRunRefusal::PausedNotStarted, u"Прогон на паузе: его можно продолжить или остановить."_s);
        // An empty timetable is played all the same: its run counts for ever.
        if (!m_built)
            return refused(TRunRefusal::NoTimetable, u"Расписание не построено: сначала «Построить»."_s);
        return {};
    case TRunCommand::Pause:
        if (m_state == TRunState::Stopped)
            return notRunning();
        if (m_state == TRunState::Paused)
            return refused(TRunRefusal::AlreadyPaused, u"Прогон уже на паузе."_s);
        return {};
    case TRunCommand::Resume:
        return m_state == TRunState::Paused ? TWhyNot {} : refused(TRunRefusal::NotPaused, u"Прогон не на паузе."_s);
    case TRunCommand::Stop:
        // Outside a run Stop ends the pulses going.
        return m_state == TRunState::Stopped && m_pulses.empty() ? notRunning() : TWhyNot {};
    // Neither depends on the state or on the emergency stop: the outputs can be switched off at
    // any moment, and Cycle is just a setting.
    case TRunCommand::AllOff:
    case TRunCommand::Cycle:
        return {};
    case TRunCommand::On:
    case TRunCommand::Off:
        return WhyNotSwitch(channel);
    case TRunCommand::Live:
        return m_state == TRunState::Stopped
            ? TWhyNot {}
            : refused(TRunRefusal::LiveDuringRun, u"Прогон на плате задаётся до старта."_s);
    case TRunCommand::Pulse:
        // The shortest allowed time stands in for the seconds, which are not known here. It passes
        // the limits check, so the answer depends on the emergency stop, the run's state and the
        // channel; PerformPulse checks the real seconds.
        return WhyNotPulse(channel, PulseSecondsMin);
    case TRunCommand::ResetEmergencyStop:
        if (!m_emergency.Held)
            return refused(TRunRefusal::NoEmergencyStop, u"Аварийный стоп не включён."_s);
        // The reset waits until m_activeInputs is empty; otherwise the emergency stop would be
        // lifted while an input still calls for it.
        if (!m_activeInputs.empty())
            return refused(TRunRefusal::EmergencyInputActive,
                m_emergency.Text + u" Сброс — после того, как вход отпущен и читается."_s);
        return {};
    }
    return {};
}

TWhyNot TRunSession::Perform(TRunCommand command, int channel)
{
    // Asked again at the moment of the command, since the state may have changed after a front end
    // took its Snapshot. A refusal returns before anything is changed.
    if (TWhyNot why = WhyNot(command, channel); !why.Allowed())
        return why;
    switch (command) {
    case TRunCommand::Start:
        // Before anything changes: a live run that cannot reach every device does not start.
        if (m_liveSetting) {
            if (QString fault = reachForLiveRun(m_outputs); !fault.isEmpty())
                return refused(TRunRefusal::NotReached, std::move(fault));
            // Asked only after every device has answered, and only if m_liveNeedsBoard is set;
            // without that setting a missing board does not hold the start back.
            if (m_liveNeedsBoard)
                if (QString noBoard = m_outputs.NoBoardMessage(); !noBoard.isEmpty())
                    return refused(TRunRefusal::NoBoard, std::move(noBoard));
        }
        Start();
        break;
    case TRunCommand::Pause:
        Pause();
        break;
    case TRunCommand::Resume:
        Resume();
        break;
    case TRunCommand::Stop:
        Stop();
        break;
    case TRunCommand::AllOff:
        AllOff();
        break;
    case TRunCommand::On:
    case TRunCommand::Off:
        // WhyNot accepts channel 0 for On and Off as a general question, so the command itself
        // must refuse it before SwitchChannel.
        if (channel == 0)
            return refused(TRunRefusal::NoChannel, u"Нет канала %1."_s.arg(channel));
        SwitchChannel(channel, command == TRunCommand::On);
        break;
    case TRunCommand::Cycle:
        // For Cycle and Live the channel argument carries the setting: 0 turns it off, any other
        // number turns it on.
        SetCycle(channel != 0);
        break;
    case TRunCommand::Live:
        SetLive(channel != 0);
        break;
    case TRunCommand::Pulse:
        // The seconds come with PerformPulse.
        return pulseSecondsRefused();
    case TRunCommand::ResetEmergencyStop:
        ResetEmergencyStop();
        break;
    }
    return {};
}

TRunSnapshot TRunSession::Snapshot() const
{
    // The values are matched to the snapshot's members by position, so a member added or moved
    // there needs the same change here. The empty braces hold the place of Available, which the
    // loop fills.
    TRunSnapshot snapshot {m_state, m_live, m_liveSetting, m_cycle, m_second, m_channelCount, m_lamps, m_rows, m_built,
        m_emergency, {}, m_names};
    // A command's number is its index in Available, so the TRunCommand values must run from 0 to
    // RunCommandCount - 1 without gaps.
    for (std::size_t n = 0; n < RunCommandCount; ++n)
        snapshot.Available[n] = WhyNot(static_cast<TRunCommand>(n));
    return snapshot;
}
