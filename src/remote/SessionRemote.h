#pragma once
// The run session as the remote server sees it: every command is the
// session's own (Perform), its "why not" the session's WhyNot, and what the
// page shows the session's state, so that the page offers exactly what the
// window offers. A command runs on the session's thread, from the event
// loop, as a click does: it never lands inside a second being played.
#include "remote/RemoteRun.h"
#include "run/core/RunSession.h"

#include <functional>

// What a front end adds to the session: the name of its project, and one
// veto of its own, never asked about Stop and All off (they only switch off).
struct TRemoteFrontEnd {
    std::function<QString()> Project; // the project's file name; empty without one
    std::function<QString(TRemoteCommand)> Veto; // empty when it adds none
    // The runner: a run begins only with the program, never from the page
    // (unless it waits for a start, --wait-start).
    bool StartsOnlyAtLaunch = false;
};

class TSessionRemote : public TRemoteRun {
public:
    TSessionRemote(TRunSession &session, TRemoteFrontEnd frontEnd, QObject *parent = nullptr);

    TRemoteStatus Status() const override;
    std::vector<TResultRow> Timetable() const override;
    QString Refusal(TRemoteCommand command, int channel, int seconds) const override;
    QString Perform(TRemoteCommand command, int channel, int seconds) override;
    TWhyNot GroupRefusal(const QString &group, bool on) const override;
    TWhyNot PerformGroup(const QString &group, bool on) override;

private:
    TRunCommand SessionCommand(TRemoteCommand command) const;
    void LampsChanged();

    TRunSession &m_session;
    TRemoteFrontEnd m_frontEnd;
    std::int64_t m_lastSecond = 0; // the second last played, kept after the run as the window keeps it
    TChannelStates m_shownLamps {}; // what the page was last told, for the change's lists
    bool m_lampsPending = false; // a change of the lamps is to be told once the command is done
};
