// The runner on relay modules (--outputs) in-process, on the driven clock,
// against three pymodbus servers on 127.0.0.1: a live run's coils read back
// from the servers follow the lamps second by second, and every ending (the
// end of the run, a signal, a module lost, --all-off) leaves them off.
#include "cli/ExitStatus.h"
#include "outputs/DrivenRun.h"
#include "outputs/ModbusServer.h"
#include "outputs/open/OpenOutputs.h"
#include "platform/MmTimer.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using modbustest::Bits;
using modbustest::TModbusServer;
using outputstest::Chained;

namespace {

namespace status = cli::status;

// The fixture maps twelve channels onto the coils of three servers through an outputs file it
// writes itself, and the tests run the command in-process and compare the coils read back with the
// lamps expected. coilsAre does that comparison: runDriven hands it to RunDriven as the check for
// a second, and some tests call it again after the run for the final state. The clock and the
// Modbus timings are process-wide, so SetUp replaces them before a command runs and TearDown puts
// them back for the next test.
class RunOnModules : public ::testing::Test {
protected:
    void SetUp() override
    {
        mmtimer::useManualClock();
        outputs::UseModbusTimings(modbustest::ShortTimings());
        // A fatal failure in SetUp makes GoogleTest skip the test body but still call TearDown, so
        // the clock and timings are restored even when a server did not come up.
        ASSERT_TRUE(m_servers[0].Ready() && m_servers[1].Ready() && m_servers[2].Ready());
    }
    void TearDown() override
    {
        // Counted before the real clock returns, so a command that leaves a timer event or a timer
        // period behind fails its test even if its output was right.
        EXPECT_EQ(mmtimer::liveEvents(), 0);
        EXPECT_EQ(mmtimer::outstandingPeriods(), 0);
        outputs::UseModbusTimings({});
        mmtimer::useRealClock();
    }

    // Modules 1-4, 5-8 (from coil 2) and 9-12; `closedPort` stands in for the third.
    QString modulesFile(int closedPort = 0)
    {
        QByteArray bytes;
        // Zero means no substitute: the third section then gets its own server's port.
        const int ports[] = {m_servers[0].Port(), m_servers[1].Port(), closedPort ? closedPort : m_servers[2].Port()};
        const char *channels[] = {"1-4", "5-8", "9-12"};
        // The second section starts at coil 2, so channel 5 is that server's coil 2 and channel 8
        // its coil 5; coilsAre has to read from the same offset.
        for (int i = 0; i < 3; ++i)
            bytes += "[Module " + QByteArray::number(i + 1)
                + "]\r\nKind=modbus-tcp\r\nHost=127.0.0.1\r\nPort=" + QByteArray::number(ports[i])
                + "\r\nFirstCoil=" + (i == 1 ? "2" : "0") + "\r\nChannels=" + channels[i] + "\r\n";
        return m_folder.Write(u"modules.ini"_s, bytes);
    }

    // Every module's bank as the lamps would have it.
    bool coilsAre(const std::set<int> &lamps)
    {
        for (int m = 0; m < 3; ++m) {
            QString expected(4, u'0');
            for (int i = 0; i < 4; ++i)
                if (lamps.count(m * 4 + i + 1))
                    expected[i] = u'1';
            // Lamps {2, 5} expect "0100" from the first server, "1000" from the second read from
            // coil 2, and "0000" from the third. The first bank that differs ends the check.
            if (m_servers[m].Coils(m == 1 ? 2 : 0, 4) != expected)
                return false;
        }
        return true;
    }

    // Runs the command on the driven clock (outputstest::RunDriven), each
    // second once every module's coils have come to its lamps.
    clitest::Outcome runDriven(const QStringList &arguments, std::function<bool(const QStringList &)> endWhen = {})
    {
        const outputstest::TDrivenRun run = outputstest::RunDriven(
            arguments, [this](const std::set<int> &lamps) { return coilsAre(lamps); }, endWhen);
        // Kept aside because only the outcome is returned; it holds the count of the latest driven
        // run.
        m_secondsFollowed = run.SecondsFollowed;
        return run.Outcome;
    }

    TModbusServer m_servers[3];
    clitest::ProjectFolder m_folder;
    int m_secondsFollowed = 0;
};

TEST_F(RunOnModules, ALiveRunDrivesTheModulesSecondBySecondAndEndsAllOff)
{
    const clitest::Outcome outcome = runDriven({u"--run"_s,
        m_folder.Write(u"show.lpt"_s, clitest::ProjectBytes(Chained)), u"--live"_s, u"--outputs"_s, modulesFile()});
    EXPECT_EQ(outcome.status, status::Ok) << outcome.err.toStdString();
    EXPECT_EQ(outcome.err, QString());
    const QStringList printed = outcome.out.split(u'\n', Qt::SkipEmptyParts);
    EXPECT_EQ(printed.front(), u"Секунда 0: вкл 1, 2"_s);
    EXPECT_EQ(printed.last(), u"Стоп"_s);
    EXPECT_EQ(m_secondsFollowed, 6) << "seconds 0 to 5 on the coils; second 6 ends the run";
    EXPECT_TRUE(coilsAre({}));
    for (TModbusServer &server : m_servers)
        EXPECT_EQ(server.Writes().second, 0) << "Write Multiple Coils only";
}

TEST_F(RunOnModules, ASignalEndsTheRunWithEveryCoilOff)
{
    const clitest::Outcome outcome
        = runDriven({u"--run"_s, m_folder.Write(u"show.lpt"_s, clitest::ProjectBytes(Chained)), u"--live"_s,
                        u"--cycle"_s, u"--outputs"_s, modulesFile()},
            [](const QStringList &printed) {
                // Called with the lines printed so far; false lets the run go on until four are
                // out.
                if (printed.size() < 4)
                    return false;
                // raise returns only after the signal's handler has run in this thread. The
                // command must have its handler in place by now, since the default action of
                // SIGTERM would end the whole test process.
                std::raise(SIGTERM);
                return true;
            });
    EXPECT_EQ(outcome.status, status::SignalBase + SIGTERM);
    // The stop line lists the lamps that were still lit: channel 2 is on the first module and
    // channel 5 on the second, so the ending has to write to both.
    EXPECT_EQ(outcome.out.split(u'\n', Qt::SkipEmptyParts).last(), u"Стоп: выкл 2, 5"_s);
    EXPECT_TRUE(coilsAre({}));
}

TEST_F(RunOnModules, AModuleLostMidRunEndsItNamingTheModule)
{
    const clitest::Outcome outcome
        = runDriven({u"--run"_s, m_folder.Write(u"show.lpt"_s, clitest::ProjectBytes(Chained)), u"--live"_s,
                        u"--cycle"_s, u"--outputs"_s, modulesFile()},
            [this](const QStringList &printed) {
                if (printed.size() < 2)
                    return false;
                // The second module is the one lost, so the run's ending must still reach a module
                // on either side of it in the file.
                m_servers[1].Kill();
                // The run goes on by the clock until the module has failed long enough.
                QTimer::singleShot(100, [] { mmtimer::advance(1000ms); });
                return true;
            });
    EXPECT_EQ(outcome.status, status::NoBoard);
    EXPECT_TRUE(
        outcome.err.startsWith(u"Модуль «Module 2» (127.0.0.1:%1) не принимает записи"_s.arg(m_servers[1].Port())))
        << outcome.err.toStdString();
    // Only the surviving servers can be read back; the lost one is checked through the message
    // alone.
    EXPECT_EQ(m_servers[0].Coils(0, 4), Bits(4, {}));
    EXPECT_EQ(m_servers[2].Coils(0, 4), Bits(4, {}));
}

TEST_F(RunOnModules, ALiveRunDoesNotStartWhenAModuleCannotBeReached)
{
    // The number is copied out of the inner scope, whose end destroys the server, so the port is
    // one nobody is expected to listen on.
    int closed = 0;
    {
        TModbusServer gone;
        closed = gone.Port();
    }
    const clitest::Outcome outcome
        = clitest::RunCli({u"--run"_s, m_folder.Write(u"show.lpt"_s, clitest::ProjectBytes(Chained)), u"--live"_s,
            u"--outputs"_s, modulesFile(closed)});
    EXPECT_EQ(outcome.status, status::NoBoard);
    EXPECT_EQ(outcome.out, QString()) << "no second played";
    // The start and the end of the message are matched separately, which leaves the system's
    // reason for the failed connection free to vary.
    EXPECT_TRUE(outcome.err.startsWith(u"Модуль «Module 3» (127.0.0.1:%1): нет соединения"_s.arg(closed)))
        << outcome.err.toStdString();
    EXPECT_TRUE(outcome.err.endsWith(u". Прогон на плате не начат.\n"_s)) << outcome.err.toStdString();
}

TEST_F(RunOnModules, AllOffSwitchesEveryMappedCoilOff)
{
    // Coils switched on by another client: mbpoll writes them.
    for (int m = 0; m < 3; ++m) {
        // Type 0 selects coils, -0 makes addresses count from zero and -1 polls once, so the six
        // ones go to coils 0 to 5 of each server.
        const modbustest::TProgramOutcome written = modbustest::RunProgram(QString::fromUtf8(LPT_MBPOLL),
            {u"-m"_s, u"tcp"_s, u"-p"_s, QString::number(m_servers[m].Port()), u"-t"_s, u"0"_s, u"-0"_s, u"-r"_s,
                u"0"_s, u"-1"_s, u"127.0.0.1"_s, u"1"_s, u"1"_s, u"1"_s, u"1"_s, u"1"_s, u"1"_s},
            3000);
        ASSERT_EQ(written.Status, 0);
    }
    // Shows that the coils really were on; without it the checks after --all-off could pass on
    // coils that had never been switched.
    ASSERT_EQ(m_servers[1].Coils(0, 6), Bits(6, {0, 1, 2, 3, 4, 5}));
    const clitest::Outcome outcome = clitest::RunCli({u"--all-off"_s, u"--outputs"_s, modulesFile()});
    EXPECT_EQ(outcome.status, status::Ok) << outcome.err.toStdString();
    EXPECT_EQ(m_servers[0].Coils(0, 6), Bits(6, {4, 5})) << "the coils past the module's channels are not its";
    // This module's channels begin at coil 2, so coils 2 to 5 go off and 0 and 1 stay as the other
    // client left them.
    EXPECT_EQ(m_servers[1].Coils(0, 6), Bits(6, {0, 1}));
    EXPECT_EQ(m_servers[2].Coils(0, 4), Bits(4, {}));

    // The second half repeats the command with one module gone: the status must report it and the
    // message name it.
    m_servers[2].Kill();
    const clitest::Outcome lost = clitest::RunCli({u"--all-off"_s, u"--outputs"_s, modulesFile()});
    EXPECT_EQ(lost.status, status::NoBoard);
    EXPECT_TRUE(lost.err.contains(u"Module 3"_s)) << lost.err.toStdString();
}

TEST_F(RunOnModules, AnOutputsFileThatCannotBeUsedStopsTheCommandBeforeAnything)
{
    const QString project = m_folder.Write(u"show.lpt"_s, clitest::ProjectBytes(Chained));
    // The section has no Host key, and the expected message names the file, the section and that
    // key.
    const QString bad = m_folder.Write(u"bad.ini"_s, "[M]\nKind=modbus-tcp\nChannels=1-8\n");
    const clitest::Outcome malformed = clitest::RunCli({u"--run"_s, project, u"--live"_s, u"--outputs"_s, bad});
    EXPECT_EQ(malformed.status, status::Damaged);
    EXPECT_EQ(malformed.err,
        u"Файл «"_s + bad + u"», раздел «M», ключ «Host»: не указан адрес модуля (имя или IP-адрес).\n"_s);
    // Path only gives the name; nothing is written there, so this case ends as Unreadable, where
    // the malformed file above ended as Damaged.
    const QString missing = m_folder.Path(u"none.ini"_s);
    const clitest::Outcome unreadable = clitest::RunCli({u"--all-off"_s, u"--outputs"_s, missing});
    EXPECT_EQ(unreadable.status, status::Unreadable);
    EXPECT_EQ(unreadable.err, u"Не могу прочитать файл «"_s + missing + u"»: нет такого файла.\n"_s);
}

} // namespace
