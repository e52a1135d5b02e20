// The seconds of a run over tables of timetables: what each step switches
// on and off, the clock, the finished counter, the end of a pass with and
// without Cycle, durations of 0 and rows that name no channel.
#include "run/core/RunEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <vector>

namespace {

constexpr std::int32_t Off = csOff;
constexpr std::int32_t On = csOn;
constexpr std::int32_t Inactive = csInactive;

// What a step changed; step 0 is the start of the run.
struct Change {
    int step;
    std::vector<int> on;
    std::vector<int> off;
    bool restarted = false;
    bool ended = false;
    friend bool operator==(const Change &, const Change &) = default;
};

void PrintTo(const Change &c, std::ostream *os)
{
    *os << "{step " << c.step << ", on";
    for (int n : c.on)
        *os << ' ' << n;
    *os << ", off";
    for (int n : c.off)
        *os << ' ' << n;
    *os << (c.restarted ? ", restarted" : "") << (c.ended ? ", ended" : "") << '}';
}

// The clock, the states of channels 1..n and the counter after a step.
struct Shown {
    int step;
    std::int32_t runSecond;
    std::vector<std::int32_t> states;
    std::int32_t counter;
    friend bool operator==(const Shown &, const Shown &) = default;
};

void PrintTo(const Shown &s, std::ostream *os)
{
    *os << "{step " << s.step << ": second " << s.runSecond << ", states";
    for (std::int32_t state : s.states)
        *os << ' ' << state;
    *os << ", counter " << s.counter << '}';
}

struct RunCase {
    const char *name;
    std::vector<TResultRow> rows;
    std::vector<std::int32_t> before; // channels 1..n before the start
    bool cycle;
    int steps; // how many to play after the start, fewer when the run ends
    std::vector<int> cycleSwitchedBefore; // steps before which Cycle is switched over
    std::vector<int> allOffAfter; // steps after which every channel that is on is switched off
    std::vector<Change> changes; // every step that changed something
    std::vector<Shown> shown;
};

void PrintTo(const RunCase &c, std::ostream *os)
{
    *os << c.name;
}

bool contains(const std::vector<int> &steps, int step)
{
    return std::find(steps.begin(), steps.end(), step) != steps.end();
}

// Channel 1: 0..5, channel 2 after channel 1: 5..8.
const std::vector<TResultRow> TwoRows = {{1, 0, 5, 5}, {2, 5, 8, 3}};

const RunCase Cases[] = {
    {"WithoutCycle", TwoRows, {Off, Off}, false, 20, {}, {}, {{0, {1}, {}}, {5, {2}, {1}}, {8, {}, {2}, false, true}},
        {{0, 1, {On, Off}, 1}, {1, 2, {On, Off}, 1}, {4, 5, {On, Off}, 1}, {5, 6, {Off, On}, 2}, {7, 8, {Off, On}, 2},
            {8, 9, {Off, Off}, 3}}},
    {"WithCycle", TwoRows, {Off, Off}, true, 18, {}, {},
        {{0, {1}, {}}, {5, {2}, {1}}, {8, {}, {2}, true}, {9, {1}, {}}, {14, {2}, {1}}, {17, {}, {2}, true},
            {18, {1}, {}}},
        // The pass ends: the clock goes back to -1 and the step's own move makes
        // it 0, so second 0 is handled again a step later, and a later pass
        // lasts one step longer.
        {{0, 1, {On, Off}, 1}, {5, 6, {Off, On}, 2}, {8, 0, {Off, Off}, 1}, {9, 1, {On, Off}, 1}, {13, 5, {On, Off}, 1},
            {14, 6, {Off, On}, 2}, {16, 8, {Off, On}, 2}, {17, 0, {Off, Off}, 1}, {18, 1, {On, Off}, 1}}},
    // Cycle is read at the end of each pass, whatever it was at the start.
    {"CycleSwitchedOnDuringThePass", TwoRows, {Off, Off}, false, 9, {7}, {},
        {{0, {1}, {}}, {5, {2}, {1}}, {8, {}, {2}, true}, {9, {1}, {}}}, {{8, 0, {Off, Off}, 1}}},
    {"CycleSwitchedOffDuringTheSecondPass", TwoRows, {Off, Off}, true, 20, {11}, {},
        {{0, {1}, {}}, {5, {2}, {1}}, {8, {}, {2}, true}, {9, {1}, {}}, {14, {2}, {1}}, {17, {}, {2}, false, true}},
        {{16, 8, {Off, On}, 2}, {17, 9, {Off, Off}, 3}}},
    // A channel on before the start (switched by hand) is not switched on
    // again, and is counted once, at its finish.
    {"ChannelAlreadyOnBeforeTheStart", TwoRows, {Off, On}, false, 10, {}, {},
        {{0, {1}, {}}, {5, {}, {1}}, {8, {}, {2}, false, true}},
        {{0, 1, {On, On}, 1}, {5, 6, {Off, On}, 2}, {8, 9, {Off, Off}, 3}}},
    // All off during the run: channel 1 is not on at its finish and is never
    // counted, so the counter stays below the rows + 1 and the pass never ends.
    {"AllOffDuringTheRun", TwoRows, {Off, Off}, false, 28, {}, {2}, {{0, {1}, {}}, {5, {2}, {}}, {8, {}, {2}}},
        {{2, 3, {Off, Off}, 1}, {5, 6, {Off, On}, 1}, {8, 9, {Off, Off}, 2}, {28, 29, {Off, Off}, 2}}},
    // The start touches only the rows that start at second 0; an inactive
    // channel, in no row, keeps its state.
    {"StartSwitchesOnlyTheChannelsOfSecondZero", {{1, 0, 5, 5}, {4, 0, 4, 4}, {2, 5, 8, 3}}, {Off, Off, Inactive, Off},
        false, 0, {}, {}, {{0, {1, 4}, {}}}, {{0, 1, {On, Off, Inactive, On}, 1}}},
    // Durations of 0 come only from a file edited by hand. Channel 2 starts
    // and finishes in second 3: on and off in one step, and counted.
    {"StartAndFinishInOneSecond", {{1, 0, 3, 3}, {2, 3, 3, 0}}, {Off, Off}, false, 10, {}, {},
        {{0, {1}, {}}, {3, {2}, {1, 2}, false, true}},
        {{0, 1, {On, Off}, 1}, {2, 3, {On, Off}, 1}, {3, 4, {Off, Off}, 3}}},
    // Channel 1 finishes in second 0, which the start handles without a
    // finish test: the first step finds its finish behind it and counts it.
    {"FinishAlreadyPassed", {{1, 0, 0, 0}, {2, 0, 3, 3}}, {Off, Off}, false, 10, {}, {},
        {{0, {1, 2}, {}}, {1, {}, {1}}, {3, {}, {2}, false, true}},
        {{0, 1, {On, On}, 1}, {1, 2, {Off, On}, 2}, {3, 4, {Off, Off}, 3}}},
    // A hand-edited negative duration (channel 3, on by hand before the
    // start) counts twice, so the pass ends early, at channel 2's finish in
    // second 5: the step ends at that row, and channel 4, due at second 5
    // further down, is never lit behind the caller's Stop.
    {"TheRowThatEndsThePassEndsTheStep", {{3, 2, 0, -2}, {1, 0, 1, 1}, {2, 1, 5, 4}, {4, 5, 7, 2}}, {Off, Off, On, Off},
        false, 10, {}, {}, {{0, {1}, {}}, {1, {2}, {3, 1}}, {2, {3}, {3}}, {5, {}, {2}, false, true}},
        {{5, 6, {Off, Off, Off, Off}, 5}}},
    // An empty timetable only counts the seconds and never ends.
    {"NoRows", {}, {Off}, false, 30, {}, {}, {}, {{0, 1, {Off}, 1}, {30, 31, {Off}, 1}}},
    // Rows whose number is no channel are passed by and never counted: the
    // pass cannot end, and no state beyond the channels is touched.
    {"RowsThatNameNoChannel", {{0, 0, 2, 2}, {1, 0, 2, 2}, {105, 0, 2, 2}, {-1, 1, 3, 2}}, {Off}, false, 12, {}, {},
        {{0, {1}, {}}, {2, {}, {1}}}, {{0, 1, {On}, 1}, {2, 3, {Off}, 2}, {12, 13, {Off}, 2}}},
};

class RunEngineTest : public ::testing::TestWithParam<RunCase> { };

TEST_P(RunEngineTest, EveryStepChangesWhatTheTimetableSays)
{
    const RunCase &c = GetParam();
    TChannelStates states {};
    for (std::size_t n = 0; n < c.before.size(); ++n)
        states[n + 1] = c.before[n];
    std::int32_t runSecond = 0;
    bool cycle = c.cycle;
    std::vector<Change> changes;
    std::vector<Shown> shown;
    const auto note = [&](int step, const TRunStep &result) {
        if (!result.SwitchedOn.empty() || !result.SwitchedOff.empty() || result.PassRestarted || result.RunEnded)
            changes.push_back({step, result.SwitchedOn, result.SwitchedOff, result.PassRestarted, result.RunEnded});
        if (std::any_of(c.shown.begin(), c.shown.end(), [step](const Shown &s) { return s.step == step; })) {
            Shown now {step, runSecond, {}, states[0]};
            for (std::size_t n = 1; n <= c.before.size(); ++n)
                now.states.push_back(states[n]);
            shown.push_back(now);
        }
    };

    note(0, run::BeginRun(c.rows, states, runSecond));
    for (int step = 1; step <= c.steps; ++step) {
        if (contains(c.cycleSwitchedBefore, step))
            cycle = !cycle;
        const TRunStep result = run::StepRun(c.rows, states, runSecond, cycle);
        if (contains(c.allOffAfter, step))
            for (std::size_t n = 1; n < states.size(); ++n)
                if (states[n] == csOn)
                    states[n] = csOff;
        note(step, result);
        if (result.RunEnded)
            break; // the caller performs Stop
    }

    EXPECT_EQ(changes, c.changes);
    EXPECT_EQ(shown, c.shown);
    for (std::size_t n = c.before.size() + 1; n < states.size(); ++n)
        EXPECT_EQ(states[n], 0) << "channel " << n;
}

INSTANTIATE_TEST_SUITE_P(
    Runs, RunEngineTest, ::testing::ValuesIn(Cases), [](const auto &info) { return std::string(info.param.name); });

// A second start after a finished run begins again from second 0.
TEST(RunEngine, ABeginAfterAnEndedRunStartsFromSecondZero)
{
    TChannelStates states {};
    states[1] = states[2] = csOff;
    std::int32_t runSecond = 0;
    run::BeginRun(TwoRows, states, runSecond);
    TRunStep step;
    while (!step.RunEnded)
        step = run::StepRun(TwoRows, states, runSecond, false);
    ASSERT_EQ(runSecond, 9);
    ASSERT_EQ(states[0], 3);

    step = run::BeginRun(TwoRows, states, runSecond);
    EXPECT_EQ(step.SwitchedOn, std::vector<int> {1});
    EXPECT_EQ(runSecond, 1);
    EXPECT_EQ(states[0], 1);
    EXPECT_EQ(states[1], csOn);
    EXPECT_EQ(states[2], csOff);
}

} // namespace
