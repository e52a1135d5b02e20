// The emergency stop and the pulse against the session alone, on the driven
// timer clock and recording outputs: an emergency-stop input ends a live run
// with the outputs off before anything is said, refuses every command that
// could switch an output on, holds through the input's release and a lost
// input until a reset; a pulse goes off by itself after its seconds, and
// every command that should end it ends it with its output off.
#include "run/core/RunSession.h"

#include "RecordingOutputs.h"
#include "platform/MmTimer.h"
#include "run/core/RunRecords.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <functional>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using Lines = std::vector<std::string>;

class RunSafetyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mmtimer::useManualClock();
        session.SetChannelCount(3);
        session.SetLamp(1, csOff);
        session.SetLamp(2, csOff);
        session.SetLamp(3, csOff);
        session.SetTimetable({{1, 0, 5, 5}, {2, 5, 8, 3}}, true);
        QObject::connect(&session, &TRunSession::RunEnded, &session, [this](const TRunEnd &end) {
            ends.push_back(end);
            // The outputs are off before anyone hears of the end.
            EXPECT_EQ(outputs.calls.back(), "off and wait");
        });
        QObject::connect(&session, &TRunSession::StateChanged, &session,
            [this](const TRunSnapshot &snapshot) { heard.push_back(snapshot.Emergency); });
    }
    void TearDown() override
    {
        EXPECT_TRUE(outputs.faults.empty()) << outputs.faults.front();
        session.Stop();
        mmtimer::useRealClock();
    }
    static void seconds(double count)
    {
        mmtimer::advance(std::chrono::milliseconds(static_cast<int>(count * 1000)));
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    Lines takeCalls() { return std::exchange(outputs.calls, {}); }
    int lamp(int channel) const { return session.Lamps()[static_cast<std::size_t>(channel)]; }

    RecordingOutputs outputs;
    TRunSession session {outputs};
    std::vector<TRunEnd> ends;
    std::vector<TEmergencyStop> heard;
};

const QString Pressed = u"Аварийный стоп: вход «Грибок» нажат."_s;
const QString Lost = u"Аварийный стоп: вход «Грибок» недоступен."_s;
const QString Released = u"Аварийный стоп: вход «Грибок» отпущен, нужен сброс."_s;

TEST_F(RunSafetyTest, PressedMidRunEndsItAndHoldsUntilReleasedAndReset)
{
    session.SetLive(true);
    ASSERT_TRUE(session.Perform(TRunCommand::Start).Allowed());
    seconds(2);
    takeCalls();
    session.SetEmergencyInput(u"Грибок"_s, true);
    // Synchronously, hardware first: the run's writes end, then All off.
    EXPECT_EQ(takeCalls(), (Lines {"end", "off and wait"}));
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].Reason, TRunEndReason::EmergencyStop);
    EXPECT_EQ(ends[0].Message, Pressed);
    EXPECT_EQ(ends[0].SwitchedOff, (std::vector<int> {1}));
    EXPECT_EQ(run::EndRecord(ends[0]).Object().value(u"reason"_s).toString(), u"emergency_stop"_s);
    EXPECT_FALSE(session.Running());
    seconds(3);
    EXPECT_TRUE(takeCalls().empty()) << "no second after the stop";

    const TRunSnapshot held = session.Snapshot();
    EXPECT_TRUE(held.Emergency.Held);
    EXPECT_TRUE(held.Emergency.InputActive);
    EXPECT_EQ(held.Emergency.Input, u"Грибок"_s);
    for (const TRunCommand command :
        {TRunCommand::Start, TRunCommand::On, TRunCommand::Off, TRunCommand::Pulse, TRunCommand::Live}) {
        EXPECT_EQ(held.WhyNot(command).Code, TRunRefusal::EmergencyStop);
        EXPECT_EQ(held.WhyNot(command).Text, Pressed);
    }
    EXPECT_EQ(held.WhyNot(TRunCommand::ResetEmergencyStop).Code, TRunRefusal::EmergencyInputActive);
    EXPECT_TRUE(held.WhyNot(TRunCommand::AllOff).Allowed());
    EXPECT_EQ(session.Perform(TRunCommand::Start).Code, TRunRefusal::EmergencyStop);
    EXPECT_EQ(session.Perform(TRunCommand::ResetEmergencyStop).Code, TRunRefusal::EmergencyInputActive);
    session.Start(); // the runner's own call holds too
    EXPECT_FALSE(session.Running());

    // Released: the stop still holds, and now says a reset is wanted.
    session.SetEmergencyInput(u"Грибок"_s, false);
    EXPECT_EQ(session.Perform(TRunCommand::Start).Text, Released);
    EXPECT_FALSE(session.Running());
    EXPECT_TRUE(session.Perform(TRunCommand::ResetEmergencyStop).Allowed());
    EXPECT_FALSE(session.Emergency().Held);
    EXPECT_EQ(session.WhyNot(TRunCommand::ResetEmergencyStop).Code, TRunRefusal::NoEmergencyStop);
    EXPECT_TRUE(session.Perform(TRunCommand::Start).Allowed());
    EXPECT_TRUE(session.Running());
    ASSERT_GE(heard.size(), 3u);
    EXPECT_FALSE(heard.back().Held) << "the reset is told to every front end";
}

// A broken wire, a module gone: the input that cannot be read is pressed.
TEST_F(RunSafetyTest, AnUnreadableInputCountsAsPressedUntilItReadsReleased)
{
    ASSERT_TRUE(session.Perform(TRunCommand::Start).Allowed());
    session.SetEmergencyInput(u"Грибок"_s, true, true);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].Message, Lost);
    EXPECT_EQ(session.WhyNot(TRunCommand::ResetEmergencyStop).Text,
        Lost + u" Сброс — после того, как вход отпущен и читается."_s);
    // Read again, and pressed: no reset yet.
    session.SetEmergencyInput(u"Грибок"_s, true, false);
    EXPECT_EQ(session.Snapshot().Emergency.Text, Pressed);
    EXPECT_EQ(ends.size(), 1u) << "one ending";
    session.SetEmergencyInput(u"Грибок"_s, false);
    EXPECT_TRUE(session.Perform(TRunCommand::ResetEmergencyStop).Allowed());
}

// Two emergency stops: a reset waits for both, and the text names the one that holds.
TEST_F(RunSafetyTest, EveryEmergencyInputMustBeReleasedBeforeTheReset)
{
    session.SetEmergencyInput(u"Грибок"_s, true);
    session.SetEmergencyInput(u"Дверь"_s, true, true);
    session.SetEmergencyInput(u"Грибок"_s, false);
    EXPECT_EQ(session.Snapshot().Emergency.Text, u"Аварийный стоп: вход «Дверь» недоступен."_s);
    EXPECT_FALSE(session.Perform(TRunCommand::ResetEmergencyStop).Allowed());
    session.SetEmergencyInput(u"Дверь"_s, false);
    EXPECT_EQ(session.Snapshot().Emergency.Text, u"Аварийный стоп: вход «Дверь» отпущен, нужен сброс."_s);
    EXPECT_TRUE(session.Perform(TRunCommand::ResetEmergencyStop).Allowed());
}

// Outside a run: every output off at once, the lamps too.
TEST_F(RunSafetyTest, PressedOutsideARunSwitchesEverythingOff)
{
    ASSERT_TRUE(session.Perform(TRunCommand::On, 2).Allowed());
    takeCalls();
    session.SetEmergencyInput(u"Грибок"_s, true);
    EXPECT_EQ(takeCalls(), (Lines {"all off"}));
    EXPECT_EQ(lamp(2), csOff);
    EXPECT_TRUE(ends.empty()) << "no run to end";
    EXPECT_EQ(session.Perform(TRunCommand::On, 2).Code, TRunRefusal::EmergencyStop);
    EXPECT_EQ(session.PerformPulse(2, 5).Code, TRunRefusal::EmergencyStop);
    EXPECT_TRUE(takeCalls().empty());
}

TEST_F(RunSafetyTest, APulseGoesOffByItselfAfterItsSeconds)
{
    ASSERT_TRUE(session.PerformPulse(2, 3).Allowed());
    EXPECT_EQ(takeCalls(), (Lines {"switch 2 on"}));
    EXPECT_EQ(lamp(2), csOn);
    EXPECT_TRUE(session.WhyNot(TRunCommand::Stop).Allowed()) << "Stop ends a pulse";
    seconds(2.9);
    EXPECT_TRUE(takeCalls().empty());
    EXPECT_EQ(session.Pulses(), (std::vector<std::pair<int, int>> {{2, 1}}));
    seconds(0.1);
    EXPECT_EQ(takeCalls(), (Lines {"switch 2 off"}));
    EXPECT_EQ(lamp(2), csOff);
    EXPECT_TRUE(session.Pulses().empty());
    EXPECT_EQ(mmtimer::liveEvents(), 0) << "the pulse clock stops with the last pulse";
    EXPECT_EQ(mmtimer::outstandingPeriods(), 0);
    seconds(5);
    EXPECT_TRUE(takeCalls().empty());
}

TEST_F(RunSafetyTest, APulseTakesOneSecondToAnHourOutsideARun)
{
    for (const int secondsAsked : {0, -1, 3601}) {
        EXPECT_EQ(session.PerformPulse(1, secondsAsked).Code, TRunRefusal::PulseSeconds);
        EXPECT_EQ(session.WhyNotPulse(1, secondsAsked).Text, u"Включить можно на время от 1 до 3600 с."_s);
    }
    EXPECT_EQ(session.PerformPulse(9, 5).Code, TRunRefusal::NoChannel);
    EXPECT_EQ(session.Perform(TRunCommand::Pulse, 1).Code, TRunRefusal::PulseSeconds);
    EXPECT_TRUE(takeCalls().empty());
    EXPECT_TRUE(session.PerformPulse(1, 3600).Allowed());
    seconds(3599.9);
    EXPECT_EQ(lamp(1), csOn);
    seconds(0.1);
    EXPECT_EQ(lamp(1), csOff);
    ASSERT_TRUE(session.Perform(TRunCommand::Start).Allowed());
    EXPECT_EQ(session.PerformPulse(1, 5).Code, TRunRefusal::SwitchDuringRun);
}

// Each command or ending that cancels a pulse leaves its output off (On:
// on, as asked) and no later tick switches anything.
TEST_F(RunSafetyTest, EveryCommandOnTheChannelAndEveryEndingCancelsAPulse)
{
    struct Case {
        const char *name;
        std::function<void(TRunSession &)> cancel;
        Lines calls;
        int left;
    };
    const std::vector<Case> cases {
        {"All off", [](TRunSession &s) { s.Perform(TRunCommand::AllOff); }, {"all off"}, csOff},
        {"Stop", [](TRunSession &s) { s.Perform(TRunCommand::Stop); }, {"switch 2 off"}, csOff},
        {"Off", [](TRunSession &s) { s.Perform(TRunCommand::Off, 2); }, {"switch 2 off"}, csOff},
        {"On", [](TRunSession &s) { s.Perform(TRunCommand::On, 2); }, {"switch 2 on"}, csOn},
        {"emergency stop", [](TRunSession &s) { s.SetEmergencyInput(u"Грибок"_s, true); }, {"all off"}, csOff},
        {"close", [](TRunSession &s) { s.Interrupt(); }, {"switch 2 off"}, csOff},
        {"Start", [](TRunSession &s) { s.Perform(TRunCommand::Start); }, {"switch 2 off"}, csOff},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(session.PerformPulse(2, 2).Allowed());
        seconds(1);
        takeCalls();
        c.cancel(session);
        EXPECT_EQ(takeCalls(), c.calls);
        EXPECT_EQ(lamp(2), c.left);
        EXPECT_TRUE(session.Pulses().empty());
        session.Stop();
        takeCalls();
        seconds(3);
        EXPECT_TRUE(takeCalls().empty()) << "no tick of the pulse after it was cancelled";
        session.SetEmergencyInput(u"Грибок"_s, false);
        session.ResetEmergencyStop();
        session.Perform(TRunCommand::Off, 2);
        takeCalls();
        EXPECT_EQ(mmtimer::liveEvents(), 0);
    }
    EXPECT_EQ(mmtimer::liveEvents(), 0);
}

// A session that goes while a pulse is on leaves its output off.
TEST(RunSafetyEnd, TheSessionsEndSwitchesAPulseOff)
{
    mmtimer::useManualClock();
    RecordingOutputs outputs;
    {
        TRunSession session(outputs);
        session.SetChannelCount(1);
        session.SetLamp(1, csOff);
        ASSERT_TRUE(session.PerformPulse(1, 10).Allowed());
    }
    EXPECT_EQ(outputs.calls, (Lines {"switch 1 on", "switch 1 off"}));
    EXPECT_EQ(mmtimer::liveEvents(), 0);
    mmtimer::useRealClock();
}

} // namespace
