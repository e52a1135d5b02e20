// Argument checking, capabilities and the begin/end balance of the timer.

#include "TickLog.h"

#include "platform/MmTimer.h"
#include "support/TimerScopes.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <thread>
#include <vector>

namespace {

using timertest::TickLog;

// The structure starts at zero, so both limits must really be written by the call. They are the
// bounds that the period and delay tests below probe from both sides.
TEST(MmTimerCaps, ReportsOneMillisecondToOneMillionMilliseconds)
{
    TIMECAPS caps {0, 0};
    ASSERT_EQ(timeGetDevCaps(&caps, sizeof(caps)), TIMERR_NOERROR);
    EXPECT_EQ(caps.wPeriodMin, 1u);
    EXPECT_EQ(caps.wPeriodMax, 1000000u);
}

// The size has to match exactly: one byte more is refused just like one byte less. The values 77
// and 88 mark the buffer, so a partial write before the refusal would be noticed.
TEST(MmTimerCaps, RejectsNullOrWrongSizeAndLeavesTheBufferAlone)
{
    struct Case {
        bool nullBuffer;
        UINT size;
    };
    const Case cases[] = {
        {true, sizeof(TIMECAPS)},
        {false, 0},
        {false, sizeof(TIMECAPS) - 1},
        {false, sizeof(TIMECAPS) + 1},
        {false, UINT_MAX},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("null=" + std::to_string(c.nullBuffer) + " size=" + std::to_string(c.size));
        TIMECAPS caps {77, 88};
        EXPECT_EQ(timeGetDevCaps(c.nullBuffer ? nullptr : &caps, c.size), TIMERR_NOCANDO);
        EXPECT_EQ(caps.wPeriodMin, 77u);
        EXPECT_EQ(caps.wPeriodMax, 88u);
    }
}

// One call in a script: begin chooses between timeBeginPeriod and timeEndPeriod, and expected is
// what that call must return.
struct PeriodStep {
    bool begin;
    UINT period;
    MMRESULT expected;
    int openAfter; // outstandingPeriods() after the step
};

// A named sequence of steps that starts and ends with no period open. The name becomes part of the
// test's name, so it may hold only characters that GoogleTest accepts there.
struct PeriodScript {
    const char *name;
    std::vector<PeriodStep> steps;
};

class MmTimerPeriods : public testing::TestWithParam<PeriodScript> { };

TEST_P(MmTimerPeriods, CountsBeginsAgainstMatchingEnds)
{
    // The count is shared by the whole process. A period left open by an earlier test would shift
    // each openAfter value, so the script does not start unless the count is zero.
    ASSERT_EQ(mmtimer::outstandingPeriods(), 0);
    for (const PeriodStep &step : GetParam().steps) {
        SCOPED_TRACE(std::string(step.begin ? "begin " : "end ") + std::to_string(step.period));
        const MMRESULT result = step.begin ? timeBeginPeriod(step.period) : timeEndPeriod(step.period);
        EXPECT_EQ(result, step.expected);
        EXPECT_EQ(mmtimer::outstandingPeriods(), step.openAfter);
    }
    EXPECT_EQ(mmtimer::outstandingPeriods(), 0) << "every script ends balanced";
}

// Short values for PeriodStep::begin that keep the table below readable: B begins a period and E
// ends one.
constexpr bool B = true;
constexpr bool E = false;

// Refused calls must leave the count as it was. In NestedThenOneEndTooMany it goes 1, 2, 1, 0, and
// the fifth call is refused at 0 instead of taking it to -1. In EndOfAnotherPeriodDoesNotMatch,
// ending period 2 leaves the open period 1 counted.
INSTANTIATE_TEST_SUITE_P(Scripts, MmTimerPeriods,
    testing::Values(PeriodScript {"ZeroIsRefused", {{B, 0, TIMERR_NOCANDO, 0}, {E, 0, TIMERR_NOCANDO, 0}}},
        PeriodScript {"AboveMaximumIsRefused", {{B, 1000001, TIMERR_NOCANDO, 0}, {E, 1000001, TIMERR_NOCANDO, 0}}},
        PeriodScript {"EndWithoutBegin", {{E, 1, TIMERR_NOCANDO, 0}}},
        PeriodScript {"Balanced", {{B, 1, TIMERR_NOERROR, 1}, {E, 1, TIMERR_NOERROR, 0}}},
        PeriodScript {"LimitsAreAccepted",
            {{B, 1000000, TIMERR_NOERROR, 1}, {B, 1, TIMERR_NOERROR, 2}, {E, 1000000, TIMERR_NOERROR, 1},
                {E, 1, TIMERR_NOERROR, 0}}},
        PeriodScript {"NestedThenOneEndTooMany",
            {{B, 1, TIMERR_NOERROR, 1}, {B, 1, TIMERR_NOERROR, 2}, {E, 1, TIMERR_NOERROR, 1}, {E, 1, TIMERR_NOERROR, 0},
                {E, 1, TIMERR_NOCANDO, 0}}},
        PeriodScript {"EndOfAnotherPeriodDoesNotMatch",
            {{B, 1, TIMERR_NOERROR, 1}, {E, 2, TIMERR_NOCANDO, 1}, {E, 1, TIMERR_NOERROR, 0}}}),
    [](const testing::TestParamInfo<PeriodScript> &info) { return std::string(info.param.name); });

// Shows that the total of 3 is made up of separate counts, one for period 1 and two for period 5.
// The third end of 5 is refused even though period 1 is still open, so an end cannot use up the
// begin of another period.
TEST(MmTimerPeriodsPerValue, EachPeriodHasItsOwnBalance)
{
    ASSERT_EQ(timeBeginPeriod(1), TIMERR_NOERROR);
    ASSERT_EQ(timeBeginPeriod(5), TIMERR_NOERROR);
    ASSERT_EQ(timeBeginPeriod(5), TIMERR_NOERROR);
    EXPECT_EQ(mmtimer::outstandingPeriods(1), 1);
    EXPECT_EQ(mmtimer::outstandingPeriods(5), 2);
    EXPECT_EQ(mmtimer::outstandingPeriods(7), 0);
    EXPECT_EQ(mmtimer::outstandingPeriods(), 3);
    EXPECT_EQ(timeEndPeriod(5), TIMERR_NOERROR);
    EXPECT_EQ(timeEndPeriod(5), TIMERR_NOERROR);
    EXPECT_EQ(timeEndPeriod(5), TIMERR_NOCANDO);
    EXPECT_EQ(timeEndPeriod(1), TIMERR_NOERROR);
    EXPECT_EQ(mmtimer::outstandingPeriods(), 0);
}

TEST(MmTimerPeriodsPerValue, ScopedPeriodEndsWhatItBegan)
{
    {
        // The inner block makes both scopes end before the last check. The refused one reports
        // failure through ok() and must add nothing to the count.
        mmtimer::ScopedPeriod period(1);
        EXPECT_TRUE(period.ok());
        EXPECT_EQ(mmtimer::outstandingPeriods(1), 1);
        mmtimer::ScopedPeriod refused(0);
        EXPECT_FALSE(refused.ok());
    }
    EXPECT_EQ(mmtimer::outstandingPeriods(), 0);
}

// Four threads make 2000 pairs each, 8000 in all, on the same three periods. An update lost
// between threads would leave the final count away from zero.
TEST(MmTimerPeriodsPerValue, StaysBalancedUnderConcurrentPairs)
{
    std::vector<std::thread> threads;
    for (UINT t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 2000; ++i) {
                // Runs through the periods 1, 2 and 3 from a start that depends on the thread:
                // thread 0 goes 1, 2, 3 and thread 1 goes 2, 3, 1. Equal and different periods
                // thus meet at the same time.
                const UINT period = 1 + (t + static_cast<UINT>(i)) % 3;
                if (timeBeginPeriod(period) == TIMERR_NOERROR)
                    timeEndPeriod(period);
            }
        });
    }
    // The count is final only when the threads have ended, and a std::thread must be joined before
    // it is destroyed.
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(mmtimer::outstandingPeriods(), 0);
}

// Creating events below runs on the driven clock: no thread, nothing fires.
class MmTimerArguments : public testing::Test {
protected:
    void SetUp() override
    {
        mmtimer::useManualClock();
        // Live events are counted for the whole process, so the tests compare with the number
        // found at the start and do not assume zero.
        m_baseline = mmtimer::liveEvents();
    }
    void TearDown() override
    {
        mmtimer::useRealClock();
        EXPECT_EQ(mmtimer::liveEvents(), m_baseline);
    }
    int m_baseline = 0;
    TickLog m_log;
};

// Each case breaks the rules in one argument and keeps the others valid, so a refusal can be
// traced to that argument. Zero is the failure value of timeSetEvent, and a refused call must not
// leave an event registered.
TEST_F(MmTimerArguments, InvalidEventsAreRefusedWithZero)
{
    struct Case {
        const char *what;
        UINT delay;
        bool withCallback;
        UINT flags;
    };
    const Case cases[] = {
        {"zero delay", 0, true, TIME_PERIODIC},
        {"delay above maximum", 1000001, true, TIME_PERIODIC},
        {"maximal delay", UINT_MAX, true, TIME_ONESHOT},
        {"no callback", 100, false, TIME_PERIODIC},
        {"event-set callback", 100, true, TIME_PERIODIC | 0x0010},
        {"event-pulse callback", 100, true, TIME_PERIODIC | 0x0020},
        {"unknown low bit", 100, true, 0x0002},
        {"unknown high bit", 100, true, TIME_PERIODIC | 0x0200},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(timeSetEvent(c.delay, 1, c.withCallback ? &TickLog::callback : nullptr, m_log.user(), c.flags), 0u);
        EXPECT_EQ(mmtimer::liveEvents(), m_baseline);
    }
}

// Both delay limits, 1 and 1000000, are themselves accepted. The resolution is not held to the
// delay's range: 0 and 5000000 both pass. The clock is not advanced here, so the log must stay
// empty at the end.
TEST_F(MmTimerArguments, AcceptedFlagsDelaysAndResolutions)
{
    struct Case {
        UINT delay;
        UINT resolution;
        UINT flags;
    };
    const Case cases[] = {
        {1, 0, TIME_ONESHOT},
        {1000000, 1, TIME_PERIODIC},
        {1000, 1, TIME_PERIODIC | TIME_KILL_SYNCHRONOUS},
        {1000, 5000000, TIME_ONESHOT | TIME_KILL_SYNCHRONOUS | TIME_CALLBACK_FUNCTION},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("delay=" + std::to_string(c.delay) + " flags=" + std::to_string(c.flags));
        const UINT id = timeSetEvent(c.delay, c.resolution, &TickLog::callback, m_log.user(), c.flags);
        ASSERT_NE(id, 0u);
        EXPECT_EQ(mmtimer::liveEvents(), m_baseline + 1);
        EXPECT_EQ(timeKillEvent(id), TIMERR_NOERROR);
        EXPECT_EQ(mmtimer::liveEvents(), m_baseline);
    }
    EXPECT_EQ(m_log.count(), 0u);
}

TEST_F(MmTimerArguments, KillOfUnknownIdsIsInvalid)
{
    const UINT id = timeSetEvent(100, 1, &TickLog::callback, m_log.user(), TIME_PERIODIC);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(timeKillEvent(id), TIMERR_NOERROR);
    // Covers zero, an id that was valid until it was killed, one beyond those handed out so far,
    // and the largest value. The killed id shows that a second kill is reported as an error.
    const UINT unknown[] = {0, id, id + 1000, UINT_MAX};
    for (const UINT bad : unknown) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(timeKillEvent(bad), MMSYSERR_INVALPARAM);
    }
}

TEST_F(MmTimerArguments, IdsAreNeverReused)
{
    std::vector<UINT> seen;
    for (int round = 0; round < 3; ++round) {
        std::vector<UINT> ids;
        // Four events are alive together before the first is killed, so a round tests ids both
        // among living events and against the dead ones of earlier rounds.
        for (int i = 0; i < 4; ++i)
            ids.push_back(timeSetEvent(100, 1, &TickLog::callback, m_log.user(), TIME_PERIODIC));
        for (const UINT id : ids) {
            ASSERT_NE(id, 0u);
            // Ids must keep rising across rounds, although the earlier events are gone by then.
            // The very first id has nothing to be compared with.
            if (!seen.empty()) {
                EXPECT_GT(id, seen.back());
            }
            seen.push_back(id);
            EXPECT_EQ(timeKillEvent(id), TIMERR_NOERROR);
        }
    }
}

} // namespace
