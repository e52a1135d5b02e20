/*
 * Adapts the run session to the interface the remote server uses. Commands go through Refusal,
 * which asks the front end and then the session, before Perform hands them on; Status and
 * Timetable read the session afresh at each call. In the other direction the session's signals
 * become SecondPlayed and Changed. m_shownLamps holds the lamps as last reported, so a change can
 * be told as lists of channels switched on and off.
 */
#include "remote/SessionRemote.h"

#include <exception>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

TRemoteState remoteState(TRunState state)
{
    switch (state) {
    case TRunState::Running:
        return TRemoteState::Running;
    case TRunState::Paused:
        return TRemoteState::Paused;
    case TRunState::Stopped:
        break;
    }
    return TRemoteState::Stopped;
}

// The commands the front end's Veto is not asked about; the session's own WhyNot still judges
// them.
bool switchesOff(TRemoteCommand command)
{
    return command == TRemoteCommand::Stop || command == TRemoteCommand::AllOff
        || command == TRemoteCommand::ResetEmergencyStop;
}

} // namespace

// The shown lamps start as the session's present ones, so the first change lists only what differs
// from the moment of construction.
TSessionRemote::TSessionRemote(TRunSession &session, TRemoteFrontEnd frontEnd, QObject *parent)
    : TRemoteRun(parent), m_session(session), m_frontEnd(std::move(frontEnd)), m_shownLamps(session.Lamps())
{
    connect(&m_session, &TRunSession::SecondPlayed, this,
        [this](const TRunStep &step, std::int64_t second, const TChannelStates &lamps) {
            // Both members are updated before the signal, so a LampsChanged still queued does not
            // report this second's switching again.
            m_lastSecond = second;
            m_shownLamps = lamps;
            emit SecondPlayed({second, step.SwitchedOn, step.SwitchedOff, step.PassRestarted});
        });
    connect(&m_session, &TRunSession::StateChanged, this, [this] { emit Changed({m_lastSecond, {}, {}, false}); });
    // A table edited row by row (Open, New) is told once, when the edit is done.
    connect(&m_session, &TRunSession::LampsChanged, this, [this] {
        // The first signal sets the flag and queues one call; later ones return until LampsChanged
        // clears it. Ten rows edited in one go thus give one Changed.
        if (std::exchange(m_lampsPending, true))
            return;
        QMetaObject::invokeMethod(
            this, [this] { LampsChanged(); }, Qt::QueuedConnection);
    });
    // Shares the flag with LampsChanged, so an edit that raises both signals is still told once.
    // Changed is sent even when no lamp differs, with both lists empty.
    connect(&m_session, &TRunSession::ProjectChanged, this, [this] {
        if (std::exchange(m_lampsPending, true))
            return;
        QMetaObject::invokeMethod(
            this, [this] { LampsChanged(); }, Qt::QueuedConnection);
    });
    connect(&m_session, &TRunSession::RunEnded, this, [this](const TRunEnd &end) {
        // Takes over the final lamps before telling the end, as the channels switched off are
        // already listed in end.SwitchedOff.
        m_shownLamps = m_session.Lamps();
        emit Changed({m_lastSecond, {}, end.SwitchedOff, false, end});
    });
}

TRemoteStatus TSessionRemote::Status() const
{
    TRemoteStatus status;
    status.State = remoteState(m_session.State());
    status.Second = m_lastSecond;
    status.Cycle = m_session.Cycle();
    // During a run the run's own mode counts; otherwise the setting is shown.
    status.Live = m_session.Running() ? m_session.Live() : m_session.LiveSetting();
    status.ChannelCount = m_session.ChannelCount();
    // Lamps are indexed by channel number, so the loop starts at 1. A channel that is neither on
    // nor inactive goes into neither list.
    const TChannelStates &lamps = m_session.Lamps();
    for (int channel = 1; channel <= status.ChannelCount; ++channel) {
        const auto state = lamps[static_cast<std::size_t>(channel)];
        if (state == csOn)
            status.On.push_back(channel);
        else if (state == csInactive)
            status.Inactive.push_back(channel);
    }
    status.Project = m_frontEnd.Project ? m_frontEnd.Project() : QString();
    status.Outputs = m_session.Outputs().Description().Summary;
    status.Names = m_session.Names();
    status.Emergency = m_session.Emergency();
    return status;
}

std::vector<TResultRow> TSessionRemote::Timetable() const
{
    return m_session.Rows();
}

TRunCommand TSessionRemote::SessionCommand(TRemoteCommand command) const
{
    switch (command) {
    case TRemoteCommand::Start:
        // Start after Pause goes on, as the window's Start does.
        return m_session.StartCommand();
    case TRemoteCommand::Pause:
        return TRunCommand::Pause;
    case TRemoteCommand::Stop:
        return TRunCommand::Stop;
    case TRemoteCommand::AllOff:
        return TRunCommand::AllOff;
    case TRemoteCommand::ChannelOn:
        return TRunCommand::On;
    case TRemoteCommand::ChannelOff:
        return TRunCommand::Off;
    case TRemoteCommand::ChannelPulse:
        return TRunCommand::Pulse;
    case TRemoteCommand::ResetEmergencyStop:
        return TRunCommand::ResetEmergencyStop;
    }
    // Reached only by a value outside the enum; it falls back to a command that switches off.
    return TRunCommand::Stop;
}

// The first reason found wins: the front end's veto, then the rule about starting only at launch,
// then the session's own answer. An empty text means the command is allowed. The seconds matter
// only for a pulse, which has its own check because WhyNot takes no duration.
QString TSessionRemote::Refusal(TRemoteCommand command, int channel, int seconds) const
{
    if (!switchesOff(command) && m_frontEnd.Veto)
        if (QString veto = m_frontEnd.Veto(command); !veto.isEmpty())
            return veto;
    if (command == TRemoteCommand::Start && m_frontEnd.StartsOnlyAtLaunch && !m_session.Running())
        return u"Прогон начинается только при запуске программы."_s;
    if (command == TRemoteCommand::ChannelPulse)
        return m_session.WhyNotPulse(channel, seconds).Text;
    return m_session.WhyNot(SessionCommand(command), channel).Text;
}

QString TSessionRemote::Perform(TRemoteCommand command, int channel, int seconds)
{
    // Asked again here, so a caller that skipped Refusal still cannot get past the veto or the
    // launch rule, which the session does not know.
    if (QString refusal = Refusal(command, channel, seconds); !refusal.isEmpty())
        return refusal;
    // A named object, so that it lasts until the function returns and covers the session's call;
    // an unnamed temporary would be gone before the command ran.
    const TRunSession::TRemoteCommandScope remotely(m_session);
    // Outputs that cannot begin to follow (no thread) refuse the Start; the
    // server's slot is never left by an exception.
    try {
        if (command == TRemoteCommand::ChannelPulse)
            return m_session.PerformPulse(channel, seconds).Text;
        return m_session.Perform(SessionCommand(command), channel).Text;
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    }
}

TWhyNot TSessionRemote::GroupRefusal(const QString &group, bool on) const
{
    const TRemoteCommand command = on ? TRemoteCommand::ChannelOn : TRemoteCommand::ChannelOff;
    // The front end's veto is a refusal as the session's are (409).
    if (m_frontEnd.Veto)
        if (QString veto = m_frontEnd.Veto(command); !veto.isEmpty())
            return {TRunRefusal::SwitchDuringRun, std::move(veto)};
    return m_session.WhyNotGroup(group, on);
}

TWhyNot TSessionRemote::PerformGroup(const QString &group, bool on)
{
    // The session's PerformGroup repeats only its own check, so the front end's veto has to be
    // applied here.
    if (TWhyNot why = GroupRefusal(group, on); !why.Allowed())
        return why;
    const TRunSession::TRemoteCommandScope remotely(m_session);
    return m_session.PerformGroup(group, on);
}

void TSessionRemote::LampsChanged()
{
    // Cleared before Changed is emitted, so that a lamp change made by a listener queues a new
    // call and is not lost.
    m_lampsPending = false;
    const TChannelStates &lamps = m_session.Lamps();
    TRemoteChange change {m_lastSecond, {}, {}, false};
    // Goes over every possible channel, not just the project's: when a project shrinks from 10
    // channels to 8, a lamp that went out on channel 10 is still reported.
    for (int channel = 1; channel <= MaxChannelNumber; ++channel) {
        // Only csOn counts as lit: from on to inactive is a switching off, from off to inactive is
        // in neither list.
        const auto now = lamps[static_cast<std::size_t>(channel)];
        const auto before = m_shownLamps[static_cast<std::size_t>(channel)];
        if (now == csOn && before != csOn)
            change.SwitchedOn.push_back(channel);
        else if (now != csOn && before == csOn)
            change.SwitchedOff.push_back(channel);
    }
    m_shownLamps = lamps;
    emit Changed(change);
}
