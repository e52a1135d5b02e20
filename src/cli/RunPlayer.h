#pragma once
// A run without a window: the run session plays the timetable as Start
// plays it in the window, and this prints one line per second from what it
// says, and the line of its end (every output off, as Stop leaves them).
// Its lines are those of cli/RunLines.h, in the form the options ask for.
#include "cli/RunLines.h"
#include "project/core/ProjectFormat.h"
#include "run/core/RunSession.h"

#include <QObject>
#include <QString>

#include <functional>
#include <vector>

namespace cli {

// The lamps as a freshly loaded project shows them.
TChannelStates LampsOfChannels(const std::vector<TChannelRecord> &channels);

class TRunPlayer {
public:
    // writeLine gets each line without its line end; ended the run's exit
    // status and what the session said of its end (empty for most ends).
    TRunPlayer(TRunSession &session, TRunLineOptions lines, std::function<void(const QString &)> writeLine,
        std::function<void(int status, const QString &message)> ended);
    ~TRunPlayer(); // a run still going is stopped, without a word
    // Before Start, the project's names handed to the session: the line
    // that gives them once (jsonl), when there are names.
    void Begin();
    TRunPlayer(const TRunPlayer &) = delete;
    TRunPlayer &operator=(const TRunPlayer &) = delete;

private:
    void Ended(const TRunEnd &end) noexcept;

    TRunSession &m_session;
    TRunLineOptions m_lines;
    std::function<void(const QString &)> m_writeLine;
    std::function<void(int, const QString &)> m_ended;
    QObject m_receiver; // the connections go with the player
};

} // namespace cli
