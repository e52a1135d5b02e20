// A module named by a name, not an address, against a name server of the
// test's own (fake_dns.py on port 53 of a loopback address of its own, named in a resolv.conf
// bind-mounted over /etc/resolv.conf in a mount namespace of the program's
// own: the machine's is never touched). One name gets no answer at all, one
// is answered "no such name": each is told as such, and neither holds up
// --check-outputs, --all-off or a live run's start past their bounds, though
// the resolver would wait 10 s.
#include "cli/CliTestSupport.h"
#include "cli/ExitStatus.h"
#include "outputs/ModbusServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

namespace status = cli::status;

// Port 53 of a loopback address of this process's own: tests run side by side.
QString nameServer()
{
    const auto pid = static_cast<unsigned>(::getpid());
    return u"127.83.%1.%2"_s.arg((pid >> 8) & 0xFF).arg(std::max(1U, pid & 0xFF));
}

class ModuleNames : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A mount namespace needs root, as CI runs the tests.
        if (::geteuid() != 0)
            GTEST_SKIP() << "a mount namespace of the program's own needs root";
        ASSERT_TRUE(m_good.Ready());
        ASSERT_EQ(m_dns.ReadLine(10000), u"ready"_s);
        m_resolvConf
            = write(u"resolv.conf"_s, "nameserver " + m_nameServer.toLatin1() + "\noptions timeout:5 attempts:2\n");
    }

    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // The program with the test's resolv.conf, its standard error after its output.
    modbustest::TProgramOutcome run(const QStringList &arguments, qint64 &elapsedMs)
    {
        QStringList command {u"-m"_s, u"/bin/sh"_s, u"-c"_s,
            u"mount --bind \"$0\" /etc/resolv.conf && exec \"$@\" 2>&1"_s, m_resolvConf,
            qEnvironmentVariable("LPT_BUILD_DIR") + u"/bin/lpt-channels"_s};
        command += arguments;
        QElapsedTimer elapsed;
        elapsed.start();
        modbustest::TProgramOutcome outcome = modbustest::RunProgram(u"/usr/bin/unshare"_s, command, 30000);
        elapsedMs = elapsed.elapsed();
        return outcome;
    }

    QString modulesFile()
    {
        return write(u"modules.ini"_s,
            "[Slow]\nKind=modbus-tcp\nHost=relay1.example.lan\nChannels=1-8\n"
            "[Missing]\nKind=modbus-tcp\nHost=missing.example.lan\nChannels=9-16\n"
            "[Good]\nKind=modbus-tcp\nHost=127.0.0.1\nPort="
                + QByteArray::number(m_good.Port()) + "\nChannels=17-24\n");
    }

    QTemporaryDir m_dir;
    modbustest::TModbusServer m_good;
    QString m_nameServer = nameServer();
    modbustest::TProgram m_dns {QString::fromUtf8(LPT_MODBUS_PYTHON), {QString::fromUtf8(LPT_FAKE_DNS), m_nameServer}};
    QString m_resolvConf;
};

TEST_F(ModuleNames, CheckOutputsTellsANameWithNoAnswerFromOneNotFoundWithinItsBound)
{
    qint64 elapsed = 0;
    const modbustest::TProgramOutcome outcome = run({u"--check-outputs"_s, modulesFile()}, elapsed);
    EXPECT_EQ(outcome.Status, status::NoBoard);
    EXPECT_EQ(QString::fromUtf8(outcome.Out),
        u"Slow: modbus-tcp relay1.example.lan:502, каналы 1-8: недоступен: нет соединения (нет ответа от DNS)\n"
        u"Missing: modbus-tcp missing.example.lan:502, каналы 9-16: недоступен: нет соединения (имя не найдено)\n"
        u"Good: modbus-tcp 127.0.0.1:%1, каналы 17-24: доступен\n"_s.arg(m_good.Port()));
    EXPECT_LT(elapsed, 2000 + 2000) << "the 2 s bound and the start, not the resolver's 10 s";
}

TEST_F(ModuleNames, AllOffAndALiveRunsStartKeepTheirBounds)
{
    const QString modules = modulesFile();
    qint64 elapsed = 0;
    const modbustest::TProgramOutcome allOff = run({u"--all-off"_s, u"--outputs"_s, modules}, elapsed);
    EXPECT_EQ(allOff.Status, status::NoBoard);
    EXPECT_EQ(QString::fromUtf8(allOff.Out),
        u"Модуль «Slow» (relay1.example.lan:502): нет соединения (нет ответа от DNS); Модуль «Missing» "
        u"(missing.example.lan:502): нет соединения (имя не найдено)\n"_s);
    EXPECT_LT(elapsed, 2000 + 2000);
    EXPECT_EQ(m_good.Coils(0, 8), modbustest::Bits(8, {}));

    const QString project
        = write(u"show.lpt"_s, clitest::ProjectBytes({{2, 0, 0, true}, {6, 0, 0, true}, {1, 0, 0, false}}));
    const modbustest::TProgramOutcome live = run({u"--run"_s, project, u"--live"_s, u"--outputs"_s, modules}, elapsed);
    EXPECT_EQ(live.Status, status::NoBoard);
    EXPECT_TRUE(QString::fromUtf8(live.Out).endsWith(u". Прогон на плате не начат.\n"_s)) << live.Out.toStdString();
    EXPECT_LT(elapsed, 2000 + 2000 + 2000) << "start-up's All off and the Reach, each bounded";
}

} // namespace
