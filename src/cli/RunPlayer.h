#pragma once
// A run without a window: the run session plays the timetable as Start
// plays it in the window, and this prints one line per second from what it
// says, and the line of its end (every output off, as Stop leaves them).
//
// The lines (documented for users in the README and the man page):
//   "Секунда N"                      second N of the timetable, nothing changed
//   "Секунда N: вкл 1, 3; выкл 2"    channels switched on, then off, in row order
//   "...; новый проход"              with Cycle: the pass ended, second 0 comes next
//   "Стоп" / "Стоп: выкл 4, 7"       the run ended; the channels Stop switched off
#include "project/core/ProjectFormat.h"
#include "run/core/RunSession.h"

#include <QObject>
#include <QString>

#include <functional>
#include <vector>

namespace cli {

QString SecondLine(std::int64_t second, const TRunStep &step);
QString StopLine(const std::vector<int> &switchedOff);

// The lamps as a freshly loaded project shows them.
TChannelStates LampsOfChannels(const std::vector<TChannelRecord> &channels);

class TRunPlayer {
public:
    // writeLine gets each line without its line end; ended the run's exit
    // status and what the session said of its end (empty for most ends).
    TRunPlayer(TRunSession &session, std::function<void(const QString &)> writeLine,
        std::function<void(int status, const QString &message)> ended);
    ~TRunPlayer(); // a run still going is stopped, without a word
    TRunPlayer(const TRunPlayer &) = delete;
    TRunPlayer &operator=(const TRunPlayer &) = delete;

private:
    void Ended(const TRunEnd &end) noexcept;

    TRunSession &m_session;
    std::function<void(const QString &)> m_writeLine;
    std::function<void(int, const QString &)> m_ended;
    QObject m_receiver; // the connections go with the player
};

} // namespace cli
