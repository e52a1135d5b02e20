#pragma once
// The seconds of a run, as plain code over the timetable's rows and the
// channels' display states. A channel goes on at its start second and off at
// its finish second, and is then counted as finished; once the counter passes
// the number of rows the pass is over, and the run either starts the pass
// again (Cycle) or ends. The window, the command-line runner and the live
// board all play a run through these two calls.
#include "channels/core/ChannelStates.h"
#include "channels/core/ResultRow.h"

#include <cstdint>
#include <vector>

// What one step changed.
struct TRunStep {
    std::vector<int> SwitchedOn; // channel numbers, in row order
    std::vector<int> SwitchedOff;
    bool PassRestarted = false; // Cycle: the clock went back to the start
    bool RunEnded = false; // the pass is over without Cycle: the caller stops the run
};

namespace run {

// Start from the beginning: the channels that start at second 0 go on, the
// finished counter starts at 1 and the next step handles second 1.
TRunStep BeginRun(const std::vector<TResultRow> &rows, TChannelStates &states, std::int32_t &runSecond);

// One expiry of the run clock: handles second `runSecond` and moves it on by
// one. A pass that ends with Cycle sets the clock back so that the next step
// handles second 0 again. A pass that ends without Cycle ends the step at
// that row: the caller performs Stop. Rows whose channel number is no channel
// are passed by.
TRunStep StepRun(const std::vector<TResultRow> &rows, TChannelStates &states, std::int32_t &runSecond, bool cycle);

} // namespace run
