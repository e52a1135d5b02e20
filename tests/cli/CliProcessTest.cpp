// The real program with no display: DISPLAY and QT_QPA_PLATFORM unset, and
// Qt's plugin loader telling on standard error about any plugin it loads.
// The commands run all the same, with the bytes, messages and statuses of
// the in-process tests, and load no plugin at all.
#include "CliTestSupport.h"
#include "cli/ExitStatus.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <string>

using namespace Qt::StringLiterals;
using clitest::Channel;
using clitest::ProjectBytes;

namespace {

namespace status = cli::status;

struct ProcessOutcome {
    int status = -1;
    QByteArray out;
    QByteArray err;
};

ProcessOutcome runProgram(
    const QStringList &arguments, const QProcessEnvironment &extra = {}, const QString &outputFile = {})
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString &name : {u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s, u"QT_QPA_PLATFORM"_s})
        environment.remove(name);
    environment.insert(u"QT_DEBUG_PLUGINS"_s, u"1"_s);
    environment.insert(u"INPOUT32_PORT"_s, u"sim"_s);
    for (const QString &name : extra.keys())
        environment.insert(name, extra.value(name));
    QProcess process;
    process.setProcessEnvironment(environment);
    if (!outputFile.isEmpty())
        process.setStandardOutputFile(outputFile);
    process.start(qEnvironmentVariable("LPT_BUILD_DIR") + u"/bin/lpt-channels"_s, arguments);
    EXPECT_TRUE(process.waitForFinished(30000)) << "the program did not end";
    ProcessOutcome outcome;
    outcome.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    outcome.out = process.readAllStandardOutput();
    outcome.err = process.readAllStandardError();
    return outcome;
}

struct ProcessCase {
    std::string name;
    QStringList arguments; // "GOOD", "INACTIVE" and "MISSING" stand for files
    int status;
    QByteArray out;
    QByteArray err; // "%1" stands for the path of MISSING
};

void PrintTo(const ProcessCase &c, std::ostream *os)
{
    *os << c.name;
}

class Program : public ::testing::TestWithParam<ProcessCase> { };

TEST_P(Program, RunsWithoutDisplayOrPlugins)
{
    const ProcessCase &c = GetParam();
    const clitest::ProjectFolder folder;
    QStringList arguments = c.arguments;
    const QString missing = folder.Path(u"нет.lpt"_s);
    arguments.replaceInStrings(
        u"GOOD"_s, folder.Write(u"good.lpt"_s, ProjectBytes({{5, 0, 0, true}, {3, 1, 0, true}})));
    arguments.replaceInStrings(u"INACTIVE"_s, folder.Write(u"off.lpt"_s, ProjectBytes({{5, 0, 0, false}})));
    arguments.replaceInStrings(u"MISSING"_s, missing);

    const ProcessOutcome outcome = runProgram(arguments);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.out, c.out);
    EXPECT_EQ(outcome.err, QByteArray(c.err).replace("%1", missing.toUtf8()));
}

INSTANTIATE_TEST_SUITE_P(Commands, Program,
    ::testing::Values(ProcessCase {"CheckGood", {u"--check"_s, u"GOOD"_s}, status::Ok, {}, {}},
        ProcessCase {"CheckMissing", {u"--check"_s, u"MISSING"_s}, status::Unreadable, {},
            "Не могу прочитать файл «%1»: нет такого файла.\n"},
        ProcessCase {"BuildCsv", {u"--build"_s, u"GOOD"_s, u"--format"_s, u"csv"_s}, status::Ok,
            "Канал,Старт,Финиш,Длительность\n1,0,5,5\n2,5,8,3\n", {}},
        ProcessCase {"BuildText", {u"--build=GOOD"_s}, status::Ok,
            "Канал  Старт  Финиш  Длительность\n    1      0      5             5\n    2      5      8             3\n",
            {}},
        ProcessCase {
            "BuildAllInactive", {u"--build"_s, u"INACTIVE"_s}, status::AllInactive, {}, "Все каналы выключены.\n"},
        ProcessCase {"Version", {u"--version"_s}, status::Ok, "lpt-channels " LPT_TEST_VERSION "\n", {}},
        ProcessCase {"UnknownOption", {u"--build"_s, u"GOOD"_s, u"--colour"_s}, status::Usage, {},
            "lpt-channels: неизвестный параметр «--colour»\n"
            "Использование:\n"
            "  lpt-channels [--live] [ФАЙЛ]\n"
            "  lpt-channels --check ФАЙЛ\n"
            "  lpt-channels --build ФАЙЛ [--format text|csv|json]\n"
            "  lpt-channels --run ФАЙЛ [--cycle] [--live]\n"
            "  lpt-channels --all-off\n"
            "Подробнее: lpt-channels --help\n"}),
    [](const auto &info) { return info.param.name; });

TEST(ProgramHelp, IsTheRunnersHelp)
{
    const ProcessOutcome outcome = runProgram({u"--help"_s});
    EXPECT_EQ(outcome.status, status::Ok);
    EXPECT_TRUE(outcome.out.startsWith("Использование:\n")) << outcome.out.toStdString();
    EXPECT_TRUE(outcome.out.contains("man lpt-channels"));
    EXPECT_EQ(outcome.err, QByteArray());
}

// A table that cannot be written is no success.
TEST(ProgramOutput, AFullDeviceFailsTheCommand)
{
    const clitest::ProjectFolder folder;
    const QString project = folder.Write(u"good.lpt"_s, ProjectBytes({{5, 0, 0, true}}));
    for (const QStringList &arguments : {QStringList {u"--build"_s, project}, QStringList {u"--help"_s}}) {
        const ProcessOutcome outcome = runProgram(arguments, {}, u"/dev/full"_s);
        EXPECT_EQ(outcome.status, status::Failure) << arguments.join(u' ').toStdString();
        EXPECT_EQ(outcome.err, "lpt-channels: не удалось записать в стандартный вывод\n");
    }
}

// All off through the real port library, on its simulated board: every
// latch written 0, in order, and nothing on standard error but the
// library's own line.
TEST(ProgramAllOff, WritesEveryLatchThroughThePortLibrary)
{
    const clitest::ProjectFolder folder;
    const QString trace = folder.Path(u"port.trace"_s);
    QProcessEnvironment extra;
    extra.insert(u"INPOUT32_TRACE"_s, trace);
    const ProcessOutcome outcome = runProgram({u"--all-off"_s}, extra);
    EXPECT_EQ(outcome.status, status::Ok);
    EXPECT_EQ(outcome.out, QByteArray());
    EXPECT_EQ(outcome.err, "inpout32: using simulated board (INPOUT32_PORT=sim)\n");

    QFile file(trace);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    std::vector<std::pair<int, int>> writes;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() == 3)
            writes.emplace_back(fields[1].toInt(), fields[2].toInt());
    }
    EXPECT_EQ(clitest::LatchWrites(writes), clitest::AllOff());
}

} // namespace
