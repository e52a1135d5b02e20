#include "remote/SessionRemote.h"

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

} // namespace

TSessionRemote::TSessionRemote(TRunSession &session, TRemoteFrontEnd frontEnd, QObject *parent)
    : TRemoteRun(parent), m_session(session), m_frontEnd(std::move(frontEnd))
{
    m_shownLamps = Lamps();
    // Connected after the front end's own slots: what they mirror is up to date here.
    connect(&m_session, &TRunSession::SecondPlayed, this,
        [this](const TRunStep &step, std::int64_t second, const TChannelStates &lamps) {
            m_lastSecond = second;
            m_shownLamps = lamps;
            emit SecondPlayed({second, step.SwitchedOn, step.SwitchedOff, step.PassRestarted});
        });
    connect(&m_session, &TRunSession::StateChanged, this, [this] { emit Changed({m_lastSecond, {}, {}, false}); });
    // The window puts out its own lamps after the session's All off: the
    // change is read once the command's handler is done.
    connect(&m_session, &TRunSession::LampsChanged, this, [this](const TChannelStates &) {
        QMetaObject::invokeMethod(
            this, [this] { LampsChanged(Lamps()); }, Qt::QueuedConnection);
    });
    connect(&m_session, &TRunSession::RunEnded, this, [this](const TRunEnd &end) {
        m_shownLamps = Lamps();
        emit Changed({m_lastSecond, {}, end.SwitchedOff, false, end});
    });
}

TChannelStates TSessionRemote::Lamps() const
{
    if (m_session.Running() || !m_frontEnd.Lamps)
        return m_session.Lamps();
    return m_frontEnd.Lamps();
}

int TSessionRemote::ChannelCount() const
{
    if (m_session.Running() || !m_frontEnd.ChannelCount)
        return m_session.Snapshot().ChannelCount;
    return m_frontEnd.ChannelCount();
}

TRemoteStatus TSessionRemote::Status() const
{
    TRemoteStatus status;
    status.State = remoteState(m_session.State());
    status.Second = m_lastSecond;
    status.Cycle = m_session.Cycle();
    status.Live = m_session.Running() ? m_session.Live() : m_session.LiveSetting();
    status.ChannelCount = ChannelCount();
    const TChannelStates lamps = Lamps();
    for (int channel = 1; channel <= status.ChannelCount; ++channel) {
        const auto state = lamps[static_cast<std::size_t>(channel)];
        if (state == csOn)
            status.On.push_back(channel);
        else if (state == csInactive)
            status.Inactive.push_back(channel);
    }
    status.Project = m_frontEnd.Project ? m_frontEnd.Project() : QString();
    status.Outputs = m_session.Outputs().Description().Summary;
    return status;
}

std::vector<TResultRow> TSessionRemote::Timetable() const
{
    if (m_session.Running() || !m_frontEnd.Timetable)
        return m_session.Snapshot().Rows;
    return m_frontEnd.Timetable();
}

QString TSessionRemote::Refusal(TRemoteCommand command, int channel) const
{
    if (m_frontEnd.Refusal)
        if (QString refusal = m_frontEnd.Refusal(command, channel); !refusal.isEmpty())
            return refusal;
    switch (command) {
    case TRemoteCommand::Start:
        // Start after Pause goes on, as the window's Start does.
        if (m_session.Paused())
            return m_session.WhyNotResume();
        if (!m_frontEnd.Give && !m_session.Running())
            return u"Прогон начинается только при запуске программы."_s;
        return m_session.WhyNotStart();
    case TRemoteCommand::Pause:
        return m_session.WhyNotPause();
    case TRemoteCommand::Stop:
        return m_session.WhyNotStop();
    case TRemoteCommand::AllOff:
        return m_session.WhyNotAllOff();
    case TRemoteCommand::ChannelOn:
    case TRemoteCommand::ChannelOff:
        if (m_session.Running())
            return m_session.WhyNotSwitchChannel(channel);
        // Channel 0 asks whether any may be switched now: the status's "switch".
        if (channel == 0)
            return {};
        if (channel > ChannelCount())
            return u"Нет канала %1."_s.arg(channel);
        if (Lamps()[static_cast<std::size_t>(channel)] == csInactive)
            return u"Канал %1 неактивен."_s.arg(channel);
        return {};
    }
    return {};
}

QString TSessionRemote::Perform(TRemoteCommand command, int channel)
{
    if (QString refusal = Refusal(command, channel); !refusal.isEmpty())
        return refusal;
    const TRunSession::TRemoteCommandScope remotely(m_session);
    if (m_frontEnd.Give) {
        m_frontEnd.Give(command, channel);
        return {};
    }
    switch (command) {
    case TRemoteCommand::Start:
        m_session.Resume();
        break;
    case TRemoteCommand::Pause:
        m_session.Pause();
        break;
    case TRemoteCommand::Stop:
        m_session.Stop();
        break;
    case TRemoteCommand::AllOff:
        m_session.AllOff();
        break;
    case TRemoteCommand::ChannelOn:
    case TRemoteCommand::ChannelOff:
        m_session.SwitchChannel(channel, command == TRemoteCommand::ChannelOn);
        break;
    }
    return {};
}

void TSessionRemote::FrontEndChanged()
{
    LampsChanged(Lamps());
}

void TSessionRemote::LampsChanged(const TChannelStates &lamps)
{
    TRemoteChange change {m_lastSecond, {}, {}, false};
    for (int channel = 1; channel <= MaxChannelNumber; ++channel) {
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
