// The window on relay modules (--outputs at start-up) against pymodbus
// servers on 127.0.0.1: the caption, About and panel 2 name the modules; a
// live run's coils follow the lamps and Stop leaves them off; a module that
// cannot be reached keeps the run from starting; one lost mid-run ends it
// with a message; an outputs file with a fault ends the start-up.
#include "mainform/RunFixture.h"
#include "outputs/ModbusServer.h"

#include "outputs/AboutLine.h"
#include "platform/widgets/MessageBox.h"

#include <QTimer>

#include <fstream>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using modbustest::Bits;
using modbustest::TModbusServer;
using modbustest::WaitFor;

namespace {

class WindowOnModules : public RunTest {
protected:
    void SetUp() override
    {
        RunTest::SetUp();
        outputs::UseModbusTimings(modbustest::ShortTimings());
        ASSERT_TRUE(m_a.Ready() && m_b.Ready());
    }
    void TearDown() override
    {
        RunTest::TearDown();
        outputs::UseModbusTimings({});
    }

    // Module 1: channels 1-2 on server a; module 2: channels 3-4 on b (or a closed port).
    QString modulesFile(int secondPort = 0)
    {
        const QString path = tempPath(u"modules.ini"_s);
        std::ofstream(path.toStdString()) << "[Module 1]\nKind=modbus-tcp\nHost=127.0.0.1\nPort=" << m_a.Port()
                                          << "\nChannels=1-2\n[Module 2]\nKind=modbus-tcp\nHost=127.0.0.1\nPort="
                                          << (secondPort ? secondPort : m_b.Port()) << "\nChannels=3-4\n";
        return path;
    }

    // Channel 1 from 0 to 2, channel 3 after it from 2 to 4; channel 2 inactive.
    void openOnModules(const QString &modules)
    {
        createForms({u"--outputs"_s, modules});
        ASSERT_FALSE(form().StartupFailed());
        loadRows({{2, 0, 0, 1}, {1, 0, 0, 0}, {2, 1, 0, 1}});
        form().ButBuild->trigger();
        ASSERT_TRUE(usable(form().ButRun));
        form().ItemLive->trigger();
    }

    bool coils(const QString &a, const QString &b)
    {
        return WaitFor([&] { return m_a.Coils(0, 2) == a && m_b.Coils(0, 2) == b; }, 2000ms);
    }

    TModbusServer m_a, m_b;
};

TEST_F(WindowOnModules, ALiveRunDrivesTheModulesAndStopLeavesThemOff)
{
    openOnModules(modulesFile());
    EXPECT_EQ(form().windowTitle(), u"Управление каналами"_s);
    EXPECT_EQ(outputstest::AboutOutputsLine(form()),
        u"Выходы: Modbus TCP, 2 модуля: Module 1 (127.0.0.1:%1), Module 2 (127.0.0.1:%2)"_s.arg(m_a.Port())
            .arg(m_b.Port()));

    form().ButRun->trigger();
    ASSERT_TRUE(form().Session.Live());
    EXPECT_EQ(form().StatusText(1), u"Работа — плата"_s);
    EXPECT_EQ(form().StatusText(2), u"Modbus: 2 модуля"_s);
    EXPECT_TRUE(coils(u"10"_s, u"00"_s));
    second(2);
    EXPECT_TRUE(coils(u"00"_s, u"10"_s));
    second();
    form().ButStop->trigger();
    EXPECT_FALSE(form().Session.Running());
    EXPECT_EQ(m_b.Coils(0, 2), u"00"_s) << "off before Stop returns";
    // The latch board got its start-up All off and nothing of the run.
    EXPECT_EQ(latchesWritten(), zeroLatches());
    EXPECT_TRUE(MessageBox::takeShown().isEmpty());
}

TEST_F(WindowOnModules, AModuleThatCannotBeReachedKeepsTheLiveRunFromStarting)
{
    int closed = 0;
    {
        TModbusServer gone;
        closed = gone.Port();
    }
    openOnModules(modulesFile(closed));
    MessageBox::takeShown();
    form().ButRun->trigger();
    EXPECT_FALSE(form().Session.Running());
    EXPECT_EQ(pressedRunButton(), "stop");
    const QList<MessageBox::Shown> shown = MessageBox::takeShown();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.front().text.startsWith(u"Модуль «Module 2» (127.0.0.1:%1): нет соединения"_s.arg(closed)))
        << shown.front().text.toStdString();
    EXPECT_TRUE(shown.front().text.endsWith(u"Прогон на плате не начат."_s));
    EXPECT_EQ(m_a.Coils(0, 2), u"00"_s);
}

TEST_F(WindowOnModules, AModuleLostMidRunEndsItWithAMessage)
{
    openOnModules(modulesFile());
    form().ButRun->trigger();
    ASSERT_TRUE(coils(u"10"_s, u"00"_s));
    m_b.Kill();
    second();
    ASSERT_TRUE(WaitFor(
        [&] {
            processEvents();
            return !form().Session.Running();
        },
        3000ms));
    const QList<MessageBox::Shown> shown = MessageBox::takeShown();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(
        shown.front().text.startsWith(u"Модуль «Module 2» (127.0.0.1:%1) не принимает записи"_s.arg(m_b.Port())))
        << shown.front().text.toStdString();
    EXPECT_EQ(m_a.Coils(0, 2), u"00"_s);
    EXPECT_EQ(pressedRunButton(), "stop");
}

TEST_F(WindowOnModules, AnOutputsFileWithAFaultEndsTheStartUp)
{
    const QString path = tempPath(u"modules.ini"_s);
    std::ofstream(path.toStdString()) << "[Module 1]\nKind=modbus-tcp\nHost=127.0.0.1\nChannels=1-200\n";
    createForms({u"--outputs"_s, path});
    EXPECT_TRUE(form().StartupFailed());
    const QList<MessageBox::Shown> shown = MessageBox::takeShown();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.front().text,
        u"Файл «"_s + path + u"», раздел «Module 1», ключ «Channels»: каналы 1-200 выходят за пределы 1-104."_s);
    // The end the start-up asked for is taken here, by an application loop
    // of its own, so that no later dialog of this process finds it pending.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(0); });
    guard.start(2000);
    QCoreApplication::exec();
}

} // namespace
