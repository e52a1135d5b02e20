#pragma once
// A run without a window: the timetable plays on the run's one-second clock
// as Start plays it, one line per second, and ends as Stop ends a run: the
// clock is killed and every output is switched off. In a live run the board
// follows the lamps through TLiveBoard, as the window's live mode drives it.
//
// Its lines are those of cli/RunLines.h, in the form the options ask for.
#include "cli/RunLines.h"
#include "project/core/ProjectFormat.h"
#include "run/core/ChannelStates.h"
#include "run/core/LatchPort.h"
#include "run/core/LiveBoard.h"
#include "run/core/RunClock.h"
#include "run/core/RunEngine.h"
#include "timetable/core/ResultRow.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace cli {

class TRunPlayer {
public:
    struct TOptions {
        bool Cycle = false;
        bool Live = false;
        TRunLineOptions Lines;
    };
    // port: bound and switched off already, as start-up leaves it.
    // writeLine gets each line without its line end; ended the run's status.
    TRunPlayer(std::vector<TResultRow> rows, const std::vector<TChannelRecord> &channels, TLatchPort &port,
        TOptions options, std::function<void(const QString &)> writeLine, std::function<void(int status)> ended);
    ~TRunPlayer(); // a run still going is stopped
    TRunPlayer(const TRunPlayer &) = delete;
    TRunPlayer &operator=(const TRunPlayer &) = delete;

    void Start();
    // Stop: the clock is killed, a live board's writer ended, all outputs
    // switched off and every lamp that is on goes off; then `ended(status)`.
    // Does nothing once the run has ended.
    void Stop(int status) noexcept;
    bool Running() const { return m_running; }
    // Called with each second played, printed or not (the service
    // manager's watchdog is told from here).
    std::function<void(std::int64_t second)> SecondPlayed;

private:
    void OnClock() noexcept;
    void Tick();
    void Played(std::int64_t second, const TRunStep &step);
    void FollowLamps();

    std::vector<TResultRow> m_rows;
    int m_channelCount = 0;
    TLatchPort &m_port;
    TOptions m_options;
    std::function<void(const QString &)> m_writeLine;
    std::function<void(int)> m_ended;
    TChannelStates m_states {};
    std::int32_t m_runSecond = 0;
    bool m_running = false;
    std::unique_ptr<TLiveBoard> m_board; // live runs only
    TRunClock m_clock;
};

} // namespace cli
