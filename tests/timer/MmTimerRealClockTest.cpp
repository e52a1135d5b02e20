// The real clock, kept short: a 5 ms period and bounded waits. Only loose
// facts are checked here; lateness figures belong to bench/timer.

#include "TickLog.h"

#include "platform/MmTimer.h"
#include "support/TimerScopes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using timertest::Tick;
using timertest::TickLog;

constexpr UINT kPeriodMs = 5;
constexpr auto kBound = 900ms; // generous: the ticks below need 25 ms

class RealClock : public testing::Test {
protected:
    void SetUp() override
    {
        mmtimer::useRealClock();
        m_baseline = mmtimer::liveEvents();
    }
    void TearDown() override { EXPECT_EQ(mmtimer::liveEvents(), m_baseline); }
    int m_baseline = 0;
};

// Five ticks on a thread of their own, never early, then the fifth kills its
// own event from inside the callback.
TEST_F(RealClock, TicksOnItsOwnThreadUntilItsCallbackKillsIt)
{
    constexpr std::size_t kTicks = 5;
    TickLog log;
    std::atomic<MMRESULT> killResult {MMSYSERR_INVALPARAM};
    log.onTick = [&](const Tick &tick, std::size_t number) {
        if (number == kTicks)
            killResult = timeKillEvent(tick.id);
    };
    mmtimer::ScopedPeriod period(1);
    const auto start = std::chrono::steady_clock::now();
    const UINT id = timeSetEvent(kPeriodMs, 1, &TickLog::callback, log.user(), TIME_PERIODIC | TIME_KILL_SYNCHRONOUS);
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(log.waitFor(kTicks, kBound)) << "only " << log.count() << " ticks";

    // The kill inside the fifth callback takes the event out at once.
    for (int i = 0; i < 1000 && killResult.load() != TIMERR_NOERROR; ++i)
        std::this_thread::sleep_for(1ms);
    EXPECT_EQ(killResult.load(), TIMERR_NOERROR);
    EXPECT_EQ(mmtimer::liveEvents(), m_baseline);
    EXPECT_EQ(timeKillEvent(id), MMSYSERR_INVALPARAM);

    std::this_thread::sleep_for(std::chrono::milliseconds(6 * kPeriodMs));
    const std::vector<Tick> ticks = log.ticks();
    ASSERT_EQ(ticks.size(), kTicks) << "a tick came after the kill";
    for (std::size_t n = 0; n < ticks.size(); ++n) {
        SCOPED_TRACE(n + 1);
        EXPECT_EQ(ticks[n].id, id);
        EXPECT_EQ(ticks[n].user, log.user());
        EXPECT_NE(ticks[n].thread, std::this_thread::get_id());
        EXPECT_EQ(ticks[n].thread, ticks[0].thread);
        // Expiry n is due at start + n periods; it may be late, never early.
        EXPECT_GE(ticks[n].realAt - start, static_cast<long>(n + 1) * std::chrono::milliseconds(kPeriodMs));
    }
}

// A kill that meets a running callback waits for it; nothing runs afterwards.
TEST_F(RealClock, KillWaitsForTheRunningCallbackAndNothingRunsAfter)
{
    std::atomic<bool> entered {false};
    std::atomic<bool> inside {false};
    std::atomic<int> finished {0};
    TickLog log;
    log.onTick = [&](const Tick &, std::size_t number) {
        inside = true;
        entered = true;
        if (number == 1)
            std::this_thread::sleep_for(50ms);
        ++finished;
        inside = false;
    };
    const UINT id = timeSetEvent(kPeriodMs, 1, &TickLog::callback, log.user(), TIME_PERIODIC);
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(log.waitFor(1, kBound));
    while (!entered)
        std::this_thread::yield();

    EXPECT_EQ(timeKillEvent(id), TIMERR_NOERROR);
    EXPECT_FALSE(inside) << "kill returned while a callback ran";
    EXPECT_GE(finished.load(), 1) << "kill did not wait for the sleeping callback";
    const std::size_t ticksAtKill = log.count();
    EXPECT_EQ(static_cast<std::size_t>(finished.load()), ticksAtKill);

    std::this_thread::sleep_for(std::chrono::milliseconds(6 * kPeriodMs));
    EXPECT_EQ(log.count(), ticksAtKill);
    EXPECT_EQ(finished.load(), static_cast<int>(ticksAtKill));
    EXPECT_EQ(timeKillEvent(id), MMSYSERR_INVALPARAM);
}

// Events still alive at exit are ended by the timer itself: the process
// leaves with its exit code, neither hanging on nor crashing under a callback.
// The start the ticks are counted from is the event's own, taken while it
// was created; a killed event and one on the driven clock have none.
TEST_F(RealClock, AnEventsStartIsTakenAtItsCreation)
{
    const auto before = std::chrono::steady_clock::now();
    const UINT id = timeSetEvent(
        1000, 1, [](UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) {}, 0, TIME_PERIODIC | TIME_KILL_SYNCHRONOUS);
    const auto after = std::chrono::steady_clock::now();
    ASSERT_NE(id, 0u);
    const auto start = mmtimer::startOf(id);
    ASSERT_TRUE(start.has_value());
    EXPECT_LE(before, *start);
    EXPECT_LE(*start, after);
    EXPECT_EQ(timeKillEvent(id), TIMERR_NOERROR);
    EXPECT_FALSE(mmtimer::startOf(id).has_value());
    mmtimer::useManualClock();
    const UINT driven = timeSetEvent(
        1000, 1, [](UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) {}, 0, TIME_PERIODIC);
    EXPECT_FALSE(mmtimer::startOf(driven).has_value());
    timeKillEvent(driven);
    mmtimer::useRealClock();
}

TEST(RealClockExit, ExitWithALiveEventEndsCleanly)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            mmtimer::useRealClock();
            // What a callback uses must outlive the timer's exit clean-up,
            // which runs after the statics made in main() are gone: never freed.
            static TickLog *log = new TickLog;
            log->onTick = [](const Tick &, std::size_t) { std::this_thread::sleep_for(20ms); };
            timeSetEvent(1, 1, &TickLog::callback, log->user(), TIME_PERIODIC);
            log->waitFor(1, kBound);
            std::exit(3);
        },
        testing::ExitedWithCode(3), "");
}

} // namespace
