// Inputs on a Modbus RTU bus against Debian's pymodbus serial server on a
// socat pty pair, their discrete inputs and coils set in the server's own
// store: inputs of two boards share the bus's one client, a press starts
// the run and another stops it, and a bus unplugged mid-run counts as an
// emergency stop pressed, held until the bus reads again and a reset. The
// relays are a pymodbus TCP server; the run's clock is the driven one.
#include "cli/CliTestSupport.h"
#include "outputs/InputsRig.h"
#include "outputs/ModbusServer.h"
#include "outputs/RtuLine.h"
#include "platform/MmTimer.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using modbustest::TModbusServer;
using modbustest::TRtuLine;
using outputstest::WaitFor;

namespace {

// Board 2's inputs 0 start and 1 stop; board 3's coil 5 an emergency stop
// wired normally closed (ActiveLow=1: on is released).
class RtuInputs : public ::testing::Test {
protected:
    void SetUp() override
    {
        mmtimer::useManualClock();
        outputs::UseModbusTimings(modbustest::ShortTimings());
        outputs::UseInputTimings({50ms, 300ms, 500ms});
        ASSERT_TRUE(m_relays.Ready() && m_bus.Ready());
        ASSERT_TRUE(m_bus.SetCoil(3, 5, true));
        const QByteArray on = "Kind=modbus-rtu-input\nDevice=" + m_bus.Device().toUtf8() + "\nBaud=115200\n";
        const QString file = m_folder.Write(u"modules.ini"_s,
            "[Relays]\nKind=modbus-tcp\nHost=127.0.0.1\nChannels=1-4\nPort=" + QByteArray::number(m_relays.Port())
                + "\n[Пуск]\n" + on + "Unit=2\nInput=0\nAction=start\n[Стоп]\n" + on
                + "Unit=2\nInput=1\nAction=stop\n[Грибок]\n" + on
                + "Unit=3\nRegister=coil\nInput=5\nActiveLow=1\nAction=emergency-stop\n");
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
        m_rig.Press(static_cast<std::size_t>(input), [&](bool high) { return m_bus.SetInput(2, input, high); });
    }
    bool relaysAre(const QString &bits)
    {
        return WaitFor([&] { return m_relays.Coils(0, 2) == bits; }, 3s);
    }

    clitest::ProjectFolder m_folder;
    TModbusServer m_relays;
    TRtuLine m_bus {{{u"2"_s, u"3"_s}, 115200}};
    outputstest::TInputsRig m_rig;
};

TEST_F(RtuInputs, PressesOnTheBusStartAndStopTheRun)
{
    EXPECT_EQ(m_rig.Commands->Level(2), TInputLevel::Released) << "a coil on, ActiveLow: released";
    EXPECT_FALSE(m_rig.Session->Running());
    press(0);
    EXPECT_TRUE(m_rig.Session->Running());
    EXPECT_TRUE(relaysAre(u"11"_s));
    press(1);
    EXPECT_FALSE(m_rig.Session->Running());
    ASSERT_EQ(m_rig.Ends.size(), 1u);
    EXPECT_EQ(m_rig.Ends[0].Reason, TRunEndReason::Stopped);
    EXPECT_TRUE(relaysAre(u"00"_s));
    EXPECT_EQ(m_bus.Writes(2), 0) << "inputs are only read";
}

// The USB adapter of the bus is pulled out mid-run: the emergency stop's wire is as good as cut.
TEST_F(RtuInputs, ABusUnpluggedIsAnEmergencyStopUntilItReadsAgainAndIsReset)
{
    press(0);
    ASSERT_TRUE(relaysAre(u"11"_s));
    m_bus.Unplug();
    ASSERT_TRUE(WaitFor([&] { return !m_rig.Ends.empty(); }, 2s));
    EXPECT_EQ(m_rig.Ends[0].Reason, TRunEndReason::EmergencyStop);
    EXPECT_EQ(m_rig.Ends[0].Message, u"Аварийный стоп: вход «Грибок» недоступен."_s);
    EXPECT_EQ(m_relays.Coils(0, 2), u"00"_s) << "off before the end is told";
    EXPECT_TRUE(WaitFor([&] { return m_rig.Commands->Level(0) == TInputLevel::Unreadable; }, 2s));
    EXPECT_EQ(m_rig.Session->WhyNot(TRunCommand::ResetEmergencyStop).Code, TRunRefusal::EmergencyInputActive);
    ASSERT_TRUE(m_bus.Plug());
    ASSERT_TRUE(m_bus.SetCoil(3, 5, true));
    ASSERT_TRUE(WaitFor([&] { return m_rig.Session->WhyNot(TRunCommand::ResetEmergencyStop).Allowed(); }, 3s));
    EXPECT_TRUE(m_rig.Session->Perform(TRunCommand::ResetEmergencyStop).Allowed());
    // A button found held as its board answers again presses nothing: read released first.
    ASSERT_TRUE(WaitFor([&] { return m_rig.Commands->Level(0) == TInputLevel::Released; }, 2s));
    press(0);
    EXPECT_TRUE(m_rig.Session->Running());
}

} // namespace
