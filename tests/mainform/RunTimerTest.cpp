// Start, Pause and Stop own the run's timer: the period they begin and end,
// the timer ids, and the queued ticks that Pause, Stop, the end of a run,
// the window's close and its destruction drop.
#include "mainform/RunFixture.h"

#include "platform/widgets/TDrawGrid.h"

#include <QApplication>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

TEST_F(RunTest, FirstStartClearsTheGridSelectionAndAResumeKeepsEverything)
{
    createAndBuild(twoRowExample());
    TMainForm &f = form();
    ASSERT_FALSE(f.DrawGrid1->Selection().isEmpty()); // channel 1 is selected
    f.ButRun->trigger();
    EXPECT_TRUE(f.DrawGrid1->Selection().isEmpty());
    EXPECT_TRUE(f.Session.Running());
    EXPECT_FALSE(f.Session.Paused());
    EXPECT_NE(f.Session.Clock().TimerId(), 0u);
    EXPECT_EQ(mmtimer::liveEvents(), 1);
    EXPECT_EQ(mmtimer::outstandingPeriods(f.Session.TimerPeriodMin()), 1);

    second(2);
    f.ButPause->trigger();
    EXPECT_TRUE(f.Session.Running());
    EXPECT_TRUE(f.Session.Paused());
    EXPECT_EQ(f.Session.Clock().TimerId(), 0u);
    EXPECT_EQ(mmtimer::liveEvents(), 0);
    EXPECT_EQ(mmtimer::outstandingPeriods(), 0);
    const auto states = f.Session.Lamps();

    // A resume leaves the grid's selection as it finds it.
    f.SelectGridCell(3, 0);
    f.ButRun->trigger();
    EXPECT_EQ(f.DrawGrid1->Selection(), (TGridRect {3, 0, 3, 0}));
    EXPECT_EQ(f.Session.Lamps(), states);
    EXPECT_EQ(f.Session.Second(), 3);
    const UINT resumed = f.Session.Clock().TimerId();
    EXPECT_NE(resumed, 0u);
    EXPECT_EQ(mmtimer::outstandingPeriods(), 1);

    // Pause, then Stop: the timer is not stopped a second time.
    f.ButPause->trigger();
    EXPECT_EQ(mmtimer::outstandingPeriods(), 0);
    PortRecorder::clear();
    f.ButStop->trigger();
    EXPECT_EQ(mmtimer::outstandingPeriods(), 0);
    EXPECT_EQ(mmtimer::liveEvents(), 0);
    EXPECT_EQ(latchesWritten(), zeroLatches());
    EXPECT_FALSE(f.Session.Running());
    EXPECT_FALSE(f.Session.Paused());
    EXPECT_EQ(f.Session.Second(), 3);
    // Timer ids are never given out twice.
    f.ButRun->trigger();
    EXPECT_GT(f.Session.Clock().TimerId(), resumed);
}

// Work that the timer queued before the run's timer went away is never run.
struct DropCase {
    const char *name;
    std::function<void(RunTest &, TMainForm &)> stop;
    bool windowRemains;
};

void PrintTo(const DropCase &c, std::ostream *os)
{
    *os << c.name;
}

class QueuedTickDropped : public RunTest, public ::testing::WithParamInterface<DropCase> {
public:
    void destroyWindow() { m_forms = TProgramForms(); }
};

// Counts the queued calls that reach any object, once the window is gone.
class MetaCallCounter : public QObject {
public:
    MetaCallCounter() { qApp->installEventFilter(this); }
    ~MetaCallCounter() override { qApp->removeEventFilter(this); }
    int calls = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MetaCall)
            ++calls;
        return false;
    }
};

TEST_P(QueuedTickDropped, ByPauseStopCloseAndTheWindowsEnd)
{
    const DropCase &c = GetParam();
    createAndBuild(twoRowExample());
    form().ButRun->trigger();
    second(2);
    ASSERT_EQ(form().Session.Second(), 3);
    mmtimer::advance(std::chrono::milliseconds(1000)); // the tick is queued, not run
    MetaCallCounter counter;
    c.stop(*this, form());
    EXPECT_EQ(mmtimer::liveEvents(), 0);
    EXPECT_EQ(mmtimer::outstandingPeriods(), 0);
    processEvents();
    mmtimer::advance(std::chrono::milliseconds(5000));
    processEvents();
    if (c.windowRemains) {
        EXPECT_EQ(form().Session.Second(), 3);
        EXPECT_EQ(form().StatusText(3), u"3"_s);
        EXPECT_EQ(form().Session.Clock().TimerId(), 0u);
    } else {
        EXPECT_EQ(counter.calls, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Run, QueuedTickDropped,
    ::testing::Values(DropCase {"Pause", [](RunTest &, TMainForm &f) { f.ButPause->trigger(); }, true},
        DropCase {"Stop", [](RunTest &, TMainForm &f) { f.ButStop->trigger(); }, true},
        DropCase {"PauseFromTheMenu", [](RunTest &, TMainForm &f) { f.ItemPause->trigger(); }, true},
        // The close steps cancel the live timer and leave the outputs as they are.
        DropCase {"Close",
            [](RunTest &, TMainForm &f) {
                PortRecorder::clear();
                EXPECT_TRUE(f.close());
                EXPECT_TRUE(PortRecorder::log().empty());
                EXPECT_EQ(f.Session.Lamps()[1], csOn);
            },
            true},
        DropCase {"DestroyTheWindow",
            [](RunTest &t, TMainForm &) { static_cast<QueuedTickDropped &>(t).destroyWindow(); }, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(RunTest, TheEndOfARunDropsTheTicksQueuedBehindIt)
{
    createAndBuild(twoRowExample());
    form().ButRun->trigger();
    second(7);
    // Two expiries queued at once: the first ends the run, the second must not run.
    mmtimer::advance(std::chrono::milliseconds(2000));
    processEvents();
    EXPECT_FALSE(form().Session.Running());
    EXPECT_EQ(form().Session.Second(), 9);
    EXPECT_EQ(form().StatusText(3), u"9"_s);
}

TEST_F(RunTest, ATimerThatCannotBeCreatedLeavesTheClockStandingAndThePeriodsPaired)
{
    createAndBuild(twoRowExample());
    TMainForm &f = form();
    const UINT period = TRunSession::RunPeriodMilliseconds;
    TRunSession::RunPeriodMilliseconds = 0; // timeSetEvent refuses it
    f.ButRun->trigger();
    TRunSession::RunPeriodMilliseconds = period;
    EXPECT_EQ(f.Session.Clock().TimerId(), 0u);
    EXPECT_TRUE(f.Session.Running());
    second(3);
    EXPECT_EQ(f.Session.Second(), 1);
    EXPECT_EQ(mmtimer::outstandingPeriods(), 1);
    f.ButPause->trigger();
    EXPECT_EQ(mmtimer::outstandingPeriods(), 0);
    f.ButRun->trigger();
    f.ButStop->trigger();
    EXPECT_EQ(mmtimer::outstandingPeriods(), 0);
    EXPECT_EQ(mmtimer::liveEvents(), 0);
}

} // namespace
