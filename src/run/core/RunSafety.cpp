// The session's two guards of the outputs outside the timetable: the
// emergency stop, which switches everything off and keeps it off until a
// reset, and the pulse, On for a number of seconds and then Off by itself.
// Both live here so that every ending, All off, Stop and the close can
// cancel a pulse, and no command can switch an output on past an
// emergency stop, whichever front end gives it.
#include "run/core/RunSession.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

QString quoted(const QString &text)
{
    return u"«"_s + text + u"»"_s;
}

} // namespace

void TRunSession::UpdateEmergencyText()
{
    if (!m_emergency.Held) {
        m_emergency.Text.clear();
        return;
    }
    m_emergency.InputActive = !m_activeInputs.empty();
    if (!m_activeInputs.empty()) {
        const auto &[input, unreadable] = m_activeInputs.front();
        m_emergency.Input = input;
        m_emergency.Text = u"Аварийный стоп: вход "_s + quoted(input) + (unreadable ? u" недоступен."_s : u" нажат."_s);
        return;
    }
    m_emergency.Text = u"Аварийный стоп: вход "_s + quoted(m_emergency.Input) + u" отпущен, нужен сброс."_s;
}

void TRunSession::SetEmergencyInput(const QString &input, bool active, bool unreadable)
{
    const auto found = std::find_if(
        m_activeInputs.begin(), m_activeInputs.end(), [&](const auto &entry) { return entry.first == input; });
    const bool wasActive = found != m_activeInputs.end();
    if (!active) {
        if (!wasActive)
            return;
        m_activeInputs.erase(found);
        m_emergency.InputActive = !m_activeInputs.empty();
        UpdateEmergencyText();
        AnnounceState();
        return;
    }
    if (wasActive) {
        if (found->second == unreadable)
            return;
        found->second = unreadable;
    } else {
        m_activeInputs.emplace_back(input, unreadable);
    }
    const bool tripped = !m_emergency.Held;
    m_emergency.Held = true;
    m_emergency.InputActive = true;
    UpdateEmergencyText();
    if (!tripped) {
        AnnounceState();
        return;
    }
    // Hardware first: the outputs go off before anyone is told.
    if (m_state != TRunState::Stopped) {
        if (m_state == TRunState::Running)
            m_clock.KillAndEndPeriod();
        End(TRunEndReason::EmergencyStop, 0, m_emergency.Text);
        return;
    }
    CancelPulses(false);
    m_outputs.AllOff();
    for (int n = 1; n <= m_channelCount; ++n)
        if (m_lamps[static_cast<std::size_t>(n)] == csOn)
            m_lamps[static_cast<std::size_t>(n)] = csOff;
    AnnounceState();
    emit LampsChanged(m_lamps);
}

void TRunSession::ResetEmergencyStop()
{
    if (!m_emergency.Held || !m_activeInputs.empty())
        return;
    m_emergency = {};
    AnnounceState();
}

void TRunSession::Pulse(int channel, int seconds)
{
    if (m_state != TRunState::Stopped || m_emergency.Held || !IsChannelNumber(channel))
        return;
    seconds = std::clamp(seconds, PulseSecondsMin, PulseSecondsMax);
    SwitchChannel(channel, true);
    constexpr int ticksPerSecond = static_cast<int>(1000 / PulseTickMilliseconds);
    m_pulses.emplace_back(channel, seconds * ticksPerSecond);
    if (!m_pulseClock.Live()) {
        if (!m_capabilitiesRead)
            ReadClockCapabilities();
        m_pulseClock.Start(PulseTickMilliseconds, m_timerPeriodMin);
    }
    AnnounceState();
}

std::vector<std::pair<int, int>> TRunSession::Pulses() const
{
    constexpr int ticksPerSecond = static_cast<int>(1000 / PulseTickMilliseconds);
    std::vector<std::pair<int, int>> pulses;
    for (const auto &[channel, ticks] : m_pulses)
        pulses.emplace_back(channel, (ticks + ticksPerSecond - 1) / ticksPerSecond);
    return pulses;
}

// From the event loop, which no exception may reach.
void TRunSession::OnPulseTick() noexcept
{
    try {
        bool switched = false;
        for (auto it = m_pulses.begin(); it != m_pulses.end();) {
            if (--it->second > 0) {
                ++it;
                continue;
            }
            m_outputs.SwitchChannel(it->first, false);
            m_lamps[static_cast<std::size_t>(it->first)] = csOff;
            it = m_pulses.erase(it);
            switched = true;
        }
        if (!switched)
            return;
        if (m_pulses.empty())
            m_pulseClock.KillAndEndPeriod();
        emit LampsChanged(m_lamps);
        if (m_pulses.empty())
            AnnounceState();
    } catch (...) { }
}

bool TRunSession::CancelPulses(bool switchOff)
{
    if (m_pulses.empty())
        return false;
    m_pulseClock.KillAndEndPeriod();
    for (const auto &[channel, ticks] : std::exchange(m_pulses, {})) {
        if (!switchOff)
            continue;
        m_outputs.SwitchChannel(channel, false);
        m_lamps[static_cast<std::size_t>(channel)] = csOff;
    }
    return true;
}

bool TRunSession::CancelPulse(int channel)
{
    const auto found = std::find_if(
        m_pulses.begin(), m_pulses.end(), [channel](const auto &pulse) { return pulse.first == channel; });
    if (found == m_pulses.end())
        return false;
    m_pulses.erase(found);
    if (m_pulses.empty())
        m_pulseClock.KillAndEndPeriod();
    return true;
}
