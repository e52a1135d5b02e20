/*
 * Plays the result list second by second on the channel states. BeginRun lights the rows that
 * start at 0 and sets the second to 1; each StepRun then plays the current second and moves on.
 * Both return which channels they switched.
 */
#include "run/core/RunEngine.h"

namespace run {

TRunStep BeginRun(const std::vector<TResultRow> &rows, TChannelStates &states, std::int32_t &runSecond)
{
    TRunStep step;
    runSecond = 1;
    states[0] = 1;
    for (const TResultRow &row : rows) {
        if (row.Start != 0 || !IsChannelNumber(row.Channel))
            continue;
        auto &state = states[static_cast<std::size_t>(row.Channel)];
        // Two rows starting at 0 on one channel report it once.
        if (state != csOn)
            step.SwitchedOn.push_back(row.Channel);
        state = csOn;
    }
    return step;
}

TRunStep StepRun(const std::vector<TResultRow> &rows, TChannelStates &states, std::int32_t &runSecond, bool cycle)
{
    TRunStep step;
    const auto rowCount = static_cast<std::int32_t>(rows.size());
    for (const TResultRow &row : rows) {
        if (!IsChannelNumber(row.Channel))
            continue;
        auto &state = states[static_cast<std::size_t>(row.Channel)];
        // Starts are tested before finishes, so a row already due to finish goes on and off in one
        // step.
        if (row.Start == runSecond && state != csOn) {
            state = csOn;
            step.SwitchedOn.push_back(row.Channel);
        }
        if (row.Finish <= runSecond && state == csOn) {
            state = csOff;
            step.SwitchedOff.push_back(row.Channel);
            ++states[0];
            // The counter starts at 1: with three rows, the third switch-off makes it 4 and ends
            // the pass.
            if (states[0] > rowCount) {
                if (cycle) {
                    // The increment below turns -1 into 0, so the next step plays the rows that
                    // start at 0.
                    runSecond = -1;
                    states[0] = 1;
                    step.PassRestarted = true;
                } else {
                    // The caller's Stop switches off whatever is still on;
                    // nothing later in the list may go on after it.
                    step.RunEnded = true;
                    break;
                }
            }
        }
    }
    ++runSecond;
    return step;
}

} // namespace run
