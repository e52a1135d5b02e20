// The runner on relay boards of an RS-485 bus (--outputs, --all-off,
// --check-outputs) in-process, on the driven clock, against pymodbus's
// serial server with three units on one socat pseudo-terminal bus: a live
// run's coils (and one board's holding registers) read back second by
// second, every ending leaves them off, and the check names each unit's
// state. The real program is run once, as a user outside the device's group.
#include "cli/ExitStatus.h"
#include "outputs/DrivenRun.h"
#include "outputs/RtuLine.h"
#include "outputs/open/OpenOutputs.h"
#include "platform/MmTimer.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <csignal>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using modbustest::Bits;
using outputstest::Chained;

namespace {

namespace status = cli::status;

// The line is a member, so gtest, which builds a new fixture for each test, gives every test its
// own bus and server with coils off and write counts at zero. The clock and the Modbus timings are
// set for the whole process, so TearDown must put them back.
class RunOnBus : public ::testing::Test {
protected:
    void SetUp() override
    {
        mmtimer::useManualClock();
        outputs::UseModbusTimings(modbustest::ShortTimings());
        // A fatal failure in SetUp keeps the test body from running, so a bus that did not start
        // is reported once and not as a string of wrong coils.
        ASSERT_TRUE(m_line.Ready());
    }
    void TearDown() override
    {
        // Checked while the manual clock is still in use: a run that ended must have left no timer
        // event or raised timer period behind.
        EXPECT_EQ(mmtimer::liveEvents(), 0);
        EXPECT_EQ(mmtimer::outstandingPeriods(), 0);
        outputs::UseModbusTimings({});
        mmtimer::useRealClock();
    }

    // Units 1 (channels 1-4), 2 (5-8, holding registers from 2) and 3 (9-12);
    // `third` stands in for unit 3.
    QString busFile(int third = 3)
    {
        // Sections are numbered by position, not by unit, so busFile(9) yields a "Bus 3" with unit
        // 9, which is not on the line. The lines end in CRLF, so the reader is tried on that form
        // too.
        QByteArray bytes;
        const int units[] = {1, 2, third};
        const char *channels[] = {"1-4", "5-8", "9-12"};
        for (int i = 0; i < 3; ++i)
            bytes += "[Bus " + QByteArray::number(i + 1) + "]\r\nKind=modbus-rtu\r\nDevice=" + m_line.Device().toUtf8()
                + "\r\nUnit=" + QByteArray::number(units[i]) + (i == 1 ? "\r\nRegisters=holding\r\nFirstCoil=2" : "")
                + "\r\nChannels=" + channels[i] + "\r\n";
        return m_folder.Write(u"buses.ini"_s, bytes);
    }

    // Every unit's bank as the lamps would have it.
    bool banksAre(const std::set<int> &lamps)
    {
        for (int u = 0; u < 3; ++u) {
            QString expected(4, u'0');
            // Lamps count from 1, four to a unit: lamp 7 is u = 1, i = 2, the third place of unit
            // 2's bank.
            for (int i = 0; i < 4; ++i)
                if (lamps.count(u * 4 + i + 1))
                    expected[i] = u'1';
            // Unit 2's bank starts at register 2, so six registers are read and the first two
            // dropped. Without an answer the string is empty and differs from the expected four
            // characters, so silence never passes for a match.
            const QString held = u == 1 ? m_line.Registers(2, 6).mid(2) : m_line.Coils(u + 1, 4);
            if (held != expected)
                return false;
        }
        return true;
    }

    modbustest::TRtuLine m_line {{{u"1"_s, u"2"_s, u"3"_s}, 9600}};
    clitest::ProjectFolder m_folder;
};

TEST_F(RunOnBus, ALiveRunDrivesTheUnitsSecondBySecondAndEndsAllOff)
{
    const outputstest::TDrivenRun run
        = outputstest::RunDriven({u"--run"_s, m_folder.Write(u"show.lpt"_s, clitest::ProjectBytes(Chained)),
                                     u"--live"_s, u"--outputs"_s, busFile()},
            [this](const std::set<int> &lamps) { return banksAre(lamps); });
    EXPECT_EQ(run.Outcome.status, status::Ok) << run.Outcome.err.toStdString();
    EXPECT_EQ(run.Outcome.err, QString());
    EXPECT_EQ(run.SecondsFollowed, 6) << "seconds 0 to 5 on the banks; second 6 ends the run";
    // Read straight after the run has returned: the coils must be off by then, not some time
    // later.
    EXPECT_TRUE(banksAre({}));
}

TEST_F(RunOnBus, ASignalEndsTheRunWithEveryUnitOff)
{
    const outputstest::TDrivenRun run = outputstest::RunDriven(
        {u"--run"_s, m_folder.Write(u"show.lpt"_s, clitest::ProjectBytes(Chained)), u"--live"_s, u"--cycle"_s,
            u"--outputs"_s, busFile()},
        [this](const std::set<int> &lamps) { return banksAre(lamps); },
        [](const QStringList &printed) {
            // The signal waits for four printed lines, so it falls in the middle of a run that
            // --cycle would otherwise keep going.
            if (printed.size() < 4)
                return false;
            // Raised in the test's own process, so the runner's handler must be in place by now:
            // SIGTERM's default action would end the whole test program.
            std::raise(SIGTERM);
            return true;
        });
    EXPECT_EQ(run.Outcome.status, status::SignalBase + SIGTERM);
    // The closing line names the lamps that were still lit when the signal came, 2 and 5.
    EXPECT_EQ(run.Outcome.out.split(u'\n', Qt::SkipEmptyParts).last(), u"Стоп: выкл 2, 5"_s);
    EXPECT_TRUE(banksAre({}));
}

TEST_F(RunOnBus, AUnitThatDoesNotAnswerKeepsTheRunFromStarting)
{
    // Nothing on the line answers as unit 9, while units 1 and 2 are there and well.
    const clitest::Outcome outcome = clitest::RunCli({u"--run"_s,
        m_folder.Write(u"show.lpt"_s, clitest::ProjectBytes(Chained)), u"--live"_s, u"--outputs"_s, busFile(9)});
    EXPECT_EQ(outcome.status, status::NoBoard);
    EXPECT_EQ(outcome.out, QString()) << "no second played";
    // Why is the check's to say (TheCheckNamesEveryUnitsState): a loaded
    // machine's server may let the start's bound run out first.
    EXPECT_TRUE(outcome.err.startsWith(u"Модуль «Bus 3» (%1 9600 8N1, unit 9): "_s.arg(m_line.Device())))
        << outcome.err.toStdString();
    EXPECT_TRUE(outcome.err.endsWith(u". Прогон на плате не начат.\n"_s)) << outcome.err.toStdString();
    EXPECT_FALSE(outcome.err.contains(u"Bus 1"_s) || outcome.err.contains(u"Bus 2"_s)) << outcome.err.toStdString();
}

TEST_F(RunOnBus, AllOffSwitchesEveryMappedCoilOff)
{
    // Coils switched on by another client first: mbpoll writes them.
    for (int unit : {1, 3}) {
        // Values after the device make mbpoll write instead of read: six coils on from address 0,
        // two more than the four each board maps.
        const modbustest::TProgramOutcome written = modbustest::RunProgram(QString::fromUtf8(LPT_MBPOLL),
            {u"-m"_s, u"rtu"_s, u"-a"_s, QString::number(unit), u"-b"_s, u"9600"_s, u"-P"_s, u"none"_s, u"-t"_s, u"0"_s,
                u"-0"_s, u"-r"_s, u"0"_s, u"-1"_s, m_line.Device(), u"1"_s, u"1"_s, u"1"_s, u"1"_s, u"1"_s, u"1"_s},
            3000);
        ASSERT_EQ(written.Status, 0);
    }
    ASSERT_EQ(m_line.Coils(3, 6), Bits(6, {0, 1, 2, 3, 4, 5}));
    const clitest::Outcome outcome = clitest::RunCli({u"--all-off"_s, u"--outputs"_s, busFile()});
    EXPECT_EQ(outcome.status, status::Ok) << outcome.err.toStdString();
    // Channels 1-4 map coils 0-3 and those go off. Coils 4 and 5, lit by mbpoll, must stay on.
    EXPECT_EQ(m_line.Coils(1, 6), Bits(6, {4, 5})) << "the coils past the board's channels are not its";
    EXPECT_EQ(m_line.Coils(3, 6), Bits(6, {4, 5}));

    m_line.Unplug();
    const clitest::Outcome lost = clitest::RunCli({u"--all-off"_s, u"--outputs"_s, busFile()});
    EXPECT_EQ(lost.status, status::NoBoard);
    EXPECT_TRUE(lost.err.contains(u"нет устройства "_s + m_line.Device())) << lost.err.toStdString();
}

TEST_F(RunOnBus, TheCheckNamesEveryUnitsState)
{
    const QString device = m_line.Device();
    clitest::Outcome outcome = clitest::RunCli({u"--check-outputs"_s, busFile()});
    EXPECT_EQ(outcome.status, status::Ok) << outcome.err.toStdString();
    // The single arg call fills every %1 in the text, so all three lines name the same device.
    EXPECT_EQ(outcome.out,
        u"Bus 1: modbus-rtu %1 9600 8N1, unit 1, каналы 1-4: доступен\n"
        u"Bus 2: modbus-rtu %1 9600 8N1, unit 2, каналы 5-8: доступен\n"
        u"Bus 3: modbus-rtu %1 9600 8N1, unit 3, каналы 9-12: доступен\n"_s.arg(device));
    EXPECT_EQ(m_line.Writes(1) + m_line.Writes(2) + m_line.Writes(3), 0) << "nothing written";

    // Only the end of the output is compared, the line of the third section, where the silent unit
    // is.
    outcome = clitest::RunCli({u"--check-outputs"_s, busFile(9)});
    EXPECT_EQ(outcome.status, status::NoBoard);
    EXPECT_TRUE(outcome.out.endsWith(
        u"Bus 3: modbus-rtu %1 9600 8N1, unit 9, каналы 9-12: недоступен: нет ответа\n"_s.arg(device)))
        << outcome.out.toStdString();

    m_line.Unplug();
    outcome = clitest::RunCli({u"--check-outputs"_s, busFile()});
    EXPECT_EQ(outcome.status, status::NoBoard);
    // With the device gone the reason is the missing device and no longer a lack of answer,
    // already at the first unit.
    EXPECT_TRUE(outcome.out.startsWith(
        u"Bus 1: modbus-rtu %1 9600 8N1, unit 1, каналы 1-4: недоступен: нет устройства %1\n"_s.arg(device)))
        << outcome.out.toStdString();
}

// The real program as a user outside the device's group: the pseudo-terminal
// is its group's (tty on most systems), as a USB adapter is dialout's.
TEST_F(RunOnBus, TheProgramNamesTheGroupOfADeviceItMayNotOpen)
{
    // Only root may take on another user's identity, which setpriv does below.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run the program as another user";
    // The other user has to reach the device link and read the file, so the directories and the
    // file are opened to others. The terminal's own permissions are then the one thing in the way.
    const QString path = busFile();
    ::chmod(QFileInfo(m_line.Device()).absolutePath().toLocal8Bit().constData(), 0755);
    ::chmod(QFileInfo(path).absolutePath().toLocal8Bit().constData(), 0755);
    ::chmod(path.toLocal8Bit().constData(), 0644);
    // stat follows the link, so the mode and group are those of the pseudo-terminal itself.
    struct stat pty { };
    ASSERT_EQ(::stat(m_line.Device().toLocal8Bit().constData(), &pty), 0);
    ASSERT_EQ(pty.st_mode & S_IROTH, 0U) << "a pseudo-terminal others may not read";
    // The result points to storage that the next group lookup in this process may overwrite, so
    // none may come before the name is used below.
    const group *owner = ::getgrgid(pty.st_gid);
    ASSERT_NE(owner, nullptr);
    // Supplementary groups are dropped as well: one that happened to be the terminal's would let
    // the program open it. A separate process is used because the change of user would otherwise
    // stick to the tests.
    const modbustest::TProgramOutcome program = modbustest::RunProgram(u"/usr/bin/setpriv"_s,
        {u"--reuid=65534"_s, u"--regid=65534"_s, u"--clear-groups"_s, u"--"_s,
            qEnvironmentVariable("LPT_BUILD_DIR") + u"/bin/lpt-channels"_s, u"--check-outputs"_s, path},
        10000);
    EXPECT_EQ(program.Status, status::NoBoard);
    EXPECT_TRUE(QString::fromUtf8(program.Out)
                    .startsWith(u"Bus 1: modbus-rtu %1 9600 8N1, unit 1, каналы 1-4: недоступен: нет доступа к %1 "
                                u"(группа %2)\n"_s.arg(m_line.Device(), QString::fromLocal8Bit(owner->gr_name))))
        << program.Out.toStdString();
}

} // namespace
