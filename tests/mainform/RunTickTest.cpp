// The run clock and its tick over the driven clock: what each second shows,
// how a pass ends or starts again, and that no second is lost or doubled.
#include "mainform/RunFixture.h"

#include "platform/widgets/MessageBox.h"

using namespace Qt::StringLiterals;

namespace {

// After `at` seconds of the driven clock since Start.
struct Step {
    int at;
    RunView expected;
};

struct ExampleCase {
    const char *name;
    bool cycle;
    std::vector<Step> steps;
};

void PrintTo(const ExampleCase &c, std::ostream *os)
{
    *os << c.name;
}

constexpr int Off = csOff;
constexpr int On = csOn;

class TwoRowExample : public RunTest, public ::testing::WithParamInterface<ExampleCase> { };

TEST_P(TwoRowExample, EverySecondShowsWhatTheTimetableSays)
{
    const ExampleCase &c = GetParam();
    createAndBuild(twoRowExample());
    if (c.cycle)
        form().ButCycle->trigger();
    form().ButRun->trigger();
    int now = 0;
    for (const Step &step : c.steps) {
        second(step.at - now);
        now = step.at;
        EXPECT_EQ(view(), step.expected) << "after " << step.at << " s";
    }
}

INSTANTIATE_TEST_SUITE_P(Run, TwoRowExample,
    ::testing::Values(ExampleCase {"WithoutCycle", false,
                          {{0, {1, "0", {On, Off}, 1, "running"}}, {1, {2, "2", {On, Off}, 1, "running"}},
                              {4, {5, "5", {On, Off}, 1, "running"}}, {5, {6, "6", {Off, On}, 2, "running"}},
                              {7, {8, "8", {Off, On}, 2, "running"}},
                              // The last channel finishes: Stop, then the clock moves on once more.
                              {8, {9, "9", {Off, Off}, 3, "editing"}}, {12, {9, "9", {Off, Off}, 3, "editing"}}}},
        ExampleCase {"WithCycle", true,
            {{0, {1, "0", {On, Off}, 1, "running"}}, {5, {6, "6", {Off, On}, 2, "running"}},
                // The pass ends: the clock restarts at -1 and the tick's own step makes it 0.
                {8, {0, "0", {Off, Off}, 1, "running"}},
                // A second later second 0 is handled again.
                {9, {1, "1", {On, Off}, 1, "running"}}, {13, {5, "5", {On, Off}, 1, "running"}},
                {14, {6, "6", {Off, On}, 2, "running"}},
                // The later pass lasts one second longer: 9 s, not 8.
                {16, {8, "8", {Off, On}, 2, "running"}}, {17, {0, "0", {Off, Off}, 1, "running"}},
                {18, {1, "1", {On, Off}, 1, "running"}}}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(RunTest, TheEndOfARunLeavesTheWindowAsStopDoesWithStopDown)
{
    createAndBuild(twoRowExample());
    form().ButRun->trigger();
    second(7);
    PortRecorder::clear();
    second(1);
    TMainForm &f = form();

    EXPECT_FALSE(f.Running);
    EXPECT_FALSE(f.Paused);
    EXPECT_EQ(f.RunClock.TimerId(), 0u);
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
    EXPECT_EQ(f.Port.PortImage, (std::array<std::uint8_t, 13> {}));
    // The groups are back.
    EXPECT_TRUE(usable(f.ButNew));
    EXPECT_TRUE(usable(f.ButBuild));
    EXPECT_TRUE(usable(f.ItemBuild));
    EXPECT_TRUE(usable(f.ButAllOff));
    EXPECT_TRUE(f.ListView1->isEnabled());

    // Nothing more happens.
    second(3);
    EXPECT_EQ(f.RunSecond, 9);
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
        ASSERT_EQ(form().RunSecond, s + 1);
        ASSERT_EQ(form().StatusText(3), QString::number(s + 1));
    }
    EXPECT_TRUE(form().Running);
    EXPECT_EQ(form().ChannelStates[0], 1);
    // A run never writes to the port by itself.
    EXPECT_TRUE(PortRecorder::log().empty());
    form().ButStop->trigger();
    EXPECT_FALSE(form().Running);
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
    // Channel 1 is not on at its finish second and is never counted;
    // channel 2 goes on at its start and is counted at its finish, but the
    // counter stays below rows + 1, so the pass never ends.
    second(3);
    EXPECT_EQ(view(), (RunView {6, "6", {Off, On}, 1, "running"}));
    second(3);
    EXPECT_EQ(view(), (RunView {9, "9", {Off, Off}, 2, "running"}));
    second(20);
    EXPECT_EQ(view(), (RunView {29, "29", {Off, Off}, 2, "running"}));
    EXPECT_TRUE(usable(form().ButStop));
    form().ButStop->trigger();
    EXPECT_EQ(view(), (RunView {29, "29", {Off, Off}, 2, "editing"}));
}

struct CycleToggleCase {
    const char *name;
    bool cycleAtStart;
    int toggleAt; // seconds after Start
    std::vector<Step> steps;
};

void PrintTo(const CycleToggleCase &c, std::ostream *os)
{
    *os << c.name;
}

class CycleDuringAPass : public RunTest, public ::testing::WithParamInterface<CycleToggleCase> { };

TEST_P(CycleDuringAPass, IsReadWhenThePassEnds)
{
    const CycleToggleCase &c = GetParam();
    createAndBuild(twoRowExample());
    if (c.cycleAtStart)
        form().ButCycle->trigger();
    form().ButRun->trigger();
    second(c.toggleAt);
    form().ItemCycle->trigger();
    ASSERT_EQ(form().ButCycle->isChecked(), !c.cycleAtStart);
    int now = c.toggleAt;
    for (const Step &step : c.steps) {
        second(step.at - now);
        now = step.at;
        EXPECT_EQ(view(), step.expected) << "after " << step.at << " s";
    }
}

INSTANTIATE_TEST_SUITE_P(Run, CycleDuringAPass,
    ::testing::Values(CycleToggleCase {"OnDuringTheLastPassRestartsIt", false, 6,
                          {{8, {0, "0", {Off, Off}, 1, "running"}}, {9, {1, "1", {On, Off}, 1, "running"}}}},
        // Switched off during the second pass: that pass ends the run at its end (9 s later).
        CycleToggleCase {"OffDuringAPassEndsTheRunAtItsEnd", true, 10,
            {{16, {8, "8", {Off, On}, 2, "running"}}, {17, {9, "9", {Off, Off}, 3, "editing"}},
                {20, {9, "9", {Off, Off}, 3, "editing"}}}}),
    [](const auto &info) { return std::string(info.param.name); });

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
    const auto referenceStates = form().ChannelStates;
    form().ButStop->trigger();
    ASSERT_EQ(reference.size(), 20u);

    // The same run with pauses; Start after a Stop begins again from second 0.
    for (std::size_t n = 1; n <= rows.size(); ++n)
        form().ChannelStates[n] = csOff;
    TickObserver ticks(form());
    form().ButRun->trigger();
    for (auto [runFor, pauseFor] : GetParam().pauses) {
        advanceMs(runFor);
        form().ButPause->trigger();
        ASSERT_TRUE(form().Paused);
        advanceMs(pauseFor);
        form().ButRun->trigger();
        ASSERT_FALSE(form().Paused);
    }
    while (ticks.handled().size() < reference.size())
        advanceMs(100);
    EXPECT_EQ(ticks.handled(), reference);
    EXPECT_EQ(form().ChannelStates, referenceStates);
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
    EXPECT_EQ(form().RunSecond, 3);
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
    ASSERT_FALSE(form().Running);
    PortRecorder::clear();

    form().ButRun->trigger();
    EXPECT_EQ(view(), (RunView {1, "0", {On, Off}, 1, "running"}));
    EXPECT_EQ(pressedRunButton(), "run");
    EXPECT_TRUE(PortRecorder::log().empty());
    second(5);
    EXPECT_EQ(view(), (RunView {6, "6", {Off, On}, 2, "running"}));
    second(3);
    EXPECT_EQ(view(), (RunView {9, "9", {Off, Off}, 3, "editing"}));
}

TEST_F(RunTest, ChannelSwitchedOnByHandBeforeStartIsCountedOnceAtItsFinish)
{
    createAndBuild(twoRowExample());
    form().PageControl1->setCurrentWidget(form().TabSheet1);
    form().ListView1->SetSelected(1);
    form().ButOn->trigger();
    ASSERT_EQ(form().ChannelStates[2], csOn);
    form().ButRun->trigger();
    EXPECT_EQ(view(), (RunView {1, "0", {On, On}, 1, "running"}));
    second(5);
    EXPECT_EQ(view(), (RunView {6, "6", {Off, On}, 2, "running"}));
    second(3);
    EXPECT_EQ(view(), (RunView {9, "9", {Off, Off}, 3, "editing"}));
}

// Durations of 0 reach the run only from a project file edited by hand.
struct HandEditedCase {
    const char *name;
    std::vector<RunTest::Row> rows;
    std::vector<Step> steps;
};

void PrintTo(const HandEditedCase &c, std::ostream *os)
{
    *os << c.name;
}

class HandEditedTimes : public RunTest, public ::testing::WithParamInterface<HandEditedCase> { };

TEST_P(HandEditedTimes, FinishIsSeenAtOrAfterItsSecond)
{
    const HandEditedCase &c = GetParam();
    createAndBuild(c.rows);
    form().ButRun->trigger();
    int now = 0;
    for (const Step &step : c.steps) {
        second(step.at - now);
        now = step.at;
        EXPECT_EQ(view(), step.expected) << "after " << step.at << " s";
    }
}

INSTANTIATE_TEST_SUITE_P(Run, HandEditedTimes,
    ::testing::Values(
        // Channel 2 starts and finishes in second 3: on and off in one tick, and counted.
        HandEditedCase {"StartAndFinishInOneSecond", {{3, 0, 0, 1}, {0, 1, 0, 1}},
            {{0, {1, "0", {On, Off}, 1, "running"}}, {2, {3, "3", {On, Off}, 1, "running"}},
                {3, {4, "4", {Off, Off}, 3, "editing"}}}},
        // Channel 1 finishes in second 0, which Start handles without a finish
        // test: the first tick finds its finish behind it and counts it.
        HandEditedCase {"FinishAlreadyPassed", {{0, 0, 0, 1}, {3, 0, 0, 1}},
            {{0, {1, "0", {On, On}, 1, "running"}}, {1, {2, "2", {Off, On}, 2, "running"}},
                {3, {4, "4", {Off, Off}, 3, "editing"}}}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(RunTest, StartTouchesOnlyTheChannelsThatStartAtZeroAndWritesNothing)
{
    // Channel 3 is inactive, channel 2 starts later.
    createAndBuild({{5, 0, 0, 1}, {3, 1, 0, 1}, {2, 0, 0, 0}, {4, 0, 0, 1}});
    PortRecorder::clear();
    form().ButRun->trigger();
    EXPECT_EQ(view(4), (RunView {1, "0", {On, Off, csInactive, On}, 1, "running"}));
    EXPECT_TRUE(PortRecorder::log().empty());
}

} // namespace
