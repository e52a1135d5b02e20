// The run session against the core alone, on the driven timer clock and a
// recording set of outputs: the seconds it plays and what it says of them,
// Pause, Cycle, the order of every ending (the clock, then the outputs stop
// following, then All off, then the lamps, then the signals), All off during
// a run shown on screen and during a live one, a channel switched by hand,
// the reasons a run ends, and what a front end far away is told.
#include "run/core/RunSession.h"

#include "RecordingOutputs.h"
#include "platform/MmTimer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <chrono>
#include <csignal>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// What the session said, in order.
struct Heard {
    TRunState state = TRunState::Stopped;
    bool live = false;
    std::vector<std::string> events;
    std::vector<TRunEnd> ends;
};

class RunSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mmtimer::useManualClock();
        outputs.session = &session;
        QObject::connect(&session, &TRunSession::SecondPlayed, &session,
            [this](const TRunStep &step, std::int64_t second, const TChannelStates &lamps) {
                std::string event = "second " + std::to_string(second) + ":";
                for (int n : step.SwitchedOn)
                    event += " +" + std::to_string(n);
                for (int n : step.SwitchedOff)
                    event += " -" + std::to_string(n);
                if (step.PassRestarted)
                    event += " restart";
                event += " lamps " + RecordingOutputs::text(OutputImageOfLamps(lamps, MaxChannelNumber));
                heard.events.push_back(event);
            });
        QObject::connect(&session, &TRunSession::StateChanged, &session, [this](const TRunSnapshot &snapshot) {
            // The settings are heard too, but the runs' order is what these tests follow.
            if (snapshot.State == heard.state && snapshot.Live == heard.live)
                return;
            heard.state = snapshot.State;
            heard.live = snapshot.Live;
            static const char *names[] = {"stopped", "running", "paused"};
            heard.events.push_back(
                std::string("state ") + names[static_cast<int>(snapshot.State)] + (snapshot.Live ? " live" : ""));
        });
        QObject::connect(&session, &TRunSession::RunEnded, &session, [this](const TRunEnd &end) {
            heard.events.emplace_back("ended");
            heard.ends.push_back(end);
            // Every output is off before a front end hears of the end.
            EXPECT_FALSE(outputs.calls.empty());
            if (!outputs.calls.empty()) {
                EXPECT_EQ(outputs.calls.back(), "off and wait");
            }
            EXPECT_FALSE(session.Running());
            EXPECT_EQ(mmtimer::liveEvents(), 0);
        });
    }
    void TearDown() override
    {
        processEvents();
        EXPECT_TRUE(outputs.faults.empty()) << outputs.faults.front();
        session.Stop();
        mmtimer::useRealClock();
        EXPECT_EQ(mmtimer::liveEvents(), 0);
        EXPECT_EQ(mmtimer::outstandingPeriods(), 0);
    }

    static void processEvents()
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    static void second(int count = 1)
    {
        for (int i = 0; i < count; ++i) {
            mmtimer::advance(std::chrono::milliseconds(TRunSession::RunPeriodMilliseconds));
            processEvents();
        }
    }

    // Channel 1: 0..5, channel 2 after channel 1: 5..8; channel 3 inactive.
    static std::vector<TResultRow> twoRows() { return {{1, 0, 5, 5}, {2, 5, 8, 3}}; }
    static TChannelStates lampsOf(int channels, std::vector<int> inactive = {})
    {
        TChannelStates lamps {};
        for (int n = 1; n <= channels; ++n)
            lamps[static_cast<std::size_t>(n)] = csOff;
        for (int n : inactive)
            lamps[static_cast<std::size_t>(n)] = csInactive;
        return lamps;
    }
    void start(bool live, bool cycle = false)
    {
        session.SetLive(live);
        session.SetCycle(cycle);
        session.Start(twoRows(), lampsOf(3, {3}), 3);
    }
    std::vector<std::string> takeEvents() { return std::exchange(heard.events, {}); }
    std::vector<std::string> takeCalls() { return std::exchange(outputs.calls, {}); }

    RecordingOutputs outputs;
    TRunSession session {outputs};
    Heard heard;
};

using Lines = std::vector<std::string>;

// The seconds of a whole pass, shown on screen only and live: what each
// second switched, the lamps it left, and what reached the outputs.
TEST_F(RunSessionTest, ASecondAtATimeToTheEndOfThePass)
{
    for (const bool live : {false, true}) {
        SCOPED_TRACE(live ? "live" : "screen only");
        start(live);
        EXPECT_EQ(takeEvents(), (Lines {live ? "state running live" : "state running", "second 0: +1 lamps 1"}));
        EXPECT_EQ(takeCalls(), (live ? Lines {"begin 1"} : Lines {}));
        EXPECT_EQ(session.Second(), 1);
        second(4);
        EXPECT_EQ(
            takeEvents(), (Lines {"second 1: lamps 1", "second 2: lamps 1", "second 3: lamps 1", "second 4: lamps 1"}));
        EXPECT_EQ(takeCalls(), (live ? Lines(4, "follow 1") : Lines {}));
        second();
        EXPECT_EQ(takeEvents(), (Lines {"second 5: +2 -1 lamps 2"}));
        EXPECT_EQ(takeCalls(), live ? Lines {"follow 2"} : Lines {});
        second(3);
        // The last channel finishes: the outputs go off before anything is said.
        EXPECT_EQ(takeEvents(),
            (Lines {"second 6: lamps 2", "second 7: lamps 2", "second 8: -2 lamps ", "state stopped", "ended"}));
        EXPECT_EQ(takeCalls(), (live ? Lines {"follow 2", "follow 2", "end", "off and wait"} : Lines {"off and wait"}));
        ASSERT_EQ(heard.ends.size(), 1u);
        EXPECT_EQ(heard.ends.back().Reason, TRunEndReason::PassEnded);
        EXPECT_TRUE(heard.ends.back().SwitchedOff.empty());
        EXPECT_EQ(session.Second(), 9);
        EXPECT_EQ(session.Lamps()[0], 3);
        second(3);
        EXPECT_TRUE(takeEvents().empty()) << "nothing after the end";
        EXPECT_TRUE(takeCalls().empty());
        heard.ends.clear();
    }
}

TEST_F(RunSessionTest, CycleStartsThePassAgainAndIsReadAtEachSecond)
{
    start(true);
    second(6);
    session.SetCycle(true);
    takeEvents();
    second(2);
    EXPECT_EQ(takeEvents(), (Lines {"second 7: lamps 2", "second 8: -2 restart lamps "}));
    EXPECT_EQ(session.Second(), 0);
    second();
    EXPECT_EQ(takeEvents(), (Lines {"second 0: +1 lamps 1"}));
    EXPECT_TRUE(session.Running());
}

// A pause holds the clock and the outputs; no second is lost or played twice.
TEST_F(RunSessionTest, PauseHoldsTheSecondAndTheOutputs)
{
    start(true);
    second(2);
    takeEvents();
    takeCalls();
    session.Pause();
    EXPECT_EQ(takeEvents(), (Lines {"state paused live"}));
    EXPECT_EQ(mmtimer::liveEvents(), 0);
    EXPECT_EQ(mmtimer::outstandingPeriods(), 0);
    second(5);
    EXPECT_TRUE(takeEvents().empty());
    EXPECT_TRUE(takeCalls().empty());
    EXPECT_EQ(session.Second(), 3);
    session.Resume();
    second();
    EXPECT_EQ(takeEvents(), (Lines {"state running live", "second 3: lamps 1"}));
    EXPECT_EQ(takeCalls(), (Lines {"follow 1"}));
}

struct EndingCase {
    const char *name;
    bool live;
    bool paused;
    void (*end)(TRunSession &, RecordingOutputs &);
    TRunEndReason reason;
    int signalNumber;
    const char *message;
};

void PrintTo(const EndingCase &c, std::ostream *os)
{
    *os << c.name;
}

class RunSessionEndings : public RunSessionTest, public ::testing::WithParamInterface<EndingCase> { };

// Every ending: the outputs stop following, all go off, then the lamps that
// were on go off and are named, then the state and the end are said.
TEST_P(RunSessionEndings, SwitchOffFirstThenTheLampsThenTheSignals)
{
    const EndingCase &c = GetParam();
    start(c.live);
    second(6); // channel 2 on
    if (c.paused)
        session.Pause();
    takeEvents();
    takeCalls();
    c.end(session, outputs);
    EXPECT_EQ(takeCalls(), (c.live ? Lines {"end", "off and wait"} : Lines {"off and wait"}));
    EXPECT_EQ(takeEvents(), (Lines {"state stopped", "ended"}));
    ASSERT_EQ(outputs.atSwitchOff.size(), 1u);
    EXPECT_EQ(outputs.atSwitchOff.front().liveEvents, 0) << "the clock stops first";
    EXPECT_EQ(outputs.atSwitchOff.front().lamps[2], csOn) << "the lamps go out after the outputs";
    ASSERT_EQ(heard.ends.size(), 1u);
    const TRunEnd &end = heard.ends.front();
    EXPECT_EQ(end.Reason, c.reason);
    EXPECT_EQ(end.SignalNumber, c.signalNumber);
    EXPECT_EQ(end.Message, QString::fromUtf8(c.message));
    EXPECT_EQ(end.SwitchedOff, (std::vector<int> {2}));
    EXPECT_EQ(session.Lamps()[2], csOff);
    EXPECT_EQ(session.Lamps()[3], csInactive);
    EXPECT_EQ(session.Lamps()[0], 2) << "the finished counter stays: channel 1 finished";
    EXPECT_FALSE(session.Live());
    second(3);
    EXPECT_TRUE(takeCalls().empty());
    EXPECT_TRUE(takeEvents().empty());
}

INSTANTIATE_TEST_SUITE_P(Endings, RunSessionEndings,
    ::testing::Values(EndingCase {"Stop", false, false, [](TRunSession &s, RecordingOutputs &) { s.Stop(); },
                          TRunEndReason::Stopped, 0, ""},
        EndingCase {"StopLive", true, false, [](TRunSession &s, RecordingOutputs &) { s.Stop(); },
            TRunEndReason::Stopped, 0, ""},
        EndingCase {"StopWhilePaused", true, true, [](TRunSession &s, RecordingOutputs &) { s.Stop(); },
            TRunEndReason::Stopped, 0, ""},
        EndingCase {"StopFromAfar", true, false,
            [](TRunSession &s, RecordingOutputs &) {
                const TRunSession::TRemoteCommandScope remotely(s);
                s.Stop();
            },
            TRunEndReason::RemoteStopped, 0, ""},
        EndingCase {"Signal", true, false, [](TRunSession &s, RecordingOutputs &) { s.StopBySignal(SIGTERM); },
            TRunEndReason::Signal, SIGTERM, ""},
        EndingCase {"SignalNotLive", false, false, [](TRunSession &s, RecordingOutputs &) { s.StopBySignal(SIGQUIT); },
            TRunEndReason::Signal, SIGQUIT, ""},
        EndingCase {"AllOffLive", true, false, [](TRunSession &s, RecordingOutputs &) { s.AllOff(); },
            TRunEndReason::AllOff, 0, ""},
        EndingCase {"AllOffLiveWhilePaused", true, true, [](TRunSession &s, RecordingOutputs &) { s.AllOff(); },
            TRunEndReason::AllOff, 0, ""},
        EndingCase {"OutputsFailed", true, false,
            [](TRunSession &, RecordingOutputs &o) { o.Fail(u"Модуль 2 не отвечает"_s); }, TRunEndReason::OutputsFailed,
            0, "Модуль 2 не отвечает"}),
    [](const auto &info) { return std::string(info.param.name); });

// A run shown on screen only: All off puts out the lamps and the outputs,
// is not counted, and the run goes on; its next seconds switch as they come.
TEST_F(RunSessionTest, AllOffDuringARunShownOnScreenOnlyLetsTheRunGoOn)
{
    start(false);
    second(2);
    takeEvents();
    session.AllOff();
    EXPECT_EQ(takeCalls(), (Lines {"all off"}));
    EXPECT_EQ(session.Lamps()[1], csOff);
    EXPECT_EQ(session.Lamps()[0], 1);
    EXPECT_TRUE(session.Running());
    second(4);
    // Channel 2 starts at its second all the same; channel 1 is never counted.
    EXPECT_EQ(
        takeEvents(), (Lines {"second 3: lamps ", "second 4: lamps ", "second 5: +2 lamps 2", "second 6: lamps 2"}));
    EXPECT_TRUE(takeCalls().empty());
}

// A failure of outputs that no live run drives ends nothing.
TEST_F(RunSessionTest, AFailureOutsideALiveRunEndsNothing)
{
    start(false);
    outputs.Fail(u"Модуль 1 не отвечает"_s);
    EXPECT_TRUE(session.Running());
    EXPECT_TRUE(heard.ends.empty());
}

// A second that a front end cannot show (memory, a line that cannot be
// written) ends the run as Stop does, and says why.
TEST_F(RunSessionTest, AFrontEndThatThrowsEndsTheRunAsStopDoes)
{
    start(true);
    takeCalls();
    QObject::connect(&session, &TRunSession::SecondPlayed, &session,
        [](const TRunStep &, std::int64_t, const TChannelStates &) { throw std::runtime_error("нет памяти"); });
    second();
    EXPECT_EQ(takeCalls(), (Lines {"follow 1", "end", "off and wait"}));
    ASSERT_EQ(heard.ends.size(), 1u);
    EXPECT_EQ(heard.ends.front().Reason, TRunEndReason::Failed);
    EXPECT_EQ(heard.ends.front().Message, u"нет памяти"_s);
    EXPECT_EQ(heard.ends.front().SwitchedOff, (std::vector<int> {1}));
}

// On and Off by hand outside a run reach the outputs and the lamp; during a
// run they are refused, with the reason a far front end is given.
TEST_F(RunSessionTest, AChannelSwitchedByHandOnlyOutsideARun)
{
    start(false);
    session.Stop();
    takeCalls();
    EXPECT_EQ(session.WhyNot(TRunCommand::On, 1).Text, QString());
    session.SwitchChannel(1, true);
    EXPECT_EQ(takeCalls(), (Lines {"switch 1 on"}));
    EXPECT_EQ(session.Lamps()[1], csOn);
    EXPECT_EQ(session.WhyNot(TRunCommand::On, 3).Text, u"Канал 3 неактивен."_s);
    EXPECT_EQ(session.WhyNot(TRunCommand::Off, 4).Text, u"Нет канала 4."_s);

    session.SetLive(true);
    session.Start(twoRows(), lampsOf(3, {3}), 3);
    takeCalls();
    EXPECT_FALSE(session.WhyNot(TRunCommand::On, 2).Allowed());
    session.SwitchChannel(2, true);
    EXPECT_TRUE(takeCalls().empty());
    EXPECT_EQ(session.Lamps()[2], csOff);
}

// The close of a window that is then cancelled: the outputs are off while
// the question stands, and the run takes them up again.
TEST_F(RunSessionTest, AnInterruptionSwitchesALiveRunOffAndContinueTakesItUp)
{
    start(true);
    second(2);
    takeCalls();
    takeEvents();
    const TRunInterruption interrupted = session.Interrupt();
    EXPECT_EQ(takeCalls(), (Lines {"end", "off and wait"}));
    EXPECT_FALSE(session.Live());
    EXPECT_TRUE(session.Running());
    EXPECT_EQ(mmtimer::liveEvents(), 0);
    second(2);
    EXPECT_TRUE(takeEvents().empty());
    session.Continue(interrupted);
    EXPECT_EQ(takeCalls(), (Lines {"begin 1"}));
    second();
    EXPECT_EQ(takeEvents(), (Lines {"second 3: lamps 1"}));
    EXPECT_TRUE(session.Live());
}

} // namespace
