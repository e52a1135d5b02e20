// The window on relay boards of an RS-485 bus (--outputs at start-up)
// against pymodbus's serial server with two units on one socat
// pseudo-terminal bus: About and panel 2 name the boards; a live run's
// coils follow the lamps and Stop leaves them off; the adapter pulled out
// mid-run ends the run with a message naming the device.
#include "mainform/RunFixture.h"
#include "outputs/RtuLine.h"

#include "outputs/AboutLine.h"
#include "platform/widgets/MessageBox.h"

#include <fstream>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using modbustest::WaitFor;

namespace {

class WindowOnBus : public RunTest {
protected:
    void SetUp() override
    {
        RunTest::SetUp();
        outputs::UseModbusTimings(modbustest::ShortTimings());
        ASSERT_TRUE(m_line.Ready());
    }
    void TearDown() override
    {
        RunTest::TearDown();
        outputs::UseModbusTimings({});
    }

    // Unit 1: channels 1-2; unit 2: channels 3-4, both on the one bus.
    void openOnBus()
    {
        const QString path = tempPath(u"rs485.ini"_s);
        const std::string device = m_line.Device().toStdString();
        std::ofstream(path.toStdString())
            << "[Left]\nKind=modbus-rtu\nDevice=" << device
            << "\nUnit=1\nChannels=1-2\n[Right]\nKind=modbus-rtu\nDevice=" << device << "\nUnit=2\nChannels=3-4\n";
        createForms({u"--outputs"_s, path});
        ASSERT_FALSE(form().StartupFailed());
        // Channel 1 from 0 to 2, channel 3 after it from 2 to 4; channel 2 inactive.
        loadRows({{2, 0, 0, 1}, {1, 0, 0, 0}, {2, 1, 0, 1}});
        form().ButBuild->trigger();
        ASSERT_TRUE(usable(form().ButRun));
        form().ItemLive->trigger();
    }

    bool coils(const QString &left, const QString &right)
    {
        return WaitFor([&] { return m_line.Coils(1, 2) == left && m_line.Coils(2, 2) == right; }, 2000ms);
    }

    modbustest::TRtuLine m_line {{{u"1"_s, u"2"_s}, 9600}};
};

TEST_F(WindowOnBus, ALiveRunDrivesTheBoardsAndStopLeavesThemOff)
{
    openOnBus();
    EXPECT_EQ(outputstest::AboutOutputsLine(form()),
        u"Выходы: Modbus RTU, 2 платы: Left (%1 9600 8N1, unit 1), Right (%1 9600 8N1, unit 2)"_s.arg(m_line.Device()));

    form().ButRun->trigger();
    ASSERT_TRUE(form().Session.Live());
    EXPECT_EQ(form().StatusText(2), u"RS-485: 2 платы"_s);
    EXPECT_TRUE(coils(u"10"_s, u"00"_s));
    second(2);
    EXPECT_TRUE(coils(u"00"_s, u"10"_s));
    second();
    form().ButStop->trigger();
    EXPECT_FALSE(form().Session.Running());
    EXPECT_EQ(m_line.Coils(2, 2), u"00"_s) << "off before Stop returns";
    EXPECT_TRUE(MessageBox::takeShown().isEmpty());
}

TEST_F(WindowOnBus, TheAdapterPulledOutMidRunEndsItWithAMessage)
{
    openOnBus();
    form().ButRun->trigger();
    ASSERT_TRUE(coils(u"10"_s, u"00"_s));
    m_line.Unplug();
    second();
    ASSERT_TRUE(WaitFor(
        [&] {
            processEvents();
            return !form().Session.Running();
        },
        4000ms));
    const QList<MessageBox::Shown> shown = MessageBox::takeShown();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.front().text.contains(u"не принимает записи"_s)) << shown.front().text.toStdString();
    EXPECT_TRUE(shown.front().text.contains(u"нет устройства "_s + m_line.Device()))
        << shown.front().text.toStdString();
    EXPECT_EQ(pressedRunButton(), "stop");
}

} // namespace
