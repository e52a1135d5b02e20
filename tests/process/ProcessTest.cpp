// The process layer against a stand-in viewer of our own.
#include "platform/Process.h"
#include "ProcessTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <ostream>

#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace processtest;

namespace {

class ProcessTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    void TearDown() override
    {
        // Recording ends first, so the signals of the clean-up below are not recorded.
        stopRecordingSignals();
        for (PROCESS_INFORMATION &pi : m_started) {
            DWORD code = 0;
            // A viewer that has already ended is left alone; one in "wait" mode would otherwise
            // outlive the test.
            if (GetExitCodeProcess(pi.hProcess, &code) && code == STILL_ACTIVE)
                TerminateProcess(pi.hProcess, 0);
            CloseHandle(pi.hProcess);
            CloseHandle(pi.hThread);
        }
    }

    QString path(const QString &name) const { return m_dir.filePath(name); }
    QString reportPath() const { return path(u"report.txt"_s); }

    // Starts the stand-in in mode; its report goes to reportPath().
    PROCESS_INFORMATION start(const QByteArray &mode, const QString &commandLine = u" x"_s)
    {
        // Without this, a second start() in the same test would find the first viewer's report,
        // and startReady() would return too early.
        QFile::remove(reportPath());
        // The child inherits the environment as it is at CreateProcess, so the guards need to last
        // no longer than this function.
        EnvGuard modeGuard("STANDIN_MODE", mode);
        EnvGuard reportGuard("STANDIN_REPORT", QFile::encodeName(reportPath()));
        PROCESS_INFORMATION pi;
        EXPECT_TRUE(CreateProcess(standInViewer(), commandLine, &pi));
        m_started.push_back(pi);
        return pi;
    }

    // Starts it and waits until it is ready (its signal handling is set up).
    PROCESS_INFORMATION startReady(const QByteArray &mode)
    {
        PROCESS_INFORMATION pi = start(mode);
        // The report file doubles as the ready sign. A SIGTERM sent before the handler is set up
        // would kill a "term-exit:42" viewer, and the test would see 5 instead of 42.
        EXPECT_TRUE(eventually([&] { return QFile::exists(reportPath()); }));
        return pi;
    }

    static DWORD exitCode(HANDLE h)
    {
        // A value no test expects, so a query that fails to fill in the code cannot pass for a
        // real answer such as 0.
        DWORD code = 0xDEAD;
        EXPECT_TRUE(GetExitCodeProcess(h, &code));
        return code;
    }

    QTemporaryDir m_dir;
    std::vector<PROCESS_INFORMATION> m_started;
};

TEST_F(ProcessTest, StartedViewerIsStillActiveUntilTerminatedThenCollected)
{
    const PROCESS_INFORMATION pi = startReady("wait");
    ASSERT_NE(pi.hProcess, nullptr);
    ASSERT_NE(pi.hThread, nullptr);
    EXPECT_NE(pi.hProcess, pi.hThread);
    ASSERT_GT(pi.dwProcessId, 0u);
    // The thread id is simply the process id; the two handles are nevertheless distinct and must
    // be closed separately.
    EXPECT_EQ(pi.dwThreadId, pi.dwProcessId);
    const pid_t pid = static_cast<pid_t>(pi.dwProcessId);
    EXPECT_EQ(exitCode(pi.hProcess), STILL_ACTIVE);
    // A session of its own: our terminal's hang-up or Ctrl+C does not reach it.
    EXPECT_EQ(getsid(pid), pid);

    ASSERT_TRUE(TerminateProcess(pi.hProcess, 0));
    // Collected by the time TerminateProcess returns.
    EXPECT_TRUE(noChildOfOurs(pid));
    // The code outlives the process: the child is already collected, but its open handle still
    // gives the 0 passed to TerminateProcess.
    EXPECT_EQ(exitCode(pi.hProcess), 0u);
}

struct ExitCase {
    const char *mode;
    DWORD expected;
};

void PrintTo(const ExitCase &c, std::ostream *os)
{
    *os << c.mode;
}

class ExitCodeTest : public ProcessTest, public ::testing::WithParamInterface<ExitCase> { };

TEST_P(ExitCodeTest, ViewerThatEndsByItselfReportsItsRealExitCode)
{
    const PROCESS_INFORMATION pi = start(GetParam().mode);
    // Waiting first is needed, as the viewer may still be running when start() returns.
    ASSERT_TRUE(endsWithin(pi.hProcess));
    EXPECT_EQ(exitCode(pi.hProcess), GetParam().expected);
    // Asked again, after collection, the answer stays.
    EXPECT_EQ(exitCode(pi.hProcess), GetParam().expected);
    EXPECT_TRUE(noChildOfOurs(static_cast<pid_t>(pi.dwProcessId)));
}

// An exit status is passed on as it is, up to 255, the largest a POSIX process can have. Death by
// a signal reads as 128 plus its number, as in a shell: 15 gives 143 and 9 gives 137.
INSTANTIATE_TEST_SUITE_P(Codes, ExitCodeTest,
    ::testing::Values(ExitCase {"exit:0", 0}, ExitCase {"exit:3", 3}, ExitCase {"exit:255", 255},
        ExitCase {"raise:10", 128 + SIGUSR1}, ExitCase {"raise:15", 128 + SIGTERM},
        ExitCase {"raise:9", 128 + SIGKILL}));

TEST_F(ProcessTest, ExitCodeIsStillActiveWhileRunningThenTheRealOne)
{
    const QString fifo = path(u"release"_s);
    // The fifo and its variable must exist before start(), because the viewer looks for them as it
    // runs.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EnvGuard fifoGuard("STANDIN_FIFO", QFile::encodeName(fifo));
    const PROCESS_INFORMATION pi = start("fifo:7");

    // It blocks on the fifo until we open and close it.
    EXPECT_EQ(exitCode(pi.hProcess), STILL_ACTIVE);
    EXPECT_EQ(exitCode(pi.hProcess), STILL_ACTIVE);
    {
        QFile release(fifo);
        // Opening a fifo for writing blocks until a reader has it open, so this also waits for the
        // viewer to get there. The end of the block closes the file, which lets the viewer go on.
        ASSERT_TRUE(release.open(QIODevice::WriteOnly));
        release.write("go");
    }
    ASSERT_TRUE(endsWithin(pi.hProcess));
    EXPECT_EQ(exitCode(pi.hProcess), 7u);
}

TEST_F(ProcessTest, ViewerClosedByTheUserIsCollectedWithoutAnyoneAsking)
{
    const PROCESS_INFORMATION pi = start("exit:4");
    const pid_t pid = static_cast<pid_t>(pi.dwProcessId);
    // Nothing here queries or waits through the layer: the reaper must do it.
    EXPECT_TRUE(eventually([&] { return QFile::exists(reportPath()); }));
    // noChildOfOurs() is polled instead of asking through a handle, so that a query cannot do the
    // collecting itself.
    EXPECT_TRUE(eventually([&] { return noChildOfOurs(pid); }));
    EXPECT_EQ(exitCode(pi.hProcess), 4u);
}

struct TerminateCase {
    const char *mode;
    std::vector<int> sent;
    DWORD expected;
};

void PrintTo(const TerminateCase &c, std::ostream *os)
{
    *os << c.mode;
}

class TerminateTest : public ProcessTest, public ::testing::WithParamInterface<TerminateCase> { };

TEST_P(TerminateTest, TerminateSendsTermThenKillAfterTheGraceAndCollects)
{
    // 50 ms keep the case that ignores SIGTERM short, as it has to sit out the whole grace. The
    // old value is put back right after the call, so other tests are not affected.
    const auto previousGrace = processes::setTerminateGrace(std::chrono::milliseconds(50));
    const PROCESS_INFORMATION pi = startReady(GetParam().mode);
    const pid_t pid = static_cast<pid_t>(pi.dwProcessId);
    // Switched on once the viewer is ready, so the list holds just what TerminateProcess sends.
    recordSignals();

    EXPECT_TRUE(TerminateProcess(pi.hProcess, 5));
    processes::setTerminateGrace(previousGrace);

    std::vector<std::pair<pid_t, int>> expected;
    for (int s : GetParam().sent)
        expected.emplace_back(pid, s);
    // Compares process, signal and order: ignore-term must give SIGTERM and then SIGKILL to the
    // same pid, while the others must get no SIGKILL.
    EXPECT_EQ(recordedSignals(), expected);
    EXPECT_TRUE(noChildOfOurs(pid));
    // A viewer killed by TerminateProcess reports the code asked for, 5, whereas one that raises
    // SIGTERM itself reports 143. If it exits in its handler, its own code, 42, wins.
    EXPECT_EQ(exitCode(pi.hProcess), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Ways, TerminateTest,
    ::testing::Values(
        // Dies of SIGTERM: the code asked for, as on the old platform.
        TerminateCase {"wait", {SIGTERM}, 5},
        // Handles SIGTERM and leaves with a code of its own.
        TerminateCase {"term-exit:42", {SIGTERM}, 42},
        // Ignores SIGTERM: SIGKILL after the grace.
        TerminateCase {"ignore-term", {SIGTERM, SIGKILL}, 5}));

TEST_F(ProcessTest, TerminatingAnEndedOrTerminatedProcessSignalsNothing)
{
    const PROCESS_INFORMATION ended = start("exit:6");
    ASSERT_TRUE(endsWithin(ended.hProcess));
    const PROCESS_INFORMATION killed = startReady("wait");
    ASSERT_TRUE(TerminateProcess(killed.hProcess, 1));

    // Starts after the first termination of killed, whose SIGTERM would otherwise be in the list.
    recordSignals();
    EXPECT_FALSE(TerminateProcess(ended.hProcess, 0));
    EXPECT_FALSE(TerminateProcess(killed.hProcess, 0));
    EXPECT_TRUE(recordedSignals().empty());
    // The refused calls asked for code 0; the codes 6 and 1 show that they did not overwrite the
    // result.
    EXPECT_EQ(exitCode(ended.hProcess), 6u);
    EXPECT_EQ(exitCode(killed.hProcess), 1u);
}

TEST_F(ProcessTest, TwoViewersAreTrackedSeparately)
{
    const PROCESS_INFORMATION first = startReady("wait");
    const PROCESS_INFORMATION second = startReady("wait");
    ASSERT_NE(first.dwProcessId, second.dwProcessId);
    EXPECT_NE(first.hProcess, second.hProcess);

    ASSERT_TRUE(TerminateProcess(second.hProcess, 2));
    EXPECT_EQ(exitCode(second.hProcess), 2u);
    EXPECT_EQ(exitCode(first.hProcess), STILL_ACTIVE);
    // Signal 0 delivers nothing and just checks that the process exists, which confirms the
    // layer's answer independently.
    EXPECT_EQ(kill(static_cast<pid_t>(first.dwProcessId), 0), 0);

    ASSERT_TRUE(TerminateProcess(first.hProcess, 1));
    EXPECT_EQ(exitCode(first.hProcess), 1u);
    EXPECT_EQ(exitCode(second.hProcess), 2u);
}

TEST_F(ProcessTest, OpenProcessRefusesProcessesWeDidNotStart)
{
    // The parent and this very process are alive and still refused: what counts is that the layer
    // started the process, not that the id exists.
    for (const pid_t foreign : {getppid(), getpid(), pid_t(1), pid_t(0), pid_t(4194303)})
        EXPECT_EQ(OpenProcess(PROCESS_QUERY_INFORMATION, false, static_cast<DWORD>(foreign)), nullptr) << foreign;
}

TEST_F(ProcessTest, OpenProcessGivesOnlyTheRightsAskedFor)
{
    const PROCESS_INFORMATION pi = startReady("wait");
    const HANDLE query = OpenProcess(PROCESS_QUERY_INFORMATION, false, pi.dwProcessId);
    ASSERT_NE(query, nullptr);
    EXPECT_EQ(exitCode(query), STILL_ACTIVE);
    // The refusal must leave the viewer running, because the terminate handle below still has to
    // end it.
    EXPECT_FALSE(TerminateProcess(query, 0));

    const HANDLE terminate = OpenProcess(PROCESS_TERMINATE, false, pi.dwProcessId);
    ASSERT_NE(terminate, nullptr);
    DWORD code = 0;
    EXPECT_FALSE(GetExitCodeProcess(terminate, &code));
    EXPECT_TRUE(TerminateProcess(terminate, 0));
    // The query handle sees the code set through the other handle, as both stand for one process.
    EXPECT_EQ(exitCode(query), 0u);
    EXPECT_TRUE(CloseHandle(query));
    EXPECT_TRUE(CloseHandle(terminate));
}

TEST_F(ProcessTest, EndedViewerCanBeOpenedWhileAHandleIsKeptAndNotAfterwards)
{
    // The close steps: the viewer was closed by the user long ago; opening it by
    // its id must give its real code, not a stranger that got the id.
    PROCESS_INFORMATION pi = start("exit:9");
    ASSERT_TRUE(endsWithin(pi.hProcess));
    // The viewer has ended, but the handles in pi keep its record, so its id can still be opened
    // and gives 9.
    const HANDLE opened = OpenProcess(PROCESS_QUERY_INFORMATION, false, pi.dwProcessId);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(exitCode(opened), 9u);
    EXPECT_TRUE(CloseHandle(opened));

    EXPECT_TRUE(CloseHandle(pi.hProcess));
    EXPECT_TRUE(CloseHandle(pi.hThread));
    // TearDown() must not close these handles a second time.
    m_started.clear();
    // Gone once its reaper has let go of it, as a process object whose last handle was closed.
    EXPECT_TRUE(eventually([&] {
        const HANDLE again = OpenProcess(PROCESS_QUERY_INFORMATION, false, pi.dwProcessId);
        // A handle that was still obtained is closed at once, since keeping it would itself hold
        // the record alive; "&& false" then makes the poll try again.
        return !again || (CloseHandle(again) && false);
    }));
}

struct ArgumentCase {
    const char *name;
    QString commandLine;
    QStringList expected; // after argv[0]
};

void PrintTo(const ArgumentCase &c, std::ostream *os)
{
    *os << c.name;
}

class ArgumentTest : public ProcessTest, public ::testing::WithParamInterface<ArgumentCase> { };

TEST_P(ArgumentTest, ViewerGetsTheTrimmedCommandLineAsOneArgument)
{
    // Set in our own environment and read back from the report, to show that the viewer inherits
    // it.
    EnvGuard mark("STANDIN_MARK", "inherited");
    const PROCESS_INFORMATION pi = start("exit:0", GetParam().commandLine);
    ASSERT_TRUE(endsWithin(pi.hProcess));
    const auto report = readReport(reportPath());
    ASSERT_TRUE(report);
    // front() on an empty list is undefined, so the test stops here if nothing was reported.
    ASSERT_FALSE(report->argv.isEmpty());
    EXPECT_EQ(report->argv.front(), standInViewer());
    EXPECT_EQ(report->argv.mid(1), GetParam().expected);
    EXPECT_EQ(report->cwd, QDir::currentPath());
    EXPECT_EQ(report->mark, u"inherited"_s);
}

// Blanks at the ends are cut, those inside are kept and do not split: " /home/user/my
// programs/lpt/help.chm" arrives as one argument. An empty or blank line gives no argument at all,
// not an empty one.
INSTANTIATE_TEST_SUITE_P(CommandLines, ArgumentTest,
    ::testing::Values(ArgumentCase {"PathAfterABlank", u" /opt/lpt/bin/help.chm"_s, {u"/opt/lpt/bin/help.chm"_s}},
        ArgumentCase {
            "PathWithBlanks", u" /home/user/my programs/lpt/help.chm"_s, {u"/home/user/my programs/lpt/help.chm"_s}},
        ArgumentCase {"CyrillicPathWithTrailingBlanks", u" /home/пользователь/Каналы/help.chm  "_s,
            {u"/home/пользователь/Каналы/help.chm"_s}},
        ArgumentCase {"BareName", u"help.chm"_s, {u"help.chm"_s}}, ArgumentCase {"Empty", QString(), {}},
        ArgumentCase {"OnlyBlanks", u"   "_s, {}}));

TEST_F(ProcessTest, ProgramThatCannotRunIsNotStarted)
{
    // Three files that exist but cannot run: one without execute permission, one executable
    // without a known format, and one whose interpreter is missing. The loop adds a missing path,
    // a directory and an empty name.
    QFile plain(path(u"not-executable"_s));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.write("#!/bin/sh\nexit 0\n");
    plain.close();
    QFile garbage(path(u"garbage"_s));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("\x01\x02 not a program");
    garbage.close();
    ASSERT_TRUE(garbage.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QFile badInterpreter(path(u"bad-interpreter"_s));
    ASSERT_TRUE(badInterpreter.open(QIODevice::WriteOnly));
    badInterpreter.write("#!/nonexistent/shell\n");
    badInterpreter.close();
    ASSERT_TRUE(badInterpreter.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    const int handlesBefore = processes::openHandles();
    for (const QString &program : {u"/nonexistent/dir/hh"_s, plain.fileName(), garbage.fileName(),
             badInterpreter.fileName(), m_dir.path(), QString()}) {
        PROCESS_INFORMATION pi;
        // A marker: if it is still 77 afterwards, the failed call has not written to the
        // structure.
        pi.dwProcessId = 77;
        EXPECT_FALSE(CreateProcess(program, u" help.chm"_s, &pi)) << qPrintable(program);
        EXPECT_EQ(pi.hProcess, nullptr);
        EXPECT_EQ(pi.dwProcessId, 77u);
    }
    // Six failed starts must not leave a handle behind.
    EXPECT_EQ(processes::openHandles(), handlesBefore);
}

TEST_F(ProcessTest, ClosedAndUnknownHandlesFailCleanly)
{
    PROCESS_INFORMATION pi = startReady("wait");
    // The test closes the handles itself, so TearDown() must not see them.
    m_started.clear();
    DWORD code = 0;
    // The thread handle can only be closed.
    EXPECT_FALSE(GetExitCodeProcess(pi.hThread, &code));
    EXPECT_FALSE(TerminateProcess(pi.hThread, 0));
    EXPECT_FALSE(GetExitCodeProcess(pi.hProcess, nullptr));

    ASSERT_TRUE(TerminateProcess(pi.hProcess, 0));
    EXPECT_TRUE(CloseHandle(pi.hProcess));
    EXPECT_TRUE(CloseHandle(pi.hThread));
    // Two handles already closed, a null one and one the layer did not give out: each must be
    // refused by a plain false, including a second CloseHandle.
    for (HANDLE h : {pi.hProcess, pi.hThread, HANDLE(nullptr), reinterpret_cast<HANDLE>(std::uintptr_t(0x12345678))}) {
        EXPECT_FALSE(GetExitCodeProcess(h, &code));
        EXPECT_FALSE(TerminateProcess(h, 0));
        EXPECT_FALSE(CloseHandle(h));
    }
}

TEST_F(ProcessTest, LettingGoOfBothHandlesLeavesTheViewerRunning)
{
    const int handlesBefore = processes::openHandles();
    PROCESS_INFORMATION pi = startReady("wait");
    // CloseProcessHandles() clears pi, so the copy keeps the id and the old handle values for the
    // checks below.
    const PROCESS_INFORMATION started = pi;
    // From here on TearDown() no longer ends this viewer; the test has to do it through the handle
    // opened again below.
    m_started.clear();
    // A start opens two handles, one for the process and one for its thread.
    EXPECT_EQ(processes::openHandles(), handlesBefore + 2);

    CloseProcessHandles(&pi);

    EXPECT_EQ(processes::openHandles(), handlesBefore);
    EXPECT_EQ(pi.hProcess, nullptr);
    EXPECT_EQ(pi.hThread, nullptr);
    EXPECT_EQ(pi.dwProcessId, 0u);
    EXPECT_EQ(pi.dwThreadId, 0u);
    EXPECT_FALSE(CloseHandle(started.hProcess));
    EXPECT_FALSE(CloseHandle(started.hThread));
    // Still ours while it runs: it can be opened by its id, and ended.
    HANDLE again = OpenProcess(PROCESS_TERMINATE | PROCESS_QUERY_INFORMATION, false, started.dwProcessId);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(exitCode(again), STILL_ACTIVE);
    EXPECT_TRUE(TerminateProcess(again, 0));
    EXPECT_TRUE(CloseHandle(again));

    CloseProcessHandles(&pi); // nothing left to close
    CloseProcessHandles(nullptr);
    EXPECT_EQ(processes::openHandles(), handlesBefore);
}

TEST_F(ProcessTest, ViewerKeepsRunningWhenTheProgramEndsWithoutTheCloseSteps)
{
    // Orphans of our children come to us, so the viewer can be collected here.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    const QString pidFile = path(u"viewer.pid"_s);
    EnvGuard viewer("LAUNCHER_VIEWER", QFile::encodeName(standInViewer()));
    // Meant for the viewer, not the launcher: it passes through the launcher's environment to the
    // process started there.
    EnvGuard mode("STANDIN_MODE", "wait");
    PROCESS_INFORMATION pi;
    ASSERT_TRUE(CreateProcess(launcher(), u" "_s + pidFile, &pi));
    m_started.push_back(pi);
    ASSERT_TRUE(endsWithin(pi.hProcess));
    // The launcher returns 0 after writing and closing the pid file, so the file can be read
    // without polling.
    ASSERT_EQ(exitCode(pi.hProcess), 0u);

    QFile f(pidFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const pid_t viewerPid = f.readAll().trimmed().toInt();
    // toInt() gives 0 for unreadable text, and kill(0, SIGKILL) further down would hit our own
    // process group.
    ASSERT_GT(viewerPid, 0);
    const auto state = procState(viewerPid);
    ASSERT_TRUE(state);
    // kill() with signal 0 also succeeds for a zombie, so the state is needed to show that the
    // viewer really runs.
    EXPECT_NE(state->first, 'Z');
    EXPECT_EQ(kill(viewerPid, 0), 0);

    ASSERT_EQ(kill(viewerPid, SIGKILL), 0);
    int status = 0;
    // Works because the launcher's end made the viewer our child; the layer in this process did
    // not start it and does not collect it.
    EXPECT_EQ(waitpid(viewerPid, &status, 0), viewerPid);
    // The setting belongs to the whole process and would otherwise carry over into later tests.
    prctl(PR_SET_CHILD_SUBREAPER, 0);
}

} // namespace
