#pragma once
// The run session as the remote server sees it. A command is given as the
// front end's own button gives it (the window's Start switches its controls
// as a click does); where a front end has no button for it, straight to the
// session. Either way it runs on the session's thread, from the event loop,
// as a click does: it never lands inside a second being played.
#include "remote/RemoteRun.h"
#include "run/core/RunSession.h"

#include <functional>

// What a front end adds to the session: what it shows while no run is going,
// its own reasons for a disabled button, and its buttons.
struct TRemoteFrontEnd {
    std::function<QString()> Project; // the project's file name; empty without one
    // The lamps and channels shown while no run is going; without them, the session's.
    std::function<TChannelStates()> Lamps;
    std::function<int()> ChannelCount;
    // What Start would play now; without it, the session's rows.
    std::function<std::vector<TResultRow>()> Timetable;
    // The front end's reason a command is off now (a disabled button), empty
    // when it adds none; asked before the session.
    std::function<QString(TRemoteCommand, int channel)> Refusal;
    // Gives the command as its button does; without it, the session is told.
    std::function<void(TRemoteCommand, int channel)> Give;
};

class TSessionRemote : public TRemoteRun {
public:
    TSessionRemote(TRunSession &session, TRemoteFrontEnd frontEnd, QObject *parent = nullptr);

    TRemoteStatus Status() const override;
    std::vector<TResultRow> Timetable() const override;
    QString Refusal(TRemoteCommand command, int channel) const override;
    QString Perform(TRemoteCommand command, int channel) override;

    // Another project, another timetable, lamps switched by the front end:
    // the page is told.
    void FrontEndChanged();

private:
    TChannelStates Lamps() const;
    int ChannelCount() const;
    void LampsChanged(const TChannelStates &lamps);

    TRunSession &m_session;
    TRemoteFrontEnd m_frontEnd;
    std::int64_t m_lastSecond = 0; // the second last played, kept after the run as the window keeps it
    TChannelStates m_shownLamps {}; // what the page was last told, for the change's lists
};
