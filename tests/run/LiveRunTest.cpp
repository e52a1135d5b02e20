// Live runs on the driven clock: after each step and the board's writes, the
// board that the recorded port writes make equals the lamps; each tick writes
// every latch whose byte changed, once, in latch order; All off, Stop, the end
// of the run, the window's close and a signal leave every output off, and
// nothing is written after them. The same table without the mode writes
// nothing but what a run wrote before.
#include "mainform/RunFixture.h"

#include "platform/widgets/Application.h"
#include "platform/widgets/MessageBox.h"
#include "platform/widgets/TStatusBar.h"

#include <QAccessible>
#include <QLabel>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {

using Latches = std::array<int, 13>;
using LatchWrites = std::vector<std::pair<int, int>>;
using Rows = std::vector<RunTest::Row>;

enum class Act { Tick, Pause, Resume, AllOff, Stop, Close, Signal };

struct Step {
    Act act;
    int count = 1; // ticks, or the signal's number
};

struct LiveCase {
    const char *name;
    Rows (*rows)();
    bool live;
    bool cycle;
    int onByHand; // a channel switched on by hand before Start, 0 for none
    std::vector<Step> steps;
};

void PrintTo(const LiveCase &c, std::ostream *os)
{
    *os << c.name;
}

Rows twoRows()
{
    return {{5, 0, 0, 1}, {3, 1, 0, 1}};
}

// 104 channels in a binary tree: channel n starts after channel n / 2, with
// durations of 1 to 3 s and every other delay 1 s; a few are inactive.
Rows tree104()
{
    Rows rows;
    for (int n = 1; n <= 104; ++n)
        rows.push_back({1 + n % 3, n / 2, n % 2, n % 29 == 0 ? 0 : 1});
    return rows;
}

// Eight one-second channels after each other in every latch: every latch
// changes every second.
Rows everyLatchEverySecond()
{
    Rows rows;
    for (int n = 1; n <= 104; ++n)
        rows.push_back({1, (n - 1) % 8 == 0 ? 0 : n - 1, 0, 1});
    return rows;
}

class LiveRunTest : public RunTest {
protected:
    void TearDown() override
    {
        RunTest::TearDown();
        Application::ResetTerminated();
    }

    // The board's writes are done: what was handed to it is on the port.
    void settle() { form().Outputs().WaitIdle(); }

    // The latches the lamps make: an output on for each channel of the table
    // whose lamp is on.
    Latches lamps()
    {
        Latches latches {};
        for (int n = 1; n <= form().ChannelCount; ++n)
            if (form().Session.Lamps()[static_cast<std::size_t>(n)] == csOn)
                latches[static_cast<std::size_t>((n - 1) / 8)] |= 1 << ((n - 1) % 8);
        return latches;
    }

    static Latches board() { return PortRecorder::decodeLatches(PortRecorder::writesOnly()); }

    // The latch writes since the last call.
    LatchWrites newWrites()
    {
        const std::vector<PortWrite> writes = PortRecorder::writesOnly();
        const std::vector<PortWrite> fresh(writes.begin() + static_cast<std::ptrdiff_t>(m_seen), writes.end());
        m_seen = writes.size();
        return PortRecorder::latchWrites(fresh);
    }

    static LatchWrites Concat(LatchWrites a, const LatchWrites &b)
    {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }

    static LatchWrites changed(const Latches &before, const Latches &after)
    {
        LatchWrites writes;
        for (int latch = 0; latch < 13; ++latch)
            if (before[static_cast<std::size_t>(latch)] != after[static_cast<std::size_t>(latch)])
                writes.emplace_back(latch, after[static_cast<std::size_t>(latch)]);
        return writes;
    }

    static void raiseAndDeliver(int signalNumber)
    {
        raise(signalNumber);
        for (int i = 0; i < 10 && !Application::Terminated(); ++i)
            processEvents();
    }

    void perform(const Step &step)
    {
        switch (step.act) {
        case Act::Tick:
            second();
            break;
        case Act::Pause:
            form().ItemPause->trigger();
            break;
        case Act::Resume:
            form().ItemRun->trigger();
            break;
        case Act::AllOff:
            form().N6->trigger();
            break;
        case Act::Stop:
            form().ItemStop->trigger();
            break;
        case Act::Close:
            EXPECT_TRUE(form().close());
            break;
        case Act::Signal:
            raiseAndDeliver(step.count);
            EXPECT_TRUE(Application::Terminated());
            break;
        }
    }

    std::size_t m_seen = 0;
};

class LiveRunTable : public LiveRunTest, public ::testing::WithParamInterface<LiveCase> { };

TEST_P(LiveRunTable, TheBoardEqualsTheLampsAfterEveryStep)
{
    const LiveCase &c = GetParam();
    createAndBuild(c.rows());
    if (c.live)
        form().ItemLive->trigger();
    if (c.cycle)
        form().ButCycle->trigger();
    if (c.onByHand) {
        form().ListView1->SetSelected(c.onByHand - 1);
        form().ButOnClick();
    }
    newWrites();
    const Latches beforeStart = board();

    form().ButRun->trigger();
    settle();
    // Only the latches that differ from the port's image.
    EXPECT_EQ(newWrites(), c.live ? changed(beforeStart, lamps()) : LatchWrites {}) << "Start";
    EXPECT_EQ(board(), c.live ? lamps() : beforeStart) << "Start";

    bool ended = false; // the run is over with every output off: nothing more is written
    for (const Step &step : c.steps) {
        for (int i = 0; i < (step.act == Act::Tick ? step.count : 1); ++i) {
            const Latches before = board();
            const bool ticking = form().Session.Running() && !form().Session.Paused();
            perform(step);
            settle();
            const std::string at = "step " + std::to_string(static_cast<int>(step.act)) + " #" + std::to_string(i)
                + ", clock " + std::to_string(form().Session.Second());
            const LatchWrites writes = newWrites();
            if (ended) {
                EXPECT_TRUE(writes.empty()) << at;
                continue;
            }
            // All off in latch order, as the command writes it: by All off
            // itself, Stop and the end of the run, and the ends of a live run.
            const bool ranToItsEnd = step.act == Act::Tick && ticking && !form().Session.Running();
            const bool switchesAllOff = step.act == Act::AllOff || step.act == Act::Stop || ranToItsEnd
                || (c.live && (step.act == Act::Close || step.act == Act::Signal));
            if (switchesAllOff) {
                EXPECT_EQ(writes, zeroLatches()) << at;
                EXPECT_EQ(board(), Latches {}) << at;
            } else if (c.live && step.act == Act::Tick) {
                EXPECT_EQ(writes, changed(before, lamps())) << at;
            } else {
                EXPECT_TRUE(writes.empty()) << at;
            }
            if (c.live && form().Session.Running() && step.act != Act::Close && step.act != Act::Signal) {
                EXPECT_EQ(board(), lamps()) << at;
            }
            // All off in a live run ends it: the board stays dark.
            const bool liveAllOff = c.live && step.act == Act::AllOff;
            if (liveAllOff) {
                EXPECT_FALSE(form().Session.Running()) << at;
            }
            ended = ranToItsEnd || liveAllOff || step.act == Act::Stop || step.act == Act::Close
                || step.act == Act::Signal;
        }
    }
    // Whatever ended the run, nothing is written after it.
    if (ended) {
        second(3);
        settle();
        EXPECT_TRUE(newWrites().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, LiveRunTable,
    ::testing::Values(LiveCase {"TwoRowExampleToItsEnd", twoRows, true, false, 0, {{Act::Tick, 10}}},
        LiveCase {"Tree104ToItsEnd", tree104, true, false, 0, {{Act::Tick, 40}}},
        LiveCase {
            "EveryLatchEverySecondWithCycle", everyLatchEverySecond, true, true, 0, {{Act::Tick, 20}, {Act::Stop}}},
        LiveCase {"TwoRowsWithCycle", twoRows, true, true, 0, {{Act::Tick, 20}, {Act::Stop}}},
        LiveCase {"PauseHoldsTheOutputs", twoRows, true, false, 0,
            {{Act::Tick, 3}, {Act::Pause}, {Act::Tick, 4}, {Act::Resume}, {Act::Tick, 7}}},
        LiveCase {"AllOffMidRunEndsTheRun", twoRows, true, false, 0, {{Act::Tick, 2}, {Act::AllOff}, {Act::Tick, 8}}},
        LiveCase {"AllOffWhilePausedEndsTheRun", tree104, true, false, 0,
            {{Act::Tick, 4}, {Act::Pause}, {Act::AllOff}, {Act::Tick, 4}}},
        LiveCase {"StopMidRun", tree104, true, false, 0, {{Act::Tick, 6}, {Act::Stop}}},
        LiveCase {"StopWhilePaused", twoRows, true, false, 0, {{Act::Tick, 2}, {Act::Pause}, {Act::Stop}}},
        LiveCase {"ChannelOnByHandStaysOnWhileItsLampIs", twoRows, true, false, 2, {{Act::Tick, 9}}},
        LiveCase {"CloseMidRun", tree104, true, false, 0, {{Act::Tick, 5}, {Act::Close}}},
        LiveCase {"CloseWhilePaused", twoRows, true, false, 0, {{Act::Tick, 1}, {Act::Pause}, {Act::Close}}},
        LiveCase {"SigtermMidRun", tree104, true, false, 0, {{Act::Tick, 5}, {Act::Signal, SIGTERM}}},
        LiveCase {"SigintWhilePaused", twoRows, true, false, 0, {{Act::Tick, 2}, {Act::Pause}, {Act::Signal, SIGINT}}},
        LiveCase {"SighupMidRun", twoRows, true, true, 0, {{Act::Tick, 12}, {Act::Signal, SIGHUP}}},
        LiveCase {"SigquitMidRun", tree104, true, false, 0, {{Act::Tick, 3}, {Act::Signal, SIGQUIT}}},
        // Without the mode a run writes only Stop's All off, as always.
        LiveCase {"NotLiveTwoRowExample", twoRows, false, false, 0, {{Act::Tick, 10}}},
        LiveCase {"NotLiveTree104StoppedAfterAllOff", tree104, false, false, 0,
            {{Act::Tick, 3}, {Act::AllOff}, {Act::Tick, 3}, {Act::Stop}}},
        LiveCase {"NotLiveCloseKeepsTheOutputs", twoRows, false, false, 2, {{Act::Tick, 2}, {Act::Close}}}),
    [](const auto &info) { return std::string(info.param.name); });

// All off during a live run (F12, the menu) leaves the window as Stop does,
// with Stop down; the seconds after it switch nothing on again.
TEST_F(LiveRunTest, AllOffDuringALiveRunLeavesTheWindowAsStopDoes)
{
    for (const bool paused : {false, true}) {
        SCOPED_TRACE(paused ? "paused" : "running");
        createAndBuild(twoRowExample());
        form().ItemLive->trigger();
        form().ItemRun->trigger();
        second(2);
        if (paused)
            form().ItemPause->trigger();
        settle();
        ASSERT_NE(board(), Latches {});
        form().N6->trigger();
        settle();
        TMainForm &f = form();
        EXPECT_FALSE(f.Session.Running());
        EXPECT_FALSE(f.LiveRun());
        EXPECT_EQ(f.Session.Clock().TimerId(), 0u);
        EXPECT_EQ(mmtimer::outstandingPeriods(), 0);
        EXPECT_EQ(pressedRunButton(), "stop");
        EXPECT_TRUE(usable(f.ButRun));
        EXPECT_FALSE(usable(f.ButPause));
        EXPECT_FALSE(usable(f.ButStop));
        EXPECT_TRUE(usable(f.ButLive));
        EXPECT_EQ(f.StatusText(1), u"Редактирование"_s);
        EXPECT_EQ(f.Session.Lamps()[1], csOff);
        EXPECT_EQ(board(), Latches {});
        newWrites();
        second(10);
        settle();
        EXPECT_TRUE(newWrites().empty());
        m_forms = TProgramForms();
        m_seen = 0;
        PortRecorder::clear();
    }
}

// Panel 1 says at a glance that the board follows, and a screen reader reads
// the same.
TEST_F(LiveRunTest, PanelOneNamesTheBoardWhileALiveRunGoes)
{
    createAndBuild(twoRowExample());
    auto panelOne = [this] {
        QLabel *panel = form().StatusBar1->Panel(1);
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(panel);
        EXPECT_NE(accessible, nullptr);
        const QString read = accessible ? accessible->text(QAccessible::Name) : QString();
        EXPECT_EQ(read, panel->text());
        return panel->text();
    };
    form().ItemRun->trigger();
    EXPECT_EQ(panelOne(), u"Работа"_s);
    form().ItemStop->trigger();
    form().ItemLive->trigger();
    form().ItemRun->trigger();
    EXPECT_EQ(panelOne(), u"Работа — плата"_s);
    form().ItemPause->trigger();
    EXPECT_EQ(panelOne(), u"Пауза — плата"_s);
    form().ItemRun->trigger();
    EXPECT_EQ(panelOne(), u"Работа — плата"_s);
    form().ItemStop->trigger();
    EXPECT_EQ(panelOne(), u"Редактирование"_s);
}

// The signals that end a program are the program's own only while a live
// run goes or is paused; otherwise they end it as they always did.
TEST_F(LiveRunTest, SignalsAreCaughtOnlyDuringALiveRun)
{
    auto handlers = [] {
        std::vector<void (*)(int)> result;
        for (int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
            struct sigaction current { };
            sigaction(signalNumber, nullptr, &current);
            result.push_back(current.sa_handler);
        }
        return result;
    };
    const auto earlier = handlers();
    createAndBuild(twoRowExample());
    form().ItemRun->trigger();
    EXPECT_EQ(handlers(), earlier) << "a run that is not live";
    form().ItemStop->trigger();
    form().ItemLive->trigger();
    EXPECT_EQ(handlers(), earlier) << "the mode alone";
    form().ItemRun->trigger();
    for (auto handler : handlers())
        EXPECT_NE(handler, earlier.front());
    form().ItemPause->trigger();
    for (auto handler : handlers())
        EXPECT_NE(handler, earlier.front());
    form().ItemStop->trigger();
    EXPECT_EQ(handlers(), earlier) << "after Stop";
    form().ItemRun->trigger();
    second(9); // to the end of the run
    EXPECT_FALSE(form().Session.Running());
    EXPECT_EQ(handlers(), earlier) << "after the end of the run";
}

// A save refused at the close keeps the window: the outputs were off while
// the question stood, and then follow the lamps again.
TEST_F(LiveRunTest, ARefusedSaveAtTheCloseGivesTheBoardBackToTheRun)
{
    createAndBuild(twoRowExample());
    form().ButAddClick(); // unsaved
    form().ButBuild->trigger();
    form().SaveDialog1.FileName = tempPath(u"нет/p.lpt"_s);
    form().ItemLive->trigger();
    form().ItemRun->trigger();
    second(2);
    settle();
    ASSERT_NE(lamps(), Latches {});
    newWrites();
    Latches atQuestion {1};
    MessageBox::setOnShow([&](const MessageBox::Shown &box) {
        if (box.kind == MessageBox::Question)
            atQuestion = board();
    });
    MessageBox::setNextAnswer(MessageBox::Yes);

    EXPECT_FALSE(form().close());
    MessageBox::setOnShow({});
    EXPECT_EQ(atQuestion, Latches {});
    settle();
    EXPECT_EQ(newWrites(), Concat(zeroLatches(), changed({}, lamps())));
    EXPECT_EQ(form().StatusText(1), u"Работа — плата"_s);
    for (int i = 0; i < 4; ++i) {
        const Latches before = board();
        second();
        settle();
        EXPECT_EQ(newWrites(), changed(before, lamps())) << i;
        EXPECT_EQ(board(), lamps()) << i;
    }
    form().ItemStop->trigger();
    EXPECT_EQ(board(), Latches {});
}

// Exit is out of reach during a run, and a window may go without its close
// (the end of the program): neither leaves a live run's outputs on.
TEST_F(LiveRunTest, ExitAndTheWindowsEndSwitchALiveRunOff)
{
    for (const bool byExit : {true, false}) {
        SCOPED_TRACE(byExit ? "Exit" : "destroyed");
        createAndBuild(tree104());
        form().ItemLive->trigger();
        form().ItemRun->trigger();
        second(4);
        settle();
        ASSERT_NE(board(), Latches {});
        newWrites();
        if (byExit) {
            form().ItemExitClick();
            EXPECT_TRUE(Application::Terminated());
            EXPECT_FALSE(form().LiveRun());
        }
        m_forms = TProgramForms();
        EXPECT_EQ(newWrites(), zeroLatches());
        EXPECT_EQ(board(), Latches {});
        Application::ResetTerminated();
    }
}

// exit() from below the window (a display connection that breaks) passes by
// its destruction: the hook that the live run registered switches all off.
TEST_F(LiveRunTest, AnExitThatPassesByTheWindowSwitchesALiveRunOff)
{
    createAndBuild(tree104());
    form().ItemLive->trigger();
    form().ItemRun->trigger();
    second(4);
    settle();
    ASSERT_NE(board(), Latches {});
    newWrites();
    TMainForm::SwitchOffLiveRunAtExit();
    EXPECT_FALSE(form().LiveRun());
    EXPECT_EQ(newWrites(), zeroLatches());
    EXPECT_EQ(board(), Latches {});
    // Once done, or once the window is gone, the hook has nothing to do.
    TMainForm::SwitchOffLiveRunAtExit();
    EXPECT_TRUE(newWrites().empty());
    m_forms = TProgramForms();
    newWrites();
    TMainForm::SwitchOffLiveRunAtExit();
    EXPECT_TRUE(newWrites().empty());
}

} // namespace
