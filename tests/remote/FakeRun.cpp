/*
 * Plays a timetable for tests of the remote interface, with lamps held in memory and time that
 * moves only by Tick. Perform asks Refusal first, then changes the state and lamps and emits
 * Changed. Tick passes the same lamps through the run engine and emits SecondPlayed; when the
 * engine reports the end, it goes through Perform as a Stop, so listeners get the last second
 * before the change that ends the run.
 */
#include "FakeRun.h"

#include "run/core/RunEngine.h"

using namespace Qt::StringLiterals;

TFakeRun::TFakeRun(std::vector<TResultRow> rows, int channelCount, QString project)
    : m_rows(std::move(rows)), m_channelCount(channelCount), m_project(std::move(project))
{
    for (int channel = 1; channel <= channelCount; ++channel)
        m_states[static_cast<std::size_t>(channel)] = csOff;
}

std::vector<int> TFakeRun::LampsOn() const
{
    std::vector<int> on;
    for (int channel = 1; channel <= MaxChannelNumber; ++channel)
        if (m_states[static_cast<std::size_t>(channel)] == csOn)
            on.push_back(channel);
    return on;
}

TRemoteStatus TFakeRun::Status() const
{
    return {m_state, m_lastSecond, false, false, LampsOn(), {}, m_channelCount, m_project, u"имитация платы"_s};
}

// An empty string means the command is allowed. Start is refused only while running, so it also
// resumes a paused run; outputs can be switched by hand only when stopped.
QString TFakeRun::Refusal(TRemoteCommand command, int channel) const
{
    const bool stopped = m_state == TRemoteState::Stopped;
    switch (command) {
    case TRemoteCommand::Start:
        return m_state == TRemoteState::Running ? u"Прогон уже идёт."_s : QString();
    case TRemoteCommand::Pause:
        return m_state == TRemoteState::Running ? QString() : u"Прогон не идёт."_s;
    case TRemoteCommand::Stop:
        return stopped ? u"Прогон не идёт."_s : QString();
    case TRemoteCommand::AllOff:
    case TRemoteCommand::ChannelOn:
    case TRemoteCommand::ChannelOff:
        if (!stopped)
            return u"Во время прогона выходы переключает прогон."_s;
        if (channel > m_channelCount)
            return u"В проекте нет канала %1."_s.arg(channel);
        return {};
    }
    return {};
}

QString TFakeRun::Perform(TRemoteCommand command, int channel)
{
    if (QString refusal = Refusal(command, channel); !refusal.isEmpty())
        return refusal;
    TRemoteChange change;
    switch (command) {
    case TRemoteCommand::Start:
        // Only a start from Stopped begins the timetable anew. From Paused the lamps and the
        // second stay as they are, and the run goes on from there.
        if (m_state == TRemoteState::Stopped) {
            const TRunStep step = run::BeginRun(m_rows, m_states, m_runSecond);
            change.SwitchedOn = step.SwitchedOn;
            m_lastSecond = 0;
        }
        m_state = TRemoteState::Running;
        break;
    case TRemoteCommand::Pause:
        m_state = TRemoteState::Paused;
        break;
    case TRemoteCommand::Stop:
    case TRemoteCommand::AllOff:
        // The list has to be taken before the loop clears the lamps, or the change would report
        // nothing switched off.
        change.SwitchedOff = LampsOn();
        for (const int off : change.SwitchedOff)
            m_states[static_cast<std::size_t>(off)] = csOff;
        m_state = TRemoteState::Stopped;
        break;
    case TRemoteCommand::ChannelOn:
    case TRemoteCommand::ChannelOff: {
        auto &state = m_states[static_cast<std::size_t>(channel)];
        const bool on = command == TRemoteCommand::ChannelOn;
        (on ? change.SwitchedOn : change.SwitchedOff).push_back(channel);
        state = on ? csOn : csOff;
        break;
    }
    }
    change.Second = m_lastSecond;
    emit Changed(change);
    return {};
}

void TFakeRun::Tick()
{
    if (m_state != TRemoteState::Running)
        return;
    // Read before StepRun is handed the counter, so that the event and m_lastSecond name the
    // second being played, not the one after it.
    const std::int64_t second = m_runSecond;
    const TRunStep step = run::StepRun(m_rows, m_states, m_runSecond, false);
    m_lastSecond = second;
    emit SecondPlayed({second, step.SwitchedOn, step.SwitchedOff, step.PassRestarted});
    // Stop makes no use of the channel, so 0 serves as a filler.
    if (step.RunEnded)
        Perform(TRemoteCommand::Stop, 0);
}
