// The real program with no display: DISPLAY and QT_QPA_PLATFORM unset, and
// Qt's plugin loader telling on standard error about any plugin it loads.
// The commands run all the same, with the bytes, messages and statuses of
// the in-process tests, and load no plugin at all. A live run on a standard
// output nobody reads waits real time for its clock's first second.
#include "CliTestSupport.h"
#include "cli/ExitStatus.h"
#include "support/RawNames.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// The program on the simulated board with no display, not yet started.
void prepareProgram(QProcess &process, const QProcessEnvironment &extra, const QString &outputFile)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString &name : {u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s, u"QT_QPA_PLATFORM"_s})
        environment.remove(name);
    environment.insert(u"QT_DEBUG_PLUGINS"_s, u"1"_s);
    environment.insert(u"INPOUT32_PORT"_s, u"sim"_s);
    for (const QString &name : extra.keys())
        environment.insert(name, extra.value(name));
    process.setProcessEnvironment(environment);
    if (!outputFile.isEmpty())
        process.setStandardOutputFile(outputFile);
    process.setProgram(qEnvironmentVariable("LPT_BUILD_DIR") + u"/bin/lpt-channels"_s);
}

ProcessOutcome runProgram(
    const QStringList &arguments, const QProcessEnvironment &extra = {}, const QString &outputFile = {})
{
    QProcess process;
    prepareProgram(process, extra, outputFile);
    process.setArguments(arguments);
    process.start();
    EXPECT_TRUE(process.waitForFinished(30000)) << "the program did not end";
    ProcessOutcome outcome;
    outcome.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    outcome.out = process.readAllStandardOutput();
    outcome.err = process.readAllStandardError();
    return outcome;
}

// The port library's trace as (address, value) pairs.
std::vector<std::pair<int, int>> traceWrites(const QString &trace)
{
    QFile file(trace);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << trace.toStdString();
    std::vector<std::pair<int, int>> writes;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() == 3)
            writes.emplace_back(fields[1].toInt(), fields[2].toInt());
    }
    return writes;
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
            "  lpt-channels [--live] [--outputs ФАЙЛ] [--serve [АДРЕС:]ПОРТ] [--mqtt ФАЙЛ] [ФАЙЛ]\n"
            "  lpt-channels --check ФАЙЛ\n"
            "  lpt-channels --build ФАЙЛ [--format text|csv|json]\n"
            "  lpt-channels --run ФАЙЛ [--cycle] [--live] [--quiet] [--format text|jsonl] [--outputs ФАЙЛ]\n"
            "                     [--serve [АДРЕС:]ПОРТ] [--mqtt ФАЙЛ] [--start-at ВРЕМЯ]\n"
            "  lpt-channels --all-off [--outputs ФАЙЛ]\n"
            "  lpt-channels --check-outputs ФАЙЛ\n"
            "Подробнее: lpt-channels --help\n"}),
    [](const auto &info) { return info.param.name; });

// The name reaches the program as bytes that are no UTF-8 (a shell passes
// them on as they are), relative and absolute: the file is read all the same.
TEST(ProgramFileNames, AFileNamedWithBytesThatAreNoUtf8IsRead)
{
    const clitest::ProjectFolder folder;
    const rawnames::File file(
        QFile::encodeName(folder.Path(u"caf"_s)) + "\xE9.lpt", ProjectBytes({{5, 0, 0, true}, {3, 1, 0, true}}));
    ASSERT_TRUE(file.made());
    const QString where = QFileInfo(folder.Path(u"caf"_s)).path();

    for (const char *name : {"\"$1/caf$(printf '\\351').lpt\"", "\"caf$(printf '\\351').lpt\""}) {
        QProcess process;
        prepareProgram(process, {}, {});
        const QString program = process.program();
        process.setProgram(u"/bin/sh"_s);
        process.setWorkingDirectory(where);
        process.setArguments({u"-c"_s, u"exec \"$0\" --build "_s + QString::fromLatin1(name), program, where});
        process.start();
        ASSERT_TRUE(process.waitForFinished(30000)) << "the program did not end";
        EXPECT_EQ(process.exitCode(), status::Ok) << name;
        EXPECT_EQ(process.readAllStandardOutput(),
            "Канал  Старт  Финиш  Длительность\n    1      0      5             5\n    2      5      8             3\n")
            << name;
        EXPECT_EQ(process.readAllStandardError(), QByteArray()) << name;
    }
}

// Options the window does not take, with no display at all: the usage and
// status 2, never the window (nor Qt's abort for want of a display).
TEST(ProgramUsage, OptionsTheWindowDoesNotTakeGetTheUsage)
{
    const QList<QStringList> commandLines {{u"--bogus"_s}, {u"--cycle"_s}, {u"--format"_s, u"csv"_s}, {u"-h"_s},
        {u"--Check"_s, u"x.lpt"_s}, {u"--live"_s, u"--cycle"_s, u"show.lpt"_s}};
    for (const QStringList &arguments : commandLines) {
        const ProcessOutcome outcome = runProgram(arguments);
        const std::string shown = arguments.join(u' ').toStdString();
        EXPECT_EQ(outcome.status, status::Usage) << shown;
        EXPECT_EQ(outcome.out, QByteArray()) << shown;
        EXPECT_TRUE(outcome.err.startsWith("lpt-channels: ")) << shown << ": " << outcome.err.toStdString();
        EXPECT_TRUE(outcome.err.endsWith("Подробнее: lpt-channels --help\n")) << shown;
    }
}

// The window with no display: our plain message alone (none of Qt's advice
// to reinstall) and its own status, not an abort; the board is not touched.
TEST(ProgramWindow, WithoutADisplayEndsWithAMessage)
{
    const clitest::ProjectFolder folder;
    const QString trace = folder.Path(u"port.trace"_s);
    QProcessEnvironment extra;
    extra.insert(u"INPOUT32_TRACE"_s, trace);
    for (const QStringList &arguments : {QStringList {}, QStringList {u"--live"_s, u"--"_s, u"-a.lpt"_s}}) {
        const ProcessOutcome outcome = runProgram(arguments, extra);
        EXPECT_EQ(outcome.status, status::NoDisplay) << outcome.err.toStdString();
        EXPECT_EQ(outcome.err.toStdString(),
            "lpt-channels: окно не открывается: нет дисплея, или графический модуль Qt не запускается. "
            "Без окна работают команды --check, --build, --run, --all-off и --check-outputs (lpt-channels --help).\n");
    }
    EXPECT_FALSE(QFile::exists(trace));
}

// The command alone, without the programs it hands command lines to: the
// plain commands still run; the others name the program that did not start
// and end with a status of their own, the board untouched.
TEST(ProgramPrivatePrograms, TheCommandAloneSaysWhichProgramIsMissing)
{
    const clitest::ProjectFolder folder;
    const QString project = folder.Write(u"a.lpt"_s, clitest::ProjectBytes({{3, 0, 0, true}}));
    ASSERT_TRUE(QDir().mkpath(folder.Path(u"bin"_s)));
    const QString alone = folder.Path(u"bin/lpt-channels"_s);
    ASSERT_TRUE(QFile::copy(qEnvironmentVariable("LPT_BUILD_DIR") + u"/bin/lpt-channels"_s, alone));
    const QString trace = folder.Path(u"port.trace"_s);
    QProcessEnvironment extra;
    extra.insert(u"INPOUT32_TRACE"_s, trace);
    // (arguments, status, the program it names; empty for none)
    const struct {
        QStringList arguments;
        int status;
        QString missing;
    } cases[] = {
        {{u"--build"_s, project}, status::Ok, QString()},
        {{project}, status::NoDisplay, u"lpt-channels-window"_s},
        {{u"--check-outputs"_s, folder.Path(u"o.ini"_s)}, status::Failure, u"lpt-channels-devices"_s},
        {{u"--all-off"_s, u"--outputs=o.ini"_s}, status::Failure, u"lpt-channels-devices"_s},
        {{u"--run"_s, project, u"--serve"_s, u"8080"_s}, status::Failure, u"lpt-channels-devices"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        QProcess process;
        prepareProgram(process, extra, {});
        process.setProgram(alone);
        process.setArguments(c.arguments);
        process.start();
        ASSERT_TRUE(process.waitForFinished(30000));
        const QString err = QString::fromUtf8(process.readAllStandardError());
        EXPECT_EQ(process.exitCode(), c.status) << err.toStdString();
        if (c.missing.isEmpty()) {
            EXPECT_EQ(err, QString());
        } else {
            // As the kernel names the command's folder.
            const QString beside = QFileInfo(folder.Path(u"bin"_s)).canonicalFilePath() + u'/' + c.missing;
            EXPECT_TRUE(err.contains(u"не запускается программа «"_s + beside + u"»"_s)) << err.toStdString();
        }
    }
    EXPECT_FALSE(QFile::exists(trace));
}

TEST(ProgramStartAt, ATimePastByMoreThanASecondIsRefusedWithTheBoardOff)
{
    const clitest::ProjectFolder folder;
    const QString project = folder.Write(u"show.lpt"_s, clitest::ProjectBytes({{5, 0, 0, true}}));
    const QString trace = folder.Path(u"port.trace"_s);
    QProcessEnvironment extra;
    extra.insert(u"INPOUT32_TRACE"_s, trace);
    const ProcessOutcome outcome = runProgram(
        {u"--run"_s, project, u"--start-at"_s, u"2020-01-01T00:00:00Z"_s, u"--format"_s, u"jsonl"_s}, extra);
    EXPECT_EQ(outcome.status, status::StartTooLate);
    EXPECT_EQ(outcome.out, QByteArray()) << "nothing played";
    EXPECT_TRUE(QString::fromUtf8(outcome.err).contains(u"уже прошло"_s)) << outcome.err.toStdString();
    EXPECT_EQ(clitest::LatchWrites(traceWrites(trace)), clitest::AllOff()) << "the start-up's All off alone";
}

TEST(ProgramStartAt, ATimeItCannotReadIsAUsageError)
{
    const ProcessOutcome outcome = runProgram({u"--run"_s, u"show.lpt"_s, u"--start-at"_s, u"tonight"_s});
    EXPECT_EQ(outcome.status, status::Usage);
    EXPECT_TRUE(QString::fromUtf8(outcome.err).contains(u"неверное время для «--start-at»: «tonight»"_s))
        << outcome.err.toStdString();
}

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

    EXPECT_EQ(clitest::LatchWrites(traceWrites(trace)), clitest::AllOff());
}

// A trace that is a FIFO nobody reads: the port library refuses it and All
// off goes on untraced, instead of waiting for a reader.
TEST(ProgramAllOff, ATraceThatIsAFifoIsRefused)
{
    const clitest::ProjectFolder folder;
    const QString trace = folder.Path(u"port.trace"_s);
    ASSERT_EQ(::mkfifo(trace.toLocal8Bit().constData(), 0600), 0);
    QProcessEnvironment extra;
    extra.insert(u"INPOUT32_TRACE"_s, trace);
    const ProcessOutcome outcome = runProgram({u"--all-off"_s}, extra);
    EXPECT_EQ(outcome.status, status::Ok);
    EXPECT_EQ(outcome.err,
        "inpout32: using simulated board (INPOUT32_PORT=sim)\n"
        "inpout32: cannot open INPOUT32_TRACE file "
            + trace.toUtf8() + ": not a regular file; not tracing\n");
}

// A FIFO whose buffer is full and whose reader never reads: whatever opens
// it to write blocks in its first write, as on a stalled terminal or journal.
class StalledReader {
public:
    explicit StalledReader(const QString &path) : m_path(path.toStdString())
    {
        EXPECT_EQ(::mkfifo(m_path.c_str(), 0600), 0);
        m_reader = ::open(m_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        EXPECT_GE(m_reader, 0);
        const int writer = ::open(m_path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        EXPECT_GE(writer, 0);
        const std::string block(4096, 'x');
        while (::write(writer, block.data(), block.size()) > 0) { }
        while (::write(writer, block.data(), 1) > 0) { }
        EXPECT_EQ(errno, EAGAIN);
        ::close(writer);
    }
    ~StalledReader() { ::close(m_reader); }
    StalledReader(const StalledReader &) = delete;
    StalledReader &operator=(const StalledReader &) = delete;

private:
    std::string m_path;
    int m_reader = -1;
};

// The simulated board's latches as INPOUT32_SIM_STATE shows them.
QString boardState(const QString &stateFile)
{
    QFile file(stateFile);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
}

const QString AllOffState = u"0 0 0 0 0 0 0 0 0 0 0 0 0"_s;

// Ends the process and says so when it does not end within `limit` ms.
bool endsWithin(QProcess &process, int limit)
{
    if (process.state() == QProcess::NotRunning || process.waitForFinished(limit))
        return true;
    process.kill();
    process.waitForFinished(5000);
    return false;
}

// A live run on the simulated board (its state file and the trace in the
// folder) whose standard output or standard error is a reader that stalls:
// channel 1 from second 0 to 1, channel 2 from 1 to 61.
struct StalledLiveRun {
    clitest::ProjectFolder Folder;
    QString State = Folder.Path(u"board"_s);
    QString Trace = Folder.Path(u"port.trace"_s);
    QString Fifo = Folder.Path(u"stalled.fifo"_s);
    StalledReader Stalled {Fifo};
    QProcess Process;

    // Starts it and waits until second 1 has been played: channel 1 off,
    // channel 2 on (latch 0 holds 2). The tokens of --serve are made in
    // the folder.
    bool StartToSecondOne(
        QProcess::ProcessChannel stalled, const QStringList &more = {}, QProcessEnvironment extra = {})
    {
        const QString project = Folder.Write(u"chain.lpt"_s, ProjectBytes({{1, 0, 0, true}, {60, 1, 0, true}}));
        extra.insert(u"INPOUT32_SIM_STATE"_s, State);
        extra.insert(u"INPOUT32_TRACE"_s, Trace);
        extra.insert(u"XDG_CONFIG_HOME"_s, Folder.Path(u"config"_s));
        prepareProgram(Process, extra, stalled == QProcess::StandardOutput ? Fifo : QString());
        if (stalled == QProcess::StandardError)
            Process.setStandardErrorFile(Fifo);
        Process.setArguments(QStringList {u"--run"_s, project, u"--live"_s} + more);
        Process.start();
        if (!Process.waitForStarted(10000))
            return false;
        return WaitForBoard(u"2 0 0 0 0 0 0 0 0 0 0 0 0"_s);
    }
    bool WaitForBoard(const QString &latches) const
    {
        QElapsedTimer waited;
        waited.start();
        while (boardState(State) != latches && waited.elapsed() < 10000)
            QThread::msleep(20);
        return boardState(State) == latches;
    }
    // Ended by SIGTERM, every output off, the trace's last latch writes All off.
    void ExpectEndedBySigtermAllOff()
    {
        EXPECT_EQ(Process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(Process.exitCode(), 128 + SIGTERM);
        EXPECT_EQ(boardState(State), AllOffState);
        const auto latches = clitest::LatchWrites(traceWrites(Trace));
        ASSERT_GE(latches.size(), 13U);
        EXPECT_EQ(decltype(latches)(latches.end() - 13, latches.end()), clitest::AllOff());
    }
};

// A live run whose standard output is never read still plays its seconds,
// takes SIGTERM and ends with every output off: the lines wait on a thread
// of their own, and the program ends without them.
TEST(ProgramRun, AStalledOutputHoldsUpNeitherTheRunNorItsEnd)
{
    StalledLiveRun run;
    ASSERT_TRUE(run.StartToSecondOne(QProcess::StandardOutput)) << "the run did not reach second 1";
    run.Process.terminate();
    ASSERT_TRUE(endsWithin(run.Process, 5000)) << "the run did not end after SIGTERM";
    run.ExpectEndedBySigtermAllOff();
    EXPECT_TRUE(run.Process.readAllStandardError().endsWith("Прогон остановлен сигналом SIGTERM.\n"));
}

// A port library whose load waits for ever: the signals that end the
// program still end it, with the shell's status for them.
TEST(ProgramSignals, EndALoadThatWaitsForEver)
{
    const clitest::ProjectFolder folder;
    const QString fifo = folder.Path(u"never-read"_s);
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    const QString mark = folder.Path(u"loading"_s);
    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        QFile::remove(mark);
        QProcessEnvironment extra;
        extra.insert(u"LD_LIBRARY_PATH"_s, QString::fromUtf8(LPT_TEST_WAITING_LIBRARY_DIR));
        extra.insert(u"LPT_TEST_LOAD_MARK"_s, mark);
        extra.insert(u"LPT_TEST_LOAD_WAITS_ON"_s, fifo);
        QProcess process;
        prepareProgram(process, extra, {});
        process.setArguments({u"--all-off"_s});
        process.start();
        ASSERT_TRUE(process.waitForStarted(10000));
        QElapsedTimer waited;
        waited.start();
        while (!QFile::exists(mark) && waited.elapsed() < 10000)
            QThread::msleep(10);
        ASSERT_TRUE(QFile::exists(mark)) << "the library was not loaded";
        ::kill(static_cast<pid_t>(process.processId()), signalNumber);
        ASSERT_TRUE(endsWithin(process, 10000)) << "signal " << signalNumber << " was swallowed";
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 128 + signalNumber);
    }
}

// A run whose standard error nobody reads, ended by SIGTERM: the board goes
// off and the program ends, its message on standard error waiting for no
// one; a second SIGTERM on the way changes nothing of that.
TEST(ProgramRun, AStalledStandardErrorHoldsUpNotTheEnd)
{
    StalledLiveRun run;
    ASSERT_TRUE(run.StartToSecondOne(QProcess::StandardError)) << "the run did not reach second 1";
    const auto pid = static_cast<pid_t>(run.Process.processId());
    ::kill(pid, SIGTERM);
    EXPECT_TRUE(run.WaitForBoard(AllOffState));
    ::kill(pid, SIGTERM);
    ASSERT_TRUE(endsWithin(run.Process, 10000)) << "the run did not end after SIGTERM";
    run.ExpectEndedBySigtermAllOff();
    EXPECT_TRUE(run.Process.readAllStandardOutput().endsWith("Стоп: выкл 2\n"));
}

// SIGTERM while the end's All off of a run that ended by itself is being
// written (the trace shows it begun): the All off is written whole, the last
// line and the signal's message come out, and the status is the signal's.
TEST(ProgramSignals, DuringTheEndsAllOffKeepTheLastLinesAndTheStatus)
{
    const clitest::ProjectFolder folder;
    const QString project = folder.Write(u"one.lpt"_s, ProjectBytes({{1, 0, 0, true}}));
    const QString trace = folder.Path(u"port.trace"_s);
    QProcessEnvironment extra;
    extra.insert(u"INPOUT32_TRACE"_s, trace);
    QProcess process;
    prepareProgram(process, extra, {});
    process.setArguments({u"--run"_s, project});
    process.start();
    ASSERT_TRUE(process.waitForStarted(10000));
    // Start-up's All off, then nothing until the end's: 13 latch writes of
    // 6 port writes each, 20 ms per latch.
    const std::size_t allOffWrites = 13 * 6;
    QElapsedTimer waited;
    waited.start();
    const auto written = [&trace] { return QFile::exists(trace) ? traceWrites(trace).size() : 0; };
    while (written() <= allOffWrites && waited.elapsed() < 10000)
        QThread::msleep(2);
    const std::size_t atSignal = written();
    ASSERT_GT(atSignal, allOffWrites) << "the run did not end";
    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    ASSERT_TRUE(endsWithin(process, 10000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << "ended by the signal itself";
    EXPECT_EQ(process.exitCode(), 128 + SIGTERM);
    EXPECT_EQ(process.readAllStandardOutput(), "Секунда 0: вкл 1\nСекунда 1: выкл 1\nСтоп\n");
    EXPECT_EQ(process.readAllStandardError(),
        "inpout32: using simulated board (INPOUT32_PORT=sim)\nПрогон остановлен сигналом SIGTERM.\n");
    auto expected = clitest::AllOff();
    expected.insert(expected.end(), expected.begin(), expected.end());
    EXPECT_EQ(clitest::LatchWrites(traceWrites(trace)), expected);
    EXPECT_LT(atSignal, 2 * allOffWrites) << "the end's All off was over before the signal";
}

// A burst of SIGTERM through a live run's end, one every fraction of a
// millisecond until the program is gone: the first ends the run, the others change
// nothing, and none takes the last lines or the status with it.
TEST(ProgramSignals, ABurstKeepsTheLastLinesAndTheStatus)
{
    const clitest::ProjectFolder folder;
    const QString project = folder.Write(u"chain.lpt"_s, ProjectBytes({{1, 0, 0, true}, {60, 1, 0, true}}));
    const QString state = folder.Path(u"board"_s);
    QProcessEnvironment extra;
    extra.insert(u"INPOUT32_SIM_STATE"_s, state);
    QProcess process;
    prepareProgram(process, extra, {});
    process.setArguments({u"--run"_s, project, u"--live"_s});
    process.start();
    ASSERT_TRUE(process.waitForStarted(10000));
    QElapsedTimer waited;
    waited.start();
    while (boardState(state) != u"2 0 0 0 0 0 0 0 0 0 0 0 0"_s && waited.elapsed() < 10000)
        QThread::msleep(20);
    const auto pid = static_cast<pid_t>(process.processId());
    for (int sent = 0; sent < 20000 && process.state() != QProcess::NotRunning; ++sent) {
        ::kill(pid, SIGTERM);
        ::usleep(200);
        if (sent % 50 == 49)
            process.waitForFinished(1);
    }
    ASSERT_TRUE(endsWithin(process, 10000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << "ended by the signal itself";
    EXPECT_EQ(process.exitCode(), 128 + SIGTERM);
    EXPECT_TRUE(process.readAllStandardOutput().endsWith("\nСтоп: выкл 2\n"));
    EXPECT_EQ(process.readAllStandardError(),
        "inpout32: using simulated board (INPOUT32_PORT=sim); latch values in " + state.toUtf8()
            + "\nПрогон остановлен сигналом SIGTERM.\n");
    EXPECT_EQ(boardState(state), AllOffState);
}

// A port nobody listens on now, for --serve.
quint16 freePort()
{
    QTcpServer probe;
    EXPECT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    return probe.serverPort();
}

// A WebSocket upgrade of the event stream with no token, sent on its own
// connection; not waited for.
std::unique_ptr<QTcpSocket> sendUpgradeWithoutToken(quint16 port)
{
    auto socket = std::make_unique<QTcpSocket>();
    socket->connectToHost(QHostAddress::LocalHost, port);
    if (!socket->waitForConnected(5000))
        return socket;
    socket->write("GET /api/v1/events HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port)
        + "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
          "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
    socket->flush();
    return socket;
}

// The status line of the server's answer to such an upgrade; empty when
// none came within 5 s (the server's thread held up).
QByteArray refusedUpgrade(quint16 port)
{
    const std::unique_ptr<QTcpSocket> socket = sendUpgradeWithoutToken(port);
    QElapsedTimer waited;
    waited.start();
    while (!socket->canReadLine() && waited.elapsed() < 5000 && socket->state() == QAbstractSocket::ConnectedState)
        socket->waitForReadyRead(100);
    return socket->canReadLine() ? socket->readLine().trimmed() : QByteArray();
}

constexpr int Upgrades = 200;

// A live run served, its standard error a reader that stalls, hammered with
// WebSocket upgrades by a client without a token: each is refused at once,
// and SIGTERM amid a burst of them ends the run with every output off.
// Qt's plugin loader may tell of the TLS plugins that serving loads: its
// messages wait in the queue as the program's own do.
class ServedWithAStalledStandardError : public ::testing::TestWithParam<const char *> { };

TEST_P(ServedWithAStalledStandardError, UpgradesWithoutATokenHoldUpNotTheEnd)
{
    StalledLiveRun run;
    const quint16 port = freePort();
    QProcessEnvironment extra;
    extra.insert(u"QT_DEBUG_PLUGINS"_s, QString::fromLatin1(GetParam()));
    ASSERT_TRUE(run.StartToSecondOne(QProcess::StandardError, {u"--serve"_s, QString::number(port)}, extra))
        << "the run did not reach second 1";
    for (int upgrade = 0; upgrade < Upgrades; ++upgrade)
        ASSERT_EQ(refusedUpgrade(port), "HTTP/1.1 401 Unauthorized") << "upgrade " << upgrade;
    std::vector<std::unique_ptr<QTcpSocket>> burst;
    for (int upgrade = 0; upgrade < Upgrades; ++upgrade)
        burst.push_back(sendUpgradeWithoutToken(port));
    run.Process.terminate();
    ASSERT_TRUE(endsWithin(run.Process, 5000)) << "the run did not end after SIGTERM";
    run.ExpectEndedBySigtermAllOff();
}

INSTANTIATE_TEST_SUITE_P(PluginLoader, ServedWithAStalledStandardError, ::testing::Values("0", "1"),
    [](const auto &info) { return std::string(info.param[0] == '1' ? "Telling" : "Silent"); });

// What a client without a token does is no line on standard error: a
// journal's rate limit would drop the run's own lines among them.
TEST(ProgramRun, UpgradesWithoutATokenWriteNothing)
{
    const clitest::ProjectFolder folder;
    const QString project = folder.Write(u"long.lpt"_s, ProjectBytes({{60, 0, 0, true}}));
    const quint16 port = freePort();
    QProcessEnvironment extra;
    extra.insert(u"XDG_CONFIG_HOME"_s, folder.Path(u"config"_s));
    // Serving loads Qt's TLS plugins, of which the loader would tell.
    extra.insert(u"QT_DEBUG_PLUGINS"_s, u"0"_s);
    QProcess process;
    prepareProgram(process, extra, {});
    process.setArguments({u"--run"_s, project, u"--serve"_s, QString::number(port)});
    process.start();
    ASSERT_TRUE(process.waitForStarted(10000));
    const QByteArray page = "Страница управления: http://127.0.0.1:" + QByteArray::number(port) + "/\n";
    QByteArray err;
    QElapsedTimer waited;
    waited.start();
    process.setReadChannel(QProcess::StandardError);
    while (!err.contains(page) && waited.elapsed() < 10000) {
        process.waitForReadyRead(100);
        err += process.readAllStandardError();
    }
    ASSERT_TRUE(err.contains(page)) << err.toStdString();
    for (int upgrade = 0; upgrade < Upgrades; ++upgrade)
        ASSERT_EQ(refusedUpgrade(port), "HTTP/1.1 401 Unauthorized") << "upgrade " << upgrade;
    process.terminate();
    ASSERT_TRUE(endsWithin(process, 5000));
    err += process.readAllStandardError();
    EXPECT_EQ(process.exitCode(), 128 + SIGTERM);
    const QByteArray expected
        = "inpout32: using simulated board (INPOUT32_PORT=sim)\n" + page + "Прогон остановлен сигналом SIGTERM.\n";
    EXPECT_EQ(err.toStdString(), expected.toStdString());
}

} // namespace
