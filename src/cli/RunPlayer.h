#pragma once
// A run without a window: the timetable plays on the run's one-second clock
// as Start plays it, one line per second, and ends as Stop ends a run: the
// clock is killed and every output is switched off. In a live run the board
// follows the lamps through TLiveBoard, as the window's live mode drives it.
//
// The lines (documented for users in the README and the man page):
//   "Секунда N"                      second N of the timetable, nothing changed
//   "Секунда N: вкл 1, 3; выкл 2"    channels switched on, then off, in row order
//   "...; новый проход"              with Cycle: the pass ended, second 0 comes next
//   "Стоп" / "Стоп: выкл 4, 7"       the run ended; the channels Stop switched off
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

QString SecondLine(std::int64_t second, const TRunStep &step);
QString StopLine(const std::vector<int> &switchedOff);

class TRunPlayer {
public:
    struct TOptions {
        bool Cycle = false;
        bool Live = false;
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

private:
    void OnClock() noexcept;
    void Tick();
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
