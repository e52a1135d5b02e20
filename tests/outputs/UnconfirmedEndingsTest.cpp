// Endings whose switch-off a module did not confirm: every such module is
// named, in --all-off's message and in a run's, and --all-off --retry tries
// them again until they confirm. Against pymodbus servers on 127.0.0.1, a
// module's loss a server killed; the coils read back through mbpoll.
#include "cli/ExitStatus.h"
#include "outputs/DrivenRun.h"
#include "outputs/ModbusServer.h"
#include "outputs/open/OpenOutputs.h"
#include "platform/MmTimer.h"

#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>

using namespace Qt::StringLiterals;
using modbustest::TModbusServer;

namespace {

namespace status = cli::status;

class UnconfirmedEndings : public ::testing::Test {
protected:
    void SetUp() override
    {
        mmtimer::useManualClock();
        outputs::UseModbusTimings(modbustest::ShortTimings());
        ASSERT_TRUE(m_servers[0].Ready() && m_servers[1].Ready() && m_servers[2].Ready());
    }
    void TearDown() override
    {
        outputs::UseModbusTimings({});
        mmtimer::useRealClock();
    }

    // Modules 1-4, 5-8 and 9-12, one a server.
    QString modulesFile()
    {
        QByteArray bytes;
        for (int i = 0; i < 3; ++i)
            bytes += "[Module " + QByteArray::number(i + 1)
                + "]\nKind=modbus-tcp\nHost=127.0.0.1\nPort=" + QByteArray::number(m_servers[i].Port())
                + "\nChannels=" + QByteArray::number(i * 4 + 1) + "-" + QByteArray::number(i * 4 + 4) + "\n";
        return m_folder.Write(u"modules.ini"_s, bytes);
    }
    QString refused(int server) const
    {
        return u"Модуль «Module %1» (127.0.0.1:%2): нет соединения (отвергнуто)"_s.arg(server + 1)
            .arg(m_servers[server].Port());
    }

    // A live run on the driven clock; `whilePlaying` once two seconds are out.
    outputstest::TDrivenRun runLive(const std::function<void()> &whilePlaying)
    {
        const QString project = m_folder.Write(u"show.lpt"_s, clitest::ProjectBytes(outputstest::Chained));
        return outputstest::RunDriven(
            {u"--run"_s, project, u"--live"_s, u"--cycle"_s, u"--outputs"_s, modulesFile()},
            [](const std::set<int> &) { return true; },
            [&](const QStringList &printed) {
                if (printed.size() < 2)
                    return false;
                whilePlaying();
                return true;
            });
    }

    TModbusServer m_servers[3];
    clitest::ProjectFolder m_folder;
};

TEST_F(UnconfirmedEndings, AllOffNamesEveryModuleThatDidNotConfirm)
{
    m_servers[0].Kill();
    m_servers[2].Kill();
    const clitest::Outcome outcome = clitest::RunCli({u"--all-off"_s, u"--outputs"_s, modulesFile()});
    EXPECT_EQ(outcome.status, status::NoBoard);
    EXPECT_EQ(outcome.err, refused(0) + u"; "_s + refused(2) + u"\n"_s);
    EXPECT_EQ(m_servers[1].Coils(0, 4), modbustest::Bits(4, {}));
}

// A signal's ending, whose status stays the signal's, names the module
// that stayed on as well.
TEST_F(UnconfirmedEndings, ARunsEndingNamesTheModuleThatDidNotConfirm)
{
    const outputstest::TDrivenRun run = runLive([this] {
        m_servers[1].Kill();
        std::raise(SIGTERM);
    });
    EXPECT_EQ(run.Outcome.status, status::SignalBase + SIGTERM);
    EXPECT_TRUE(run.Outcome.err.contains(u"Не все выходы подтвердили выключение: "_s + refused(1) + u"."_s))
        << run.Outcome.err.toStdString();
}

// A failure's ending names the failing module once, and after it every
// other module that did not go off.
TEST_F(UnconfirmedEndings, AFailuresEndingNamesTheOthersThatDidNotConfirm)
{
    const outputstest::TDrivenRun run = runLive([this] {
        m_servers[1].Kill();
        m_servers[2].Kill();
        // The run goes on by the clock until the modules have failed long enough.
        QTimer::singleShot(100, [] { mmtimer::advance(std::chrono::milliseconds(1000)); });
    });
    EXPECT_EQ(run.Outcome.status, status::NoBoard);
    const QString err = run.Outcome.err;
    const QString first = u"Модуль «Module %1» (127.0.0.1:%2) не принимает записи"_s;
    const bool secondFailed = err.startsWith(first.arg(2).arg(m_servers[1].Port()));
    const int other = secondFailed ? 2 : 1;
    EXPECT_TRUE(secondFailed || err.startsWith(first.arg(3).arg(m_servers[2].Port()))) << err.toStdString();
    EXPECT_TRUE(err.contains(u". Не все выходы подтвердили выключение: "_s + refused(other) + u".\n"_s))
        << err.toStdString();
    EXPECT_EQ(err.count(u"Module %1"_s.arg(secondFailed ? 2 : 3)), 1) << err.toStdString();
}

// The real program, as a unit's ExecStopPost runs it: the module is gone
// when the command starts and comes back, its relays still on, within the
// time given; the command writes it off then and succeeds.
TEST_F(UnconfirmedEndings, AllOffWithRetryWritesAModuleThatComesBack)
{
    const QString file = modulesFile();
    m_servers[2].Kill();
    QElapsedTimer elapsed;
    elapsed.start();
    modbustest::TProgram allOff(qEnvironmentVariable("LPT_BUILD_DIR") + u"/bin/lpt-channels"_s,
        {u"--all-off"_s, u"--outputs"_s, file, u"--retry"_s, u"8"_s});
    QThread::msleep(1000);
    ASSERT_TRUE(m_servers[2].Restart(true));
    ASSERT_EQ(m_servers[2].Coils(0, 4), u"1111"_s);
    const modbustest::TProgramOutcome outcome = allOff.Finish(15000);
    EXPECT_EQ(outcome.Status, status::Ok);
    EXPECT_LT(elapsed.elapsed(), 8000) << "ended once every module confirmed, not when the time was up";
    EXPECT_EQ(modbustest::MbpollCoils(m_servers[2].Port(), 0, 4), u"0000"_s);
    EXPECT_EQ(modbustest::MbpollCoils(m_servers[0].Port(), 0, 4), u"0000"_s);
}

// Without --retry, or once the time is up, the module gone is named and
// the status is 11; the time given bounds the command.
TEST_F(UnconfirmedEndings, AllOffWithRetryEndsWhenTheTimeIsUp)
{
    const QString file = modulesFile();
    m_servers[1].Kill();
    QElapsedTimer elapsed;
    elapsed.start();
    const modbustest::TProgramOutcome outcome
        = modbustest::RunProgram(qEnvironmentVariable("LPT_BUILD_DIR") + u"/bin/lpt-channels"_s,
            {u"--all-off"_s, u"--outputs"_s, file, u"--retry"_s, u"2"_s}, 15000);
    EXPECT_EQ(outcome.Status, status::NoBoard);
    EXPECT_GE(elapsed.elapsed(), 2000);
    EXPECT_LT(elapsed.elapsed(), 2000 + 2500) << "bounded by the time given";
}

} // namespace
