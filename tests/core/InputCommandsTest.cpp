// The inputs' presses as the session's commands, against the session alone:
// a press gives the window's command and is refused where the window's is,
// a button held at the first reading or after a lost reading presses
// nothing, an emergency-stop input holds the stop while pressed or lost,
// and what is refused or lost is said once.
#include "run/core/InputCommands.h"

#include "RecordingOutputs.h"
#include "platform/MmTimer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

using namespace Qt::StringLiterals;

namespace {

class FakeInputs final : public TRunInputs {
public:
    std::vector<TInputInfo> inputs {
        {u"Пуск"_s, TInputAction::Start, u"here"_s},
        {u"Пауза"_s, TInputAction::Pause, u"here"_s},
        {u"Стоп"_s, TInputAction::Stop, u"here"_s},
        {u"Всё выкл"_s, TInputAction::AllOff, u"here"_s},
        {u"Грибок"_s, TInputAction::EmergencyStop, u"here"_s},
    };
    const std::vector<TInputInfo> &Inputs() const override { return inputs; }
    void Begin() override { ++begun; }
    int begun = 0;
    void Set(std::size_t index, TInputLevel level)
    {
        emit Read({index, level, level == TInputLevel::Unreadable ? u"нет ответа"_s : QString()});
        QCoreApplication::sendPostedEvents();
    }
};

enum : std::size_t { Start, Pause, Stop, AllOff, Emergency };

class InputCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mmtimer::useManualClock();
        session.SetChannelCount(2);
        session.SetLamp(1, csOff);
        session.SetLamp(2, csOff);
        session.SetTimetable({{1, 0, 5, 5}}, true);
        QObject::connect(&commands, &TInputCommands::Said, &commands, [this](const QString &text) { said << text; });
        for (std::size_t i = 0; i < inputs.inputs.size(); ++i)
            inputs.Set(i, TInputLevel::Released);
    }
    void TearDown() override
    {
        session.Stop();
        mmtimer::useRealClock();
    }
    void press(std::size_t index)
    {
        inputs.Set(index, TInputLevel::Pressed);
        inputs.Set(index, TInputLevel::Released);
    }

    RecordingOutputs outputs;
    TRunSession session {outputs};
    FakeInputs inputs;
    TInputCommands commands {session, inputs};
    QStringList said;
};

TEST_F(InputCommandsTest, APressGivesTheWindowsCommandAndIsRefusedWhereItWouldBe)
{
    EXPECT_TRUE(commands.AllRead());
    press(Start);
    EXPECT_EQ(session.State(), TRunState::Running);
    press(Start);
    EXPECT_EQ(said, QStringList {u"Вход «Пуск»: Прогон уже идёт."_s});
    press(Pause);
    EXPECT_EQ(session.State(), TRunState::Paused);
    press(Start); // the window's one Start button resumes
    EXPECT_EQ(session.State(), TRunState::Running);
    press(Stop);
    EXPECT_EQ(session.State(), TRunState::Stopped);
    said.clear();
    press(Stop);
    press(Pause);
    EXPECT_EQ(said, (QStringList {u"Вход «Стоп»: Прогон не идёт."_s, u"Вход «Пауза»: Прогон не идёт."_s}));
    ASSERT_TRUE(session.Perform(TRunCommand::On, 2).Allowed());
    press(AllOff);
    EXPECT_EQ(session.Lamps()[2], csOff);
}

// Only a change to pressed is a press: not a button held at the first
// reading, nor one found held when its module answers again.
TEST_F(InputCommandsTest, AButtonFoundHeldPressesNothing)
{
    FakeInputs late;
    TInputCommands fresh(session, late);
    EXPECT_FALSE(fresh.AllRead());
    late.Set(Start, TInputLevel::Pressed);
    EXPECT_FALSE(session.Running());
    late.Set(Start, TInputLevel::Released);
    late.Set(Start, TInputLevel::Unreadable);
    late.Set(Start, TInputLevel::Pressed);
    EXPECT_FALSE(session.Running());
    EXPECT_EQ(fresh.Level(Start), TInputLevel::Pressed);
}

TEST_F(InputCommandsTest, ALostInputIsSaidOnceAndTheRunGoesOn)
{
    press(Start);
    inputs.Set(Stop, TInputLevel::Unreadable);
    inputs.Set(Stop, TInputLevel::Unreadable);
    EXPECT_TRUE(session.Running());
    EXPECT_EQ(said, QStringList {u"Вход «Стоп» недоступен: нет ответа."_s});
    inputs.Set(Stop, TInputLevel::Released);
    EXPECT_EQ(said.back(), u"Вход «Стоп» снова читается."_s);
    EXPECT_EQ(commands.Level(Stop), TInputLevel::Released);
}

TEST_F(InputCommandsTest, TheEmergencyStopHoldsWhilePressedOrLostAndUntilAReset)
{
    press(Start);
    inputs.Set(Emergency, TInputLevel::Unreadable);
    EXPECT_FALSE(session.Running());
    EXPECT_EQ(session.Emergency().Text, u"Аварийный стоп: вход «Грибок» недоступен."_s);
    press(Start);
    EXPECT_EQ(said.back(), u"Вход «Пуск»: Аварийный стоп: вход «Грибок» недоступен."_s);
    inputs.Set(Emergency, TInputLevel::Pressed);
    inputs.Set(Emergency, TInputLevel::Released);
    press(Start);
    EXPECT_FALSE(session.Running()) << "released, not reset";
    ASSERT_TRUE(session.Perform(TRunCommand::ResetEmergencyStop).Allowed());
    press(Start);
    EXPECT_TRUE(session.Running());
}

} // namespace
