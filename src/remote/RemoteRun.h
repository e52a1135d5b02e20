#pragma once
// What the remote page and API need of a run, and nothing more: a picture of
// it now, its timetable, the commands of the window's buttons, and a signal
// per second played and per change. The window and the runner each hand the
// server one of these over their run; the server never sees the run itself,
// so that what a remote client may do is exactly what is listed here.
#include "channels/core/ResultRow.h"
#include "run/core/RunSession.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

enum class TRemoteState { Stopped, Running, Paused };

enum class TRemoteCommand { Start, Pause, Stop, AllOff, ChannelOn, ChannelOff, ChannelPulse, ResetEmergencyStop };

struct TRemoteStatus {
    TRemoteState State = TRemoteState::Stopped;
    std::int64_t Second = 0; // the second of the timetable last played
    bool Cycle = false;
    bool Live = false; // the board follows the run
    std::vector<int> On; // channel numbers whose lamp is on, ascending
    std::vector<int> Inactive; // channels switched off in the project, whose lamp is grey
    int ChannelCount = 0; // the project's channels, 0 without one
    QString Project; // the project's file name, empty without one
    QString Outputs; // what drives the board, one line
    TChannelNames Names; // the project's names and groups; none without them
    TEmergencyStop Emergency; // the session's emergency stop
};

// What one second of a run (or a change outside one) did.
struct TRemoteChange {
    std::int64_t Second = 0;
    std::vector<int> SwitchedOn;
    std::vector<int> SwitchedOff;
    bool NewPass = false; // Cycle: the pass ended, second 0 comes next
    std::optional<TRunEnd> End {}; // the run ended so: the change is its switching off
};

class TRemoteRun : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~TRemoteRun() override = default;

    virtual TRemoteStatus Status() const = 0;
    virtual std::vector<TResultRow> Timetable() const = 0;
    // Empty when the command may be given now, else the reason the window
    // would disable its button, in the program's words. `seconds`: a pulse's.
    virtual QString Refusal(TRemoteCommand command, int channel, int seconds) const = 0;
    // Gives the command as its button does; empty when done, else the
    // reason it was not (Refusal's, or what went wrong).
    virtual QString Perform(TRemoteCommand command, int channel, int seconds) = 0;
    // On or Off for every channel of a group, as one channel's is refused
    // and given; NoGroup when the project has no such group.
    virtual TWhyNot GroupRefusal(const QString &group, bool on) const = 0;
    virtual TWhyNot PerformGroup(const QString &group, bool on) = 0;

signals:
    void SecondPlayed(const TRemoteChange &change);
    // State, lamps switched by hand, another project: anything else the page shows.
    void Changed(const TRemoteChange &change);
};
