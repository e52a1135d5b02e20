// The run's clock on the driven timer clock: expiries reach the owning thread
// one by one, in order; an expiry queued before a stop, a restart or the
// clock's end is dropped; the timer period is begun and ended in pairs.
#include "run/core/RunClock.h"

#include "platform/MmTimer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

using std::chrono::milliseconds;

constexpr unsigned Period = 1000;
constexpr unsigned PeriodMin = 1;

class RunClockTest : public ::testing::Test {
protected:
    void SetUp() override { mmtimer::useManualClock(); }
    void TearDown() override
    {
        processEvents();
        mmtimer::useRealClock();
        EXPECT_EQ(mmtimer::liveEvents(), 0);
        EXPECT_EQ(mmtimer::outstandingPeriods(), 0);
    }

    static void processEvents()
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    // The clock's ticks, with the thread each ran on.
    std::unique_ptr<TRunClock> makeClock()
    {
        return std::make_unique<TRunClock>([this] { m_tickThreads.push_back(QThread::currentThread()); });
    }
    int ticks() const { return static_cast<int>(m_tickThreads.size()); }

    std::vector<QThread *> m_tickThreads;
};

TEST_F(RunClockTest, DeliversOneTickPerExpiryOnTheOwningThread)
{
    const auto clock = makeClock();
    clock->Start(Period, PeriodMin);
    ASSERT_TRUE(clock->Live());
    EXPECT_EQ(mmtimer::liveEvents(), 1);
    EXPECT_EQ(mmtimer::outstandingPeriods(PeriodMin), 1);

    mmtimer::advance(milliseconds(999));
    processEvents();
    EXPECT_EQ(ticks(), 0);
    mmtimer::advance(milliseconds(1));
    EXPECT_EQ(ticks(), 0) << "handed over, not run inside the timer's callback";
    processEvents();
    EXPECT_EQ(ticks(), 1);

    // Expiries of a driven clock moved on from another thread, as the real
    // timer's own thread would: they wait in the queue and run here, each once.
    std::thread([] { mmtimer::advance(milliseconds(3 * Period)); }).join();
    EXPECT_EQ(ticks(), 1);
    processEvents();
    EXPECT_EQ(ticks(), 4);
    for (QThread *thread : m_tickThreads)
        EXPECT_EQ(thread, QThread::currentThread());

    clock->KillAndEndPeriod();
}

// Each way of stopping drops what the timer queued before it.
struct StopCase {
    const char *name;
    std::function<void(std::unique_ptr<TRunClock> &)> stop;
};

void PrintTo(const StopCase &c, std::ostream *os)
{
    *os << c.name;
}

class RunClockStopTest : public RunClockTest, public ::testing::WithParamInterface<StopCase> { };

TEST_P(RunClockStopTest, DropsTheExpiriesQueuedBeforeIt)
{
    auto clock = makeClock();
    clock->Start(Period, PeriodMin);
    mmtimer::advance(milliseconds(2 * Period)); // queued, not yet delivered
    GetParam().stop(clock);
    EXPECT_EQ(mmtimer::liveEvents(), 0);
    EXPECT_EQ(mmtimer::outstandingPeriods(), 0);
    if (clock) {
        EXPECT_FALSE(clock->Live());
    }
    processEvents();
    mmtimer::advance(milliseconds(5 * Period));
    processEvents();
    EXPECT_EQ(ticks(), 0);
}

INSTANTIATE_TEST_SUITE_P(Stops, RunClockStopTest,
    ::testing::Values(StopCase {"KillAndEndPeriod", [](auto &clock) { clock->KillAndEndPeriod(); }},
        StopCase {"KillIfLive", [](auto &clock) { clock->KillIfLive(); }},
        // Its queued calls go with it, and its live timer is given back.
        StopCase {"DestroyTheClock", [](auto &clock) { clock.reset(); }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(RunClockTest, ARestartDropsTheOldTimersExpiriesAndTicksForTheNewOne)
{
    const auto clock = makeClock();
    clock->Start(Period, PeriodMin);
    const unsigned first = clock->TimerId();
    mmtimer::advance(milliseconds(Period));
    clock->KillAndEndPeriod();
    clock->Start(Period, PeriodMin);
    EXPECT_GT(clock->TimerId(), first) << "ids are never given out twice";
    processEvents();
    EXPECT_EQ(ticks(), 0);
    mmtimer::advance(milliseconds(Period));
    processEvents();
    EXPECT_EQ(ticks(), 1);
    EXPECT_EQ(mmtimer::outstandingPeriods(PeriodMin), 1);
    clock->KillIfLive();
}

// A stop after a Pause's stop finds no timer and ends nothing twice.
TEST_F(RunClockTest, KillIfLiveAfterKillAndEndPeriodDoesNothing)
{
    const auto clock = makeClock();
    clock->Start(Period, PeriodMin);
    clock->KillAndEndPeriod();
    // A period begun elsewhere shows whether the clock ends one it does not hold.
    ASSERT_EQ(timeBeginPeriod(PeriodMin), TIMERR_NOERROR);
    clock->KillIfLive();
    EXPECT_EQ(mmtimer::outstandingPeriods(PeriodMin), 1);
    timeEndPeriod(PeriodMin);
}

// A timer that cannot be created (a period of 0 ms) leaves the clock standing
// with its period begun. Pause and Stop's way ends it all the same; the close's
// way, which only gives back a live timer, leaves it as it is.
TEST_F(RunClockTest, ARefusedTimerNeverTicksAndTheTwoStopsDifferOnItsPeriod)
{
    const auto clock = makeClock();
    clock->Start(0, PeriodMin);
    EXPECT_EQ(clock->TimerId(), 0u);
    EXPECT_FALSE(clock->Live());
    EXPECT_EQ(mmtimer::liveEvents(), 0);
    EXPECT_EQ(mmtimer::outstandingPeriods(PeriodMin), 1);
    mmtimer::advance(milliseconds(3 * Period));
    processEvents();
    EXPECT_EQ(ticks(), 0);

    clock->KillIfLive();
    EXPECT_EQ(mmtimer::outstandingPeriods(PeriodMin), 1);
    clock->KillAndEndPeriod();
    EXPECT_EQ(mmtimer::outstandingPeriods(PeriodMin), 0);
}

} // namespace
