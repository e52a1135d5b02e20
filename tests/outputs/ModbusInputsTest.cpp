// Inputs on Modbus TCP modules against real pymodbus servers on 127.0.0.1,
// their discrete inputs and coils set in the server's own store: a press
// starts the run, pauses it, stops it, and is refused where the window's
// command is; the emergency stop ends a live run with the relays off, holds
// through the release until a reset, and a module killed mid-run counts as
// pressed. The run's clock is the driven one; the inputs' thread reads as it
// always does, every 100 ms.
#include "cli/CliTestSupport.h"
#include "outputs/InputsRig.h"
#include "outputs/ModbusServer.h"
#include "outputs/open/OpenOutputs.h"
#include "platform/MmTimer.h"
#include "run/core/InputCommands.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using modbustest::TModbusServer;
using modbustest::WaitFor;

namespace {

// Inputs 0 start, 1 pause, 2 stop; coil 5 an emergency stop wired normally
// closed (ActiveLow=1: on is released), on a module of its own.
class ModbusInputs : public ::testing::Test {
protected:
    void SetUp() override
    {
        mmtimer::useManualClock();
        outputs::UseModbusTimings(modbustest::ShortTimings());
        outputs::UseInputTimings({100ms, 300ms, 500ms});
        ASSERT_TRUE(m_relays.Ready() && m_buttons.Ready());
        ASSERT_TRUE(m_buttons.SetCoil(5, true));
        const QByteArray relays = "[Relays]\nKind=modbus-tcp\nHost=127.0.0.1\nChannels=1-4\nPort="
            + QByteArray::number(m_relays.Port()) + '\n';
        const QByteArray at
            = "Kind=modbus-tcp-input\nHost=127.0.0.1\nPort=" + QByteArray::number(m_buttons.Port()) + '\n';
        const QString file = m_folder.Write(u"modules.ini"_s,
            relays + "[Пуск]\n" + at + "Input=0\nAction=start\n[Пауза]\n" + at + "Input=1\nAction=pause\n[Стоп]\n" + at
                + "Input=2\nAction=stop\n[Грибок]\n" + at
                + "Register=coil\nInput=5\nActiveLow=1\nAction=emergency-stop\n");
        m_rig.Open(file, 3s);
    }
    void TearDown() override
    {
        m_rig.Close();
        outputs::UseInputTimings({});
        outputs::UseModbusTimings({});
        mmtimer::useRealClock();
    }
    void press(int input)
    {
        m_rig.Press(static_cast<std::size_t>(input), [&](bool high) { return m_buttons.SetInput(input, high); });
    }
    bool relaysAre(const QString &bits)
    {
        return WaitFor([&] { return m_relays.Coils(0, 2) == bits; }, 3s);
    }

    clitest::ProjectFolder m_folder;
    TModbusServer m_relays;
    TModbusServer m_buttons;
    outputstest::TInputsRig m_rig;
};

TEST_F(ModbusInputs, PressesStartPauseAndStopTheRunAsTheWindowsButtonsDo)
{
    EXPECT_FALSE(m_rig.Session->Running()) << "a released button starts nothing";
    press(0);
    EXPECT_EQ(m_rig.Session->State(), TRunState::Running);
    EXPECT_TRUE(relaysAre(u"11"_s));
    press(0);
    EXPECT_TRUE(WaitFor([&] { return !m_rig.Said.isEmpty(); }, 2s));
    EXPECT_EQ(m_rig.Said, QStringList {u"Вход «Пуск»: Прогон уже идёт."_s});
    press(1);
    EXPECT_EQ(m_rig.Session->State(), TRunState::Paused);
    press(2);
    EXPECT_EQ(m_rig.Session->State(), TRunState::Stopped);
    ASSERT_EQ(m_rig.Ends.size(), 1u);
    EXPECT_EQ(m_rig.Ends[0].Reason, TRunEndReason::Stopped);
    EXPECT_TRUE(relaysAre(u"00"_s));
}

TEST_F(ModbusInputs, TheEmergencyStopEndsTheRunAndHoldsUntilReleasedAndReset)
{
    press(0);
    ASSERT_TRUE(relaysAre(u"11"_s));
    ASSERT_TRUE(m_buttons.SetCoil(5, false)); // the normally closed contact opens
    ASSERT_TRUE(WaitFor([&] { return !m_rig.Ends.empty(); }, 2s));
    EXPECT_EQ(m_rig.Ends[0].Reason, TRunEndReason::EmergencyStop);
    EXPECT_EQ(m_rig.Ends[0].Message, u"Аварийный стоп: вход «Грибок» нажат."_s);
    EXPECT_EQ(m_relays.Coils(0, 2), u"00"_s) << "off before the end is told";
    press(0);
    EXPECT_FALSE(m_rig.Session->Running());
    EXPECT_EQ(m_rig.Said.back(), u"Вход «Пуск»: Аварийный стоп: вход «Грибок» нажат."_s);
    ASSERT_TRUE(m_buttons.SetCoil(5, true));
    ASSERT_TRUE(WaitFor([&] { return !m_rig.Session->Emergency().InputActive; }, 2s));
    press(0);
    EXPECT_FALSE(m_rig.Session->Running()) << "released is not reset";
    EXPECT_TRUE(m_rig.Session->Perform(TRunCommand::ResetEmergencyStop).Allowed());
    press(0);
    EXPECT_TRUE(m_rig.Session->Running());
}

// The buttons' module loses power mid-run: the emergency stop's wire is as good as cut.
TEST_F(ModbusInputs, AModuleKilledMidRunCountsAsPressed)
{
    press(0);
    ASSERT_TRUE(relaysAre(u"11"_s));
    m_buttons.Kill();
    ASSERT_TRUE(WaitFor([&] { return !m_rig.Ends.empty(); }, 2s));
    EXPECT_EQ(m_rig.Ends[0].Reason, TRunEndReason::EmergencyStop);
    EXPECT_EQ(m_rig.Ends[0].Message, u"Аварийный стоп: вход «Грибок» недоступен."_s);
    EXPECT_EQ(m_relays.Coils(0, 2), u"00"_s);
    EXPECT_EQ(m_rig.Said.filter(u"Вход «Пуск» недоступен: "_s).size(), 1) << "said once";
    EXPECT_EQ(m_rig.Session->WhyNot(TRunCommand::ResetEmergencyStop).Code, TRunRefusal::EmergencyInputActive);
    // Back, and released: the reset is allowed once it reads.
    ASSERT_TRUE(m_buttons.Restart());
    ASSERT_TRUE(m_buttons.SetCoil(5, true));
    EXPECT_TRUE(WaitFor([&] { return m_rig.Session->WhyNot(TRunCommand::ResetEmergencyStop).Allowed(); }, 3s));
}

} // namespace
