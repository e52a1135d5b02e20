// The session's command table against the session alone: in every state,
// which command may be given and, when not, the reason's code and words;
// a refused command changes nothing, a live Start hears every device first,
// and every change of the settings is told with the whole state.
#include "run/core/RunSession.h"

#include "platform/MmTimer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

class QuietOutputs final : public TChannelOutputs {
public:
    QString fault; // what Reach says
    QString noBoard; // what NoBoardMessage says
    int begun = 0;
    TOutputsDescription Description() const override { return {u"test"_s, {}, {}, true}; }
    QString Reach() override { return fault; }
    QString NoBoardMessage() override { return noBoard; }
    void SwitchChannel(int, bool) override { }
    void AllOff() override { }
    void BeginFollowing(const TOutputImage &) override { ++begun; }
    void Follow(const TOutputImage &) override { }
    void EndFollowing() override { }
    bool SwitchOffAndWait(std::chrono::milliseconds) override { return true; }
};

enum class Stage { NoTimetable, Built, Running, Paused };

struct CommandCase {
    const char *name;
    Stage stage;
    TRunCommand command;
    int channel;
    TRunRefusal code;
    const char16_t *text;
};

class RunCommandsTest : public ::testing::TestWithParam<CommandCase> {
protected:
    void SetUp() override { mmtimer::useManualClock(); }
    void TearDown() override
    {
        session.Stop();
        mmtimer::useRealClock();
    }
    // Three channels, channel 3 inactive; a timetable of two rows once built.
    void reach(Stage stage)
    {
        session.SetChannelCount(3);
        session.SetLamp(1, csOff);
        session.SetLamp(2, csOff);
        session.SetLamp(3, csInactive);
        if (stage == Stage::NoTimetable)
            return;
        session.SetTimetable({{1, 0, 5, 5}, {2, 5, 8, 3}}, true);
        if (stage == Stage::Built)
            return;
        ASSERT_TRUE(session.Perform(TRunCommand::Start).Allowed());
        if (stage == Stage::Paused) {
            ASSERT_TRUE(session.Perform(TRunCommand::Pause).Allowed());
        }
    }

    QuietOutputs outputs;
    TRunSession session {outputs};
};

TEST_P(RunCommandsTest, EachStateAllowsWhatTheWindowAllows)
{
    const CommandCase &c = GetParam();
    reach(c.stage);
    const TWhyNot why = session.WhyNot(c.command, c.channel);
    EXPECT_EQ(why.Code, c.code);
    EXPECT_EQ(why.Text, QString::fromUtf16(c.text));
    EXPECT_EQ(why.Allowed(), c.code == TRunRefusal::None);
    // The snapshot tells the same of every command (On and Off: of any channel).
    if (c.channel == 0) {
        EXPECT_EQ(session.Snapshot().WhyNot(c.command).Code, c.code);
    }
    // A refused command changes nothing.
    if (!why.Allowed()) {
        const TRunSnapshot before = session.Snapshot();
        EXPECT_EQ(session.Perform(c.command, c.channel).Code, c.code);
        const TRunSnapshot after = session.Snapshot();
        EXPECT_EQ(after.State, before.State);
        EXPECT_EQ(after.Lamps, before.Lamps);
        EXPECT_EQ(after.Cycle, before.Cycle);
        EXPECT_EQ(after.LiveSetting, before.LiveSetting);
    }
}

using enum TRunCommand;
using enum TRunRefusal;
constexpr auto running = u"Прогон уже идёт.";
constexpr auto notRunning = u"Прогон не идёт.";
constexpr auto duringRun = u"Во время прогона каналы вручную не переключаются.";
constexpr auto liveBefore = u"Прогон на плате задаётся до старта.";

INSTANTIATE_TEST_SUITE_P(Table, RunCommandsTest,
    ::testing::Values(
        // Open, New: nothing built, nothing to start; the rest as when stopped.
        CommandCase {"NothingBuiltStart", Stage::NoTimetable, Start, 0, NoTimetable,
            u"Расписание не построено: сначала «Построить»."},
        CommandCase {"NothingBuiltPause", Stage::NoTimetable, Pause, 0, NotRunning, notRunning},
        CommandCase {"NothingBuiltOn", Stage::NoTimetable, On, 1, None, u""},
        CommandCase {"NothingBuiltAllOff", Stage::NoTimetable, AllOff, 0, None, u""},
        // Built and stopped.
        CommandCase {"StoppedStart", Stage::Built, Start, 0, None, u""},
        CommandCase {"StoppedPause", Stage::Built, Pause, 0, NotRunning, notRunning},
        CommandCase {"StoppedResume", Stage::Built, Resume, 0, NotPaused, u"Прогон не на паузе."},
        CommandCase {"StoppedStop", Stage::Built, Stop, 0, NotRunning, notRunning},
        CommandCase {"StoppedAllOff", Stage::Built, AllOff, 0, None, u""},
        CommandCase {"StoppedAnyChannel", Stage::Built, On, 0, None, u""},
        CommandCase {"StoppedOn", Stage::Built, On, 2, None, u""},
        CommandCase {"StoppedOff", Stage::Built, Off, 1, None, u""},
        CommandCase {"StoppedInactive", Stage::Built, On, 3, InactiveChannel, u"Канал 3 неактивен."},
        CommandCase {"StoppedNoChannel", Stage::Built, Off, 4, NoChannel, u"Нет канала 4."},
        CommandCase {"StoppedCycle", Stage::Built, Cycle, 1, None, u""},
        CommandCase {"StoppedLive", Stage::Built, Live, 1, None, u""},
        // Running.
        CommandCase {"RunningStart", Stage::Running, Start, 0, AlreadyRunning, running},
        CommandCase {"RunningPause", Stage::Running, Pause, 0, None, u""},
        CommandCase {"RunningResume", Stage::Running, Resume, 0, NotPaused, u"Прогон не на паузе."},
        CommandCase {"RunningStop", Stage::Running, Stop, 0, None, u""},
        CommandCase {"RunningAllOff", Stage::Running, AllOff, 0, None, u""},
        CommandCase {"RunningAnyChannel", Stage::Running, On, 0, SwitchDuringRun, duringRun},
        CommandCase {"RunningOff", Stage::Running, Off, 1, SwitchDuringRun, duringRun},
        CommandCase {"RunningCycle", Stage::Running, Cycle, 1, None, u""},
        CommandCase {"RunningLive", Stage::Running, Live, 1, LiveDuringRun, liveBefore},
        // Paused.
        CommandCase {"PausedStart", Stage::Paused, Start, 0, PausedNotStarted,
            u"Прогон на паузе: его можно продолжить или остановить."},
        CommandCase {"PausedPause", Stage::Paused, Pause, 0, AlreadyPaused, u"Прогон уже на паузе."},
        CommandCase {"PausedResume", Stage::Paused, Resume, 0, None, u""},
        CommandCase {"PausedStop", Stage::Paused, Stop, 0, None, u""},
        CommandCase {"PausedOn", Stage::Paused, On, 2, SwitchDuringRun, duringRun},
        CommandCase {"PausedLive", Stage::Paused, Live, 0, LiveDuringRun, liveBefore}),
    [](const auto &info) { return std::string(info.param.name); });

class RunCommandsFlow : public RunCommandsTest { };

// A Build that found nothing leaves a timetable all the same: Start plays
// it, and the run counts for ever, as the window's Start does.
TEST_F(RunCommandsFlow, AnEmptyBuiltTimetableStarts)
{
    session.SetChannelCount(2);
    session.SetTimetable({}, true);
    EXPECT_TRUE(session.Perform(TRunCommand::Start).Allowed());
    EXPECT_EQ(session.State(), TRunState::Running);
}

// A live Start asks every device first; one that does not answer starts nothing.
TEST_F(RunCommandsFlow, ALiveStartThatReachesNoDeviceStartsNothing)
{
    reach(Stage::Built);
    session.Perform(TRunCommand::Live, 1);
    outputs.fault = u"Модуль 192.0.2.1:502 не отвечает"_s;
    const TWhyNot why = session.Perform(TRunCommand::Start);
    EXPECT_EQ(why.Code, TRunRefusal::NotReached);
    EXPECT_EQ(why.Text, u"Модуль 192.0.2.1:502 не отвечает. Прогон на плате не начат."_s);
    EXPECT_EQ(session.State(), TRunState::Stopped);
    EXPECT_EQ(outputs.begun, 0);
    outputs.fault.clear();
    EXPECT_TRUE(session.Perform(TRunCommand::Start).Allowed());
    EXPECT_TRUE(session.Live());
}

// The runner's live run is for the relays: on a stand-in it does not start,
// after every device answered; the window's plays on it all the same.
TEST_F(RunCommandsFlow, ALiveStartThatNeedsTheBoardRefusesAStandIn)
{
    reach(Stage::Built);
    session.Perform(TRunCommand::Live, 1);
    outputs.noBoard = u"Плата недоступна: имитация."_s;
    session.SetLiveNeedsBoard(true);
    outputs.fault = u"Модуль 192.0.2.1:502 не отвечает"_s;
    EXPECT_EQ(session.Perform(TRunCommand::Start).Code, TRunRefusal::NotReached);
    outputs.fault.clear();
    const TWhyNot why = session.Perform(TRunCommand::Start);
    EXPECT_EQ(why.Code, TRunRefusal::NoBoard);
    EXPECT_EQ(why.Text, outputs.noBoard);
    EXPECT_EQ(outputs.begun, 0);
    session.SetLiveNeedsBoard(false);
    EXPECT_TRUE(session.Perform(TRunCommand::Start).Allowed());
    EXPECT_EQ(outputs.begun, 1);
}

// A front end that switches off on a signal hears of a live run before its
// first write, whoever gave Start; a refused live Start and a run that is
// not live say nothing.
TEST_F(RunCommandsFlow, ALiveRunIsToldBeforeItsFirstWrite)
{
    reach(Stage::Built);
    std::vector<int> begunWhenTold;
    QObject::connect(
        &session, &TRunSession::LiveRunStarting, &session, [&] { begunWhenTold.push_back(outputs.begun); });
    ASSERT_TRUE(session.Perform(TRunCommand::Start).Allowed());
    session.Perform(TRunCommand::Stop);
    EXPECT_TRUE(begunWhenTold.empty());
    session.Perform(TRunCommand::Live, 1);
    outputs.fault = u"Модуль 192.0.2.1:502 не отвечает"_s;
    session.Perform(TRunCommand::Start);
    EXPECT_TRUE(begunWhenTold.empty());
    outputs.fault.clear();
    ASSERT_TRUE(session.Perform(TRunCommand::Start).Allowed());
    EXPECT_EQ(begunWhenTold, std::vector<int> {0});
    EXPECT_EQ(outputs.begun, 1);
}

// Cycle and the live setting are told as every other change is, with the
// whole state; the same value again tells nothing.
TEST_F(RunCommandsFlow, EverySettingIsToldWithTheWholeState)
{
    reach(Stage::Built);
    std::vector<TRunSnapshot> told;
    QObject::connect(&session, &TRunSession::StateChanged, &session, [&](const TRunSnapshot &s) { told.push_back(s); });
    session.Perform(TRunCommand::Cycle, 1);
    session.Perform(TRunCommand::Cycle, 1);
    session.Perform(TRunCommand::Live, 1);
    ASSERT_EQ(told.size(), 2u);
    EXPECT_TRUE(told[0].Cycle);
    EXPECT_FALSE(told[0].LiveSetting);
    EXPECT_TRUE(told[1].LiveSetting);
    EXPECT_TRUE(told[1].WhyNot(TRunCommand::Start).Allowed());
    EXPECT_EQ(told[1].WhyNot(TRunCommand::Stop).Code, TRunRefusal::NotRunning);
    // Open: nothing to start, and the page hears that Start is gone.
    int projects = 0;
    QObject::connect(&session, &TRunSession::ProjectChanged, &session, [&] { ++projects; });
    session.SetTimetable({}, false);
    EXPECT_EQ(projects, 1);
    ASSERT_EQ(told.size(), 3u);
    EXPECT_EQ(told[2].WhyNot(TRunCommand::Start).Code, TRunRefusal::NoTimetable);
}

} // namespace
