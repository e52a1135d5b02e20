// The window's part of a run's seconds over the driven clock (what each
// second switches is the run engine's, tested in the core): panel 3 follows
// the clock, the end of a pass performs Stop, the Cycle button is read at each
// tick, and no second is lost or doubled across a pause.
#include "mainform/RunFixture.h"

#include "platform/widgets/MessageBox.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int Off = csOff;
constexpr int On = csOn;

TEST_F(RunTest, EverySecondShowsTheClockInPanel3UntilTheEnd)
{
    createAndBuild(twoRowExample());
    form().ButRun->trigger();
    EXPECT_EQ(view(), (RunView {1, "0", {On, Off}, 1, "running"})) << "Start shows second 0";
    for (int s = 1; s <= 7; ++s) {
        second();
        EXPECT_EQ(form().Session.Second(), s + 1);
        EXPECT_EQ(form().StatusText(3), QString::number(s + 1));
        EXPECT_EQ(modeText(), "running") << "after " << s << " s";
    }
    EXPECT_EQ(view(), (RunView {8, "8", {Off, On}, 2, "running"}));
    // The last channel finishes: Stop, then the clock moves on once more.
    second();
    EXPECT_EQ(view(), (RunView {9, "9", {Off, Off}, 3, "editing"}));
    second(4);
    EXPECT_EQ(view(), (RunView {9, "9", {Off, Off}, 3, "editing"}));
}

TEST_F(RunTest, TheEndOfARunLeavesTheWindowAsStopDoesWithStopDown)
{
    createAndBuild(twoRowExample());
    form().ButRun->trigger();
    second(7);
    PortRecorder::clear();
    second(1);
    TMainForm &f = form();

    EXPECT_FALSE(f.Session.Running());
    EXPECT_FALSE(f.Session.Paused());
    EXPECT_EQ(f.Session.Clock().TimerId(), 0u);
    EXPECT_EQ(mmtimer::liveEvents(), 0);
    EXPECT_EQ(mmtimer::outstandingPeriods(), 0);
    // Start up and enabled, Pause disabled, Stop down and disabled.
    EXPECT_FALSE(f.ButRun->isChecked());
    EXPECT_TRUE(usable(f.ButRun));
    EXPECT_TRUE(usable(f.ItemRun));
    EXPECT_FALSE(f.ButPause->isEnabled());
    EXPECT_FALSE(f.ItemPause->isEnabled());
    EXPECT_TRUE(f.ButStop->isChecked());
    EXPECT_FALSE(f.ButStop->isEnabled());
    EXPECT_FALSE(f.ItemStop->isEnabled());
    EXPECT_EQ(pressedRunButton(), "stop");
    EXPECT_EQ(f.StatusText(1), u"Редактирование"_s);
    EXPECT_EQ(f.StatusText(2), u"LPT 1: 0x378"_s);
    EXPECT_EQ(f.StatusText(3), u"9"_s);
    // Every output off: the 13 latches written with 0, once.
    EXPECT_EQ(latchesWritten(), zeroLatches());
    EXPECT_EQ(f.Outputs().Port().Image(), (std::array<std::uint8_t, 13> {}));
    // The groups are back.
    EXPECT_TRUE(usable(f.ButNew));
    EXPECT_TRUE(usable(f.ButBuild));
    EXPECT_TRUE(usable(f.ItemBuild));
    EXPECT_TRUE(usable(f.ButAllOff));
    EXPECT_TRUE(f.ListView1->isEnabled());

    // Nothing more happens.
    second(3);
    EXPECT_EQ(f.Session.Second(), 9);
    EXPECT_EQ(f.StatusText(3), u"9"_s);
}

TEST_F(RunTest, AnEmptyResultListOnlyCountsAndNeverEnds)
{
    createAndBuild(twoRowExample());
    // A build that finds nothing after channel 0 empties the list and leaves Start as it was.
    form().ListView1->SetChecked(0, false);
    form().ListView1Click();
    form().ButBuild->trigger();
    ASSERT_EQ(MessageBox::takeShown().size(), 1);
    ASSERT_EQ(form().ListView2->Count(), 0);
    ASSERT_TRUE(usable(form().ButRun));

    PortRecorder::clear();
    form().ButRun->trigger();
    for (int s = 1; s <= 30; ++s) {
        second();
        ASSERT_EQ(form().Session.Second(), s + 1);
        ASSERT_EQ(form().StatusText(3), QString::number(s + 1));
    }
    EXPECT_TRUE(form().Session.Running());
    EXPECT_EQ(form().Session.Lamps()[0], 1);
    // A run never writes to the port by itself.
    EXPECT_TRUE(PortRecorder::log().empty());
    form().ButStop->trigger();
    EXPECT_FALSE(form().Session.Running());
}

TEST_F(RunTest, AllOffDuringARunIsNotCountedAndTheRunGoesOnUntilStop)
{
    createAndBuild(twoRowExample());
    form().ButRun->trigger();
    second(2);
    PortRecorder::clear();
    ASSERT_TRUE(usable(form().N6));
    ASSERT_FALSE(usable(form().ButAllOff));
    form().N6->trigger();

    EXPECT_EQ(latchesWritten(), zeroLatches());
    EXPECT_EQ(view(), (RunView {3, "3", {Off, Off}, 1, "running"}));
    // The run goes on (channel 1 is never counted, so the pass never ends) until Stop.
    second(10);
    EXPECT_EQ(view(), (RunView {13, "13", {Off, Off}, 2, "running"}));
    EXPECT_TRUE(usable(form().ButStop));
    form().ButStop->trigger();
    EXPECT_EQ(view(), (RunView {13, "13", {Off, Off}, 2, "editing"}));
}

// The button is read at each tick: switched on during the last pass, it
// starts the pass again at its end.
TEST_F(RunTest, CycleSwitchedOnDuringAPassRestartsItAtItsEnd)
{
    createAndBuild(twoRowExample());
    form().ButRun->trigger();
    second(6);
    form().ItemCycle->trigger();
    ASSERT_TRUE(form().ButCycle->isChecked());
    second(2);
    EXPECT_EQ(view(), (RunView {0, "0", {Off, Off}, 1, "running"}));
    second();
    EXPECT_EQ(view(), (RunView {1, "1", {On, Off}, 1, "running"}));
}

// A pause is a list of (ms of the driven clock before Pause, ms paused).
struct PauseCase {
    const char *name;
    std::vector<std::pair<int, int>> pauses;
};

void PrintTo(const PauseCase &c, std::ostream *os)
{
    *os << c.name;
}

class PauseAndResume : public RunTest, public ::testing::WithParamInterface<PauseCase> { };

TEST_P(PauseAndResume, HandlesEverySecondOnceInOrder)
{
    // A long chain so that the run does not end while it is watched:
    // channel n runs from 3(n-1) to 3n.
    std::vector<Row> rows;
    for (int n = 0; n < 10; ++n)
        rows.push_back({3, n, 0, 1});

    // The uninterrupted run.
    createAndBuild(rows);
    std::vector<int> reference;
    {
        TickObserver ticks(form());
        form().ButRun->trigger();
        second(20);
        reference = ticks.handled();
    }
    const auto referenceStates = form().Session.Lamps();
    form().ButStop->trigger();
    ASSERT_EQ(reference.size(), 20u);

    // The same run with pauses; Start after a Stop begins again from second 0.
    for (std::size_t n = 1; n <= rows.size(); ++n)
        form().Session.SetLamp(static_cast<int>(n), csOff);
    TickObserver ticks(form());
    form().ButRun->trigger();
    for (auto [runFor, pauseFor] : GetParam().pauses) {
        advanceMs(runFor);
        form().ButPause->trigger();
        ASSERT_TRUE(form().Session.Paused());
        advanceMs(pauseFor);
        form().ButRun->trigger();
        ASSERT_FALSE(form().Session.Paused());
    }
    while (ticks.handled().size() < reference.size())
        advanceMs(100);
    EXPECT_EQ(ticks.handled(), reference);
    EXPECT_EQ(form().Session.Lamps(), referenceStates);
    EXPECT_EQ(mmtimer::liveEvents(), 1);
    EXPECT_EQ(mmtimer::outstandingPeriods(), 1);
}

INSTANTIATE_TEST_SUITE_P(Run, PauseAndResume,
    ::testing::Values(PauseCase {"RightAfterStart", {{0, 5000}}}, PauseCase {"MidSecond", {{2500, 3000}}},
        PauseCase {"JustBeforeATick", {{2999, 10000}}}, PauseCase {"JustAfterATick", {{3001, 700}}},
        PauseCase {"SeveralTimes", {{1500, 400}, {300, 60000}, {999, 1}, {4200, 2000}}},
        PauseCase {"AtThePassChangeOfChannels", {{6000, 2500}, {3000, 2500}}}),
    [](const auto &info) { return std::string(info.param.name); });

// The tick queued in the UI thread's queue is dropped by what stops the timer.
TEST_F(RunTest, QueuedTickFromBeforeAPauseIsDroppedAndItsSecondComesAfterTheResume)
{
    createAndBuild(twoRowExample());
    TickObserver ticks(form());
    form().ButRun->trigger();
    second(2);
    mmtimer::advance(std::chrono::milliseconds(1000)); // queued, not yet run
    form().ButPause->trigger();
    processEvents();
    EXPECT_EQ(form().Session.Second(), 3);
    EXPECT_EQ(form().StatusText(3), u"3"_s);
    EXPECT_EQ(ticks.queuedCalls(), 3); // the dropped call did reach the window

    form().ButRun->trigger();
    second(1);
    EXPECT_EQ(ticks.handled(), (std::vector<int> {1, 2, 3}));
}

TEST_F(RunTest, StartAfterAFinishedRunBeginsAgainFromSecondZero)
{
    createAndBuild(twoRowExample());
    form().ButRun->trigger();
    second(8);
    ASSERT_FALSE(form().Session.Running());
    PortRecorder::clear();

    form().ButRun->trigger();
    EXPECT_EQ(view(), (RunView {1, "0", {On, Off}, 1, "running"}));
    EXPECT_EQ(pressedRunButton(), "run");
    EXPECT_TRUE(PortRecorder::log().empty()) << "Start writes nothing to the port";
}

// What the run plays from is the grid's states, a channel switched by hand included.
TEST_F(RunTest, ChannelSwitchedOnByHandBeforeStartStaysOn)
{
    createAndBuild(twoRowExample());
    form().PageControl1->setCurrentWidget(form().TabSheet1);
    form().ListView1->SetSelected(1);
    form().ButOn->trigger();
    ASSERT_EQ(form().Session.Lamps()[2], csOn);
    form().ButRun->trigger();
    EXPECT_EQ(view(), (RunView {1, "0", {On, On}, 1, "running"}));
}

} // namespace
