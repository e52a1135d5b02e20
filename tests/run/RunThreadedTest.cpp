// The run on the real threaded timer: the timer's thread only hands the tick
// over, the UI thread runs it, and nothing runs after Pause or Stop. The
// period is shortened so that the test takes well under a second of waiting.
#include "mainform/RunFixture.h"

#include <QCoreApplication>
#include <QTest>

#include <chrono>
#include <functional>
#include <numeric>
#include <thread>

namespace {

constexpr UINT kPeriodMs = 40;

class RunThreadedTest : public RunTest {
protected:
    void SetUp() override
    {
        RunTest::SetUp();
        mmtimer::useRealClock();
        m_period = TRunSession::RunPeriodMilliseconds;
        TRunSession::RunPeriodMilliseconds = kPeriodMs;
    }

    void TearDown() override
    {
        RunTest::TearDown(); // destroys the window, which kills a live timer
        TRunSession::RunPeriodMilliseconds = m_period;
    }

    // The UI thread does nothing for a while: no event is processed.
    static void block(double periods)
    {
        std::this_thread::sleep_for(std::chrono::microseconds(static_cast<long>(periods * kPeriodMs * 1000)));
    }

    // Processes events until pred holds or two seconds have passed.
    static bool waitFor(const std::function<bool()> &pred)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (!pred()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            QTest::qWait(2);
        }
        return true;
    }

    // One timetable long enough never to end while watched.
    void startLongRun()
    {
        createAndBuild({{6000, 0, 0, 1}});
        form().ButRun->trigger();
        ASSERT_NE(form().Session.Clock().TimerId(), 0u);
    }

    static std::vector<int> consecutiveFrom(int first, std::size_t count)
    {
        std::vector<int> seconds(count);
        std::iota(seconds.begin(), seconds.end(), first);
        return seconds;
    }

private:
    UINT m_period = 1000;
};

TEST_F(RunThreadedTest, TheTimerThreadHandsEachTickToTheUiThread)
{
    createAndBuild({{6000, 0, 0, 1}});
    TickObserver ticks(form());
    form().ButRun->trigger();

    // While the UI thread does not turn its loop, the timer fires but the
    // clock stands: no tick runs on the timer's thread.
    block(4.5);
    EXPECT_EQ(form().Session.Second(), 1);
    EXPECT_TRUE(ticks.handled().empty());

    // The queued ticks run once the loop turns, each as a whole, in order.
    processEvents();
    const std::size_t queued = ticks.handled().size();
    EXPECT_GE(queued, 3u);
    EXPECT_EQ(ticks.handled(), consecutiveFrom(1, queued));

    ASSERT_TRUE(waitFor([&] { return ticks.handled().size() >= queued + 5; }));
    EXPECT_EQ(ticks.handled(), consecutiveFrom(1, ticks.handled().size()));
    EXPECT_EQ(form().StatusText(3), QString::number(form().Session.Second()));
    for (QThread *thread : ticks.threads())
        EXPECT_EQ(thread, QCoreApplication::instance()->thread());
}

struct KillCase {
    const char *name;
    QAction *TMainForm::*command;
    std::string mode;
};

void PrintTo(const KillCase &c, std::ostream *os)
{
    *os << c.name;
}

class RunThreadedKill : public RunThreadedTest, public ::testing::WithParamInterface<KillCase> { };

TEST_P(RunThreadedKill, NoTickRunsAfterTheTimerIsStopped)
{
    const KillCase &c = GetParam();
    startLongRun();
    TickObserver ticks(form());
    ASSERT_TRUE(waitFor([&] { return ticks.handled().size() >= 2; }));

    // Ticks are fired and queued while the UI thread is busy; the command
    // comes before the loop turns again.
    block(2.5);
    (form().*c.command)->trigger();
    ASSERT_EQ(modeText(), c.mode);
    EXPECT_EQ(form().Session.Clock().TimerId(), 0u);
    EXPECT_EQ(mmtimer::liveEvents(), 0);
    EXPECT_EQ(mmtimer::outstandingPeriods(), 0);
    const int stoppedAt = form().Session.Second();
    const std::size_t handled = ticks.handled().size();

    QTest::qWait(static_cast<int>(6 * kPeriodMs));
    EXPECT_EQ(form().Session.Second(), stoppedAt);
    EXPECT_EQ(ticks.handled().size(), handled);
    EXPECT_GT(ticks.queuedCalls(), static_cast<int>(handled)); // the dropped ones did arrive

    if (c.mode == "paused") {
        // The resume goes on with the very second that would have come next.
        form().ButRun->trigger();
        ASSERT_TRUE(waitFor([&] { return ticks.handled().size() >= handled + 2; }));
        form().ButStop->trigger();
        EXPECT_EQ(ticks.handled(), consecutiveFrom(ticks.handled().front(), ticks.handled().size()));
        EXPECT_EQ(mmtimer::outstandingPeriods(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Timer, RunThreadedKill,
    ::testing::Values(KillCase {"Pause", &TMainForm::ButPause, "paused"},
        KillCase {"Stop", &TMainForm::ButStop, "editing"},
        KillCase {"StopFromTheMenu", &TMainForm::ItemStop, "editing"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(RunThreadedTest, TheEndOfARunInsideATickStopsTheRealTimer)
{
    // Channel 1: 0..3. The tick that handles second 3 ends the run.
    createAndBuild({{3, 0, 0, 1}});
    form().ButRun->trigger();
    ASSERT_TRUE(waitFor([&] { return !form().Session.Running(); }));
    EXPECT_EQ(form().Session.Second(), 4);
    EXPECT_EQ(mmtimer::liveEvents(), 0);
    EXPECT_EQ(mmtimer::outstandingPeriods(), 0);
    QTest::qWait(static_cast<int>(4 * kPeriodMs));
    EXPECT_EQ(form().Session.Second(), 4);
    EXPECT_EQ(pressedRunButton(), "stop");
}

TEST_F(RunThreadedTest, ClosingTheWindowDuringARunCancelsTheTimer)
{
    startLongRun();
    ASSERT_TRUE(waitFor([&] { return form().Session.Second() >= 3; }));
    block(2.5);
    EXPECT_TRUE(form().close());
    EXPECT_EQ(form().Session.Clock().TimerId(), 0u);
    EXPECT_EQ(mmtimer::liveEvents(), 0);
    EXPECT_EQ(mmtimer::outstandingPeriods(), 0);
    const int closedAt = form().Session.Second();
    QTest::qWait(static_cast<int>(4 * kPeriodMs));
    EXPECT_EQ(form().Session.Second(), closedAt);
}

} // namespace
