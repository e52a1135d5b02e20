// The timer's schedule and kill rules on the driven clock: no threads, no
// real time; callbacks run inside mmtimer::advance().

#include "TickLog.h"

#include "platform/MmTimer.h"
#include "support/TimerScopes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;
using timertest::Tick;
using timertest::TickLog;

// Puts the timer on the driven clock for the length of a test and checks afterwards that the
// number of live events is back where it started.
class ManualClock : public testing::Test {
protected:
    void SetUp() override
    {
        mmtimer::useManualClock();
        m_baseline = mmtimer::liveEvents();
    }
    void TearDown() override
    {
        mmtimer::useRealClock();
        EXPECT_EQ(mmtimer::liveEvents(), m_baseline) << "a test left an event alive";
    }
    // Starts a periodic event that reports to the given log and returns its id, or 0 if it was
    // refused. The event keeps a pointer to the log, so it has to be killed before the log goes
    // away.
    static UINT periodic(UINT period, TickLog &log)
    {
        return timeSetEvent(period, 1, &TickLog::callback, log.user(), TIME_PERIODIC);
    }
    int m_baseline = 0;
};

// The two vectors run in parallel. ticksAfterStep holds the total number of ticks since the start,
// not those added by the step.
struct ScheduleCase {
    const char *name;
    UINT period;
    std::vector<int> stepsMs;
    std::vector<std::size_t> ticksAfterStep;
};

class ManualSchedule : public ManualClock, public testing::WithParamInterface<ScheduleCase> { };

TEST_P(ManualSchedule, FiresEachExpiryOnceAtStartPlusNPeriods)
{
    const ScheduleCase &c = GetParam();
    TickLog log;
    const milliseconds start = mmtimer::now();
    // Declared after the log, so it is destroyed first and the event is killed while its log still
    // exists.
    mmtimer::ScopedEvent event(periodic(c.period, log));
    ASSERT_NE(event.id(), 0u);
    for (std::size_t i = 0; i < c.stepsMs.size(); ++i) {
        mmtimer::advance(milliseconds(c.stepsMs[i]));
        EXPECT_EQ(log.count(), c.ticksAfterStep[i]) << "after step " << i;
    }
    const std::vector<Tick> ticks = log.ticks();
    for (std::size_t n = 0; n < ticks.size(); ++n) {
        SCOPED_TRACE("tick " + std::to_string(n + 1));
        EXPECT_EQ(ticks[n].id, event.id());
        EXPECT_EQ(ticks[n].user, log.user());
        EXPECT_EQ(ticks[n].msg, 0u);
        EXPECT_EQ(ticks[n].dw1, 0u);
        EXPECT_EQ(ticks[n].dw2, 0u);
        // Expiries are counted from the start and not from the previous callback, so a long step
        // causes no drift. With a period of 250, the third tick (n = 2) is stamped start + 750 ms
        // even when one step of 1000 ms delivers four ticks.
        EXPECT_EQ(ticks[n].drivenAt, start + static_cast<long>(n + 1) * milliseconds(c.period));
        // Callbacks run inside advance(), and so on the thread that called it.
        EXPECT_EQ(ticks[n].thread, std::this_thread::get_id());
    }
}

// In RemainderCarriesOver, 3500 ms give ticks at 1000, 2000 and 3000. The time then reaches 3999
// without a tick, 4000 with the fourth and 5000 with the fifth. In OneMillisecond, the steps 0 and
// -3 neither fire nor move the clock back, so the next 1 ms gives the sixth tick.
INSTANTIATE_TEST_SUITE_P(Table, ManualSchedule,
    testing::Values(ScheduleCase {"NoTickBeforeThePeriodThenOne", 1000, {999, 1}, {0, 1}},
        ScheduleCase {"ThreeAndAHalfPeriodsGiveThree", 1000, {3500}, {3}},
        ScheduleCase {"RemainderCarriesOver", 1000, {3500, 499, 1, 1000}, {3, 3, 4, 5}},
        ScheduleCase {"ShortPeriodManyExpiries", 250, {1000, 1, 248, 1}, {4, 4, 4, 5}},
        ScheduleCase {"OneMillisecond", 1, {5, 0, -3, 1}, {5, 5, 5, 6}},
        ScheduleCase {"LongestPeriod", 1000000, {999999, 1}, {0, 1}}),
    [](const testing::TestParamInfo<ScheduleCase> &info) { return std::string(info.param.name); });

TEST_F(ManualClock, NowMovesByEachAdvance)
{
    const milliseconds start = mmtimer::now();
    mmtimer::advance(1234ms);
    EXPECT_EQ(mmtimer::now(), start + 1234ms);
    // Zero and negative steps are ignored: the driven time never runs backwards.
    mmtimer::advance(0ms);
    mmtimer::advance(-5ms);
    EXPECT_EQ(mmtimer::now(), start + 1234ms);
}

TEST_F(ManualClock, TwoEventsInterleaveInTimeOrderOlderFirstOnTies)
{
    TickLog log;
    const milliseconds start = mmtimer::now();
    mmtimer::ScopedEvent a(periodic(300, log));
    mmtimer::ScopedEvent b(periodic(500, log));
    // A single long step must still stop at each expiry in turn, not deliver the ticks of one
    // event and then those of the other. Both are due at 1500 ms, where the event created first
    // goes first.
    mmtimer::advance(1500ms);

    const std::vector<std::pair<int, UINT>> expected = {
        {300, a.id()},
        {500, b.id()},
        {600, a.id()},
        {900, a.id()},
        {1000, b.id()},
        {1200, a.id()},
        {1500, a.id()},
        {1500, b.id()},
    };
    const std::vector<Tick> ticks = log.ticks();
    // An assertion and not an expectation, because the loop below indexes both vectors with the
    // same counter.
    ASSERT_EQ(ticks.size(), expected.size());
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ticks[i].drivenAt - start, milliseconds(expected[i].first));
        EXPECT_EQ(ticks[i].id, expected[i].second);
    }
}

TEST_F(ManualClock, KillStopsTheTicks)
{
    TickLog log;
    const UINT id = periodic(1000, log);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(mmtimer::liveEvents(), m_baseline + 1);
    // Ticks come at 1000 and 2000 ms, and the kill at 2500 lies before the third. The long advance
    // that follows would deliver five more if the event were still scheduled.
    mmtimer::advance(2500ms);
    ASSERT_EQ(log.count(), 2u);
    EXPECT_EQ(timeKillEvent(id), TIMERR_NOERROR);
    EXPECT_EQ(mmtimer::liveEvents(), m_baseline);
    mmtimer::advance(5000ms);
    EXPECT_EQ(log.count(), 2u);
    EXPECT_EQ(timeKillEvent(id), MMSYSERR_INVALPARAM);
}

TEST_F(ManualClock, OneShotFiresOnceAndIsGone)
{
    TickLog log;
    const milliseconds start = mmtimer::now();
    const UINT id = timeSetEvent(700, 1, &TickLog::callback, log.user(), TIME_ONESHOT);
    ASSERT_NE(id, 0u);
    mmtimer::advance(699ms);
    EXPECT_EQ(log.count(), 0u);
    EXPECT_EQ(mmtimer::liveEvents(), m_baseline + 1);
    // The event must be removed as part of its only expiry, without a kill. Killing it later is
    // therefore an error, as with any unknown id.
    mmtimer::advance(1ms);
    ASSERT_EQ(log.count(), 1u);
    EXPECT_EQ(log.ticks()[0].drivenAt, start + 700ms);
    EXPECT_EQ(mmtimer::liveEvents(), m_baseline);
    mmtimer::advance(5000ms);
    EXPECT_EQ(log.count(), 1u);
    EXPECT_EQ(timeKillEvent(id), MMSYSERR_INVALPARAM);
}

// killAtTick counts from 1, like the number the log passes to onTick.
struct SelfKillCase {
    const char *name;
    UINT flags;
    std::size_t killAtTick;
};

class ManualSelfKill : public ManualClock, public testing::WithParamInterface<SelfKillCase> { };

// A kill normally waits for a running callback. Here the caller is that callback, so waiting would
// never end, and the kill must return at once with success. The 1000 ms have room for ten ticks at
// 100 ms, so the count shows that none came after the kill. A one-shot event can still be killed
// from its own callback.
TEST_P(ManualSelfKill, CallbackKillsItsOwnEventWithoutDeadlock)
{
    const SelfKillCase &c = GetParam();
    TickLog log;
    std::vector<MMRESULT> killResults;
    log.onTick = [&](const Tick &tick, std::size_t number) {
        if (number == c.killAtTick)
            killResults.push_back(timeKillEvent(tick.id));
    };
    const UINT id = timeSetEvent(100, 1, &TickLog::callback, log.user(), c.flags);
    ASSERT_NE(id, 0u);
    mmtimer::advance(1000ms);
    EXPECT_EQ(log.count(), c.killAtTick);
    EXPECT_EQ(killResults, std::vector<MMRESULT> {TIMERR_NOERROR});
    EXPECT_EQ(mmtimer::liveEvents(), m_baseline);
    EXPECT_EQ(timeKillEvent(id), MMSYSERR_INVALPARAM);
}

INSTANTIATE_TEST_SUITE_P(Table, ManualSelfKill,
    testing::Values(SelfKillCase {"PeriodicAtFirstTick", TIME_PERIODIC, 1},
        SelfKillCase {"PeriodicAtThirdTick", TIME_PERIODIC | TIME_KILL_SYNCHRONOUS, 3},
        SelfKillCase {"OneShot", TIME_ONESHOT, 1}),
    [](const testing::TestParamInfo<SelfKillCase> &info) { return std::string(info.param.name); });

TEST_F(ManualClock, CallbackKillsAnotherEventBeforeItsDueExpiry)
{
    TickLog victimLog;
    mmtimer::ScopedEvent victim(periodic(150, victimLog));
    TickLog killerLog;
    // Starts as an error, so the success checked below can only come from the kill in the
    // callback.
    MMRESULT killResult = MMSYSERR_INVALPARAM;
    killerLog.onTick = [&](const Tick &, std::size_t number) {
        if (number == 1)
            killResult = timeKillEvent(victim.release());
    };
    mmtimer::ScopedEvent killer(periodic(100, killerLog));
    mmtimer::advance(1000ms);
    EXPECT_EQ(killResult, TIMERR_NOERROR);
    EXPECT_EQ(victimLog.count(), 0u) << "its expiry at 150 ms lies after the kill at 100 ms";
    // The killer goes on undisturbed: its expiries at 100 to 1000 ms give ten ticks, the one at
    // the very end of the step included.
    EXPECT_EQ(killerLog.count(), 10u);
}

TEST_F(ManualClock, EventCreatedInACallbackRunsFromThatMoment)
{
    TickLog childLog;
    mmtimer::ScopedEvent child;
    TickLog parentLog;
    // The child is created at 100 ms, in the middle of the outer advance, and its period counts
    // from there. It fires at 300, 500, 700 and 900 ms within that same advance; the next expiry,
    // at 1100, lies beyond it.
    parentLog.onTick = [&](const Tick &, std::size_t) { child.reset(periodic(200, childLog)); };
    const milliseconds start = mmtimer::now();
    ASSERT_NE(timeSetEvent(100, 1, &TickLog::callback, parentLog.user(), TIME_ONESHOT), 0u);
    mmtimer::advance(1000ms);
    ASSERT_NE(child.id(), 0u);
    std::vector<milliseconds> times;
    for (const Tick &tick : childLog.ticks())
        times.push_back(tick.drivenAt - start);
    EXPECT_EQ(times, (std::vector<milliseconds> {300ms, 500ms, 700ms, 900ms}));
}

TEST_F(ManualClock, AdvanceFromInsideACallbackDoesNothing)
{
    TickLog log;
    // If the nested call were obeyed, each tick would move the time on by 10 s. It has to be
    // ignored, leaving the ticks at 100 and 200 ms and the clock at 250.
    log.onTick = [](const Tick &, std::size_t) { mmtimer::advance(10000ms); };
    const milliseconds start = mmtimer::now();
    mmtimer::ScopedEvent event(periodic(100, log));
    mmtimer::advance(250ms);
    EXPECT_EQ(log.count(), 2u);
    EXPECT_EQ(mmtimer::now(), start + 250ms);
}

// A kill from another thread while advance() runs the callback: the kill
// waits for that callback, and no callback follows it.
TEST_F(ManualClock, KillFromAnotherThreadWaitsForTheRunningCallback)
{
    std::atomic<bool> inside {false};
    std::atomic<int> calls {0};
    TickLog log;
    // Runs on the driver thread. The yields stretch the callback, so that the kill is likely to
    // arrive while it is running. The call is counted before inside is cleared, so a kill that
    // waited properly sees the finished count.
    log.onTick = [&](const Tick &, std::size_t) {
        inside = true;
        for (int i = 0; i < 200; ++i)
            std::this_thread::yield();
        ++calls;
        inside = false;
    };
    const UINT id = periodic(1, log);
    ASSERT_NE(id, 0u);

    std::atomic<bool> stop {false};
    std::atomic<long> advances {0};
    std::thread driver([&] {
        while (!stop) {
            mmtimer::advance(1ms);
            ++advances;
        }
    });
    // Waits until callbacks are plainly flowing, so the kill meets a driver in full motion.
    while (calls < 20)
        std::this_thread::yield();
    EXPECT_EQ(timeKillEvent(id), TIMERR_NOERROR);
    EXPECT_FALSE(inside) << "kill returned while the callback still ran";
    const int callsAtKill = calls;
    const long advancesAtKill = advances;
    // Lets the driver advance about 200 ms more. An event with a period of 1 ms would fire at each
    // of these steps if it had survived the kill.
    while (advances < advancesAtKill + 200)
        std::this_thread::yield();
    // The flag has to be set before the join, or the driver's loop would not end. After the join
    // nothing can add to the counters any more, so they can be compared.
    stop = true;
    driver.join();
    EXPECT_EQ(calls, callsAtKill);
    EXPECT_EQ(log.count(), static_cast<std::size_t>(callsAtKill));
}

} // namespace
