// The Help command starts the viewer and forgets about it; the window's close
// ends the last viewer started if it still runs, and nothing else. A stand-in
// program plays the viewer; what reaches processes is recorded.
#include "support/MainFormFixture.h"

#include "platform/Process.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/MessageBox.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <csignal>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include <sys/types.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const QString kNotStarted = u"Справка доступна, при запуске программы по ОС, начиная с Win98"_s;

// The sender is a plain function pointer and cannot carry state, so the list lives here. It
// outlasts a single test, which is why SetUp clears it.
std::vector<std::pair<pid_t, int>> &signalsSent()
{
    static std::vector<std::pair<pid_t, int>> sent;
    return sent;
}

// Called with the process layer's lock held: records and passes on, nothing more.
int recordingSender(pid_t pid, int signo)
{
    // Recorded before the signal goes out, so an attempt that fails is listed too.
    signalsSent().emplace_back(pid, signo);
    return ::kill(pid, signo);
}

bool alive(DWORD pid)
{
    // Signal 0 only asks whether the process exists. Pid 0 is ruled out first because kill() would
    // take it as the caller's whole process group. An ended child that has not been waited for
    // still counts as existing. The direct call to kill() also keeps these questions out of
    // signalsSent().
    return pid != 0 && ::kill(static_cast<pid_t>(pid), 0) == 0;
}

DWORD exitCodeOf(HANDLE process)
{
    DWORD code = 0;
    // A failed query gives a value that no test expects, so it cannot pass for exit code 0.
    return GetExitCodeProcess(process, &code) ? code : 0xDEADBEEF;
}

// Sets an environment variable for the test's life and puts it back after.
class ScopedEnv {
public:
    ScopedEnv() = default;
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;
    ~ScopedEnv()
    {
        // An empty optional means that the variable did not exist before, so it is removed, not
        // set to an empty string.
        for (const auto &[name, old] : m_old) {
            if (old)
                qputenv(name.constData(), *old);
            else
                qunsetenv(name.constData());
        }
    }
    void set(const char *name, const QByteArray &value)
    {
        remember(name);
        qputenv(name, value);
    }
    void unset(const char *name)
    {
        remember(name);
        qunsetenv(name);
    }

private:
    void remember(const char *name)
    {
        // Only the first change is remembered. If STANDIN_MODE was unset, then set to "wait" and
        // later to "exit:0", the destructor must unset it, not bring back "wait".
        if (m_old.count(name))
            return;
        // The separate test for being set is needed because qgetenv() returns empty bytes both for
        // an unset variable and for an empty one.
        m_old[name] = qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt;
    }
    std::map<QByteArray, std::optional<QByteArray>> m_old;
};

class HelpWindowTest : public MainFormTest {
protected:
    void SetUp() override
    {
        MainFormTest::SetUp();
        signalsSent().clear();
        m_oldSender = processes::setSignalSender(&recordingSender);
        m_env.set("LPT_HELP_VIEWER", LPT_STAND_IN_VIEWER);
        m_env.set("STANDIN_MODE", "wait");
        m_env.unset("STANDIN_REPORT");
        // Counted after the base set-up and before any viewer starts, so the tests can state
        // handle counts as differences from it.
        m_handlesBefore = processes::openHandles();
    }
    void TearDown() override
    {
        // Whatever a test left running is ended here; handles that the close
        // steps closed already make these calls fail harmlessly.
        processes::setSignalSender(m_oldSender);
        // The previous sender is back in place by now, so ending these processes is not recorded.
        // Copies are needed because the form remembers just its latest viewer.
        for (const PROCESS_INFORMATION &pi : m_started) {
            TerminateProcess(pi.hProcess, 0);
            CloseHandle(pi.hProcess);
            CloseHandle(pi.hThread);
        }
        MainFormTest::TearDown();
    }

    // The Help command; keeps a copy of what it started for the clean-up.
    void help()
    {
        form().ItemHelpClick();
        // A failed start leaves the earlier viewer's record in the form. Comparing process ids
        // keeps that record from being added twice, which would make TearDown close the same
        // handles twice.
        if (form().HelpProcess().dwProcessId != 0
            && (m_started.empty() || m_started.back().dwProcessId != form().HelpProcess().dwProcessId))
            m_started.push_back(form().HelpProcess());
    }

    // Bounded: the stand-in ends at once in the modes that end by themselves.
    static void waitUntilEnded(const PROCESS_INFORMATION &pi)
    {
        // The assertion leaves only this helper; the calling test is marked as failed but goes on.
        ASSERT_EQ(WaitForSingleObject(pi.hProcess, 10000), WAIT_OBJECT_0);
    }

    ScopedEnv m_env;
    std::vector<PROCESS_INFORMATION> m_started;
    int m_handlesBefore = 0;

private:
    processes::SignalSender m_oldSender = nullptr;
};

TEST_F(HelpWindowTest, StartsTheViewerOnTheHelpFileBesideTheProgram)
{
    const QString report = tempPath(u"viewer-report"_s);
    m_env.set("STANDIN_MODE", "exit:0");
    m_env.set("STANDIN_REPORT", QFile::encodeName(report));
    createForms();
    help();

    ASSERT_NE(form().HelpProcess().dwProcessId, 0u);
    EXPECT_NE(form().HelpProcess().hProcess, nullptr);
    EXPECT_NE(form().HelpProcess().hThread, nullptr);
    EXPECT_EQ(form().HelpExitCode, STILL_ACTIVE);
    EXPECT_TRUE(MessageBox::shown().isEmpty());
    // The report is written by the child, so it is read only after the child has ended.
    waitUntilEnded(form().HelpProcess());
    // Nothing looks at the viewer before the close: the mark stays.
    EXPECT_EQ(form().HelpExitCode, STILL_ACTIVE);

    QFile file(report);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    EXPECT_EQ(lines.value(0), u"argc=2"_s);
    EXPECT_EQ(lines.value(1), u"argv[0]="_s + QString::fromUtf8(LPT_STAND_IN_VIEWER));
    EXPECT_EQ(lines.value(2), u"argv[1]="_s + form().AppDir + u"help.chm"_s);
    // The command line starts with a space, yet the viewer saw argc=2 and a path without one: the
    // space separates arguments and is not part of the path.
    EXPECT_EQ(form().HelpCommandLine, u" "_s + form().AppDir + u"help.chm"_s);
}

TEST_F(HelpWindowTest, HelpTwiceThenCloseEndsOnlyTheSecondViewer)
{
    createForms();
    help();
    // Copied by value, because the next help() overwrites the form's record.
    const PROCESS_INFORMATION first = form().HelpProcess();
    help();
    const PROCESS_INFORMATION second = form().HelpProcess();
    ASSERT_NE(first.dwProcessId, 0u);
    ASSERT_NE(second.dwProcessId, 0u);
    ASSERT_NE(first.dwProcessId, second.dwProcessId);
    EXPECT_TRUE(alive(first.dwProcessId));
    EXPECT_TRUE(alive(second.dwProcessId));
    // Two viewers with a process handle and a thread handle each make 4.
    EXPECT_EQ(processes::openHandles(), m_handlesBefore + 4);

    EXPECT_TRUE(form().close());

    EXPECT_EQ(signalsSent(), (std::vector<std::pair<pid_t, int>> {{static_cast<pid_t>(second.dwProcessId), SIGTERM}}));
    EXPECT_EQ(form().HelpExitCode, STILL_ACTIVE); // what step 1 read; the end does not change it
    EXPECT_TRUE(alive(first.dwProcessId));
    EXPECT_EQ(exitCodeOf(first.hProcess), STILL_ACTIVE);
    // The second's two handles and the one opened to look at it are closed;
    // the first's are still held, as the old program held them.
    EXPECT_EQ(processes::openHandles(), m_handlesBefore + 2);
    // Closing has to fail here: it shows that the form's close already gave this handle up.
    EXPECT_FALSE(CloseHandle(second.hProcess));
    EXPECT_TRUE(MessageBox::shown().isEmpty());

    // The first is the user's; the test ends it.
    ASSERT_TRUE(TerminateProcess(first.hProcess, 0));
    EXPECT_FALSE(alive(first.dwProcessId));
}

struct EndedCase {
    const char *name;
    const char *mode;
    DWORD exitCode;
};

// GoogleTest finds this by argument type and prints the case name in place of the raw bytes of the
// struct.
void PrintTo(const EndedCase &c, std::ostream *os)
{
    *os << c.name;
}

class HelpViewerEndedTest : public HelpWindowTest, public ::testing::WithParamInterface<EndedCase> { };

TEST_P(HelpViewerEndedTest, TheRealExitCodeReplacesTheMarkAndNothingIsEnded)
{
    m_env.set("STANDIN_MODE", GetParam().mode);
    createForms();
    help();
    ASSERT_EQ(form().HelpExitCode, STILL_ACTIVE);
    // The viewer must have ended before the close, or the close would find it running and send it
    // a signal.
    waitUntilEnded(form().HelpProcess());

    EXPECT_TRUE(form().close());

    EXPECT_EQ(form().HelpExitCode, GetParam().exitCode);
    EXPECT_TRUE(signalsSent().empty());
    // Only the handle opened to look is closed again.
    EXPECT_EQ(processes::openHandles(), m_handlesBefore + 2);
}

// A death by signal is expected as 128 plus the signal number, so signal 9 gives 137.
INSTANTIATE_TEST_SUITE_P(Ends, HelpViewerEndedTest,
    ::testing::Values(EndedCase {"Zero", "exit:0", 0}, EndedCase {"Seven", "exit:7", 7},
        EndedCase {"KilledBySignal", "raise:9", 128 + 9}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(HelpWindowTest, CloseWithoutAViewerEndsNothing)
{
    createForms();
    EXPECT_TRUE(form().close());
    EXPECT_TRUE(signalsSent().empty());
    EXPECT_EQ(form().HelpExitCode, 0u);
    EXPECT_EQ(form().HelpProcess().dwProcessId, 0u);
    EXPECT_EQ(processes::openHandles(), m_handlesBefore);
}

// The arrange functions change the environment through the fixture's ScopedEnv, so their changes
// are undone with the test.
struct MissingCase {
    const char *name;
    // Makes the viewer impossible to start.
    void (*arrange)(ScopedEnv &env, const QString &tempDir);
};

void PrintTo(const MissingCase &c, std::ostream *os)
{
    *os << c.name;
}

class HelpViewerMissingTest : public HelpWindowTest,
                              public ::testing::WithParamInterface<std::tuple<MissingCase, bool>> { };

// Checks that a failed start changes nothing in the form's record, with and without an earlier
// viewer. The record is compared field by field with a copy taken before the attempt.
TEST_P(HelpViewerMissingTest, ShowsTheMessageAndKeepsTheLastViewer)
{
    const auto &[missing, earlierViewer] = GetParam();
    createForms();
    if (earlierViewer)
        help();
    const PROCESS_INFORMATION before = form().HelpProcess();
    const DWORD codeBefore = form().HelpExitCode;
    ASSERT_EQ(codeBefore, earlierViewer ? STILL_ACTIVE : 0u);

    // Comes after the optional first help(), which still needs a viewer that can start.
    missing.arrange(m_env, tempPath(QString()));
    help();

    const QList<MessageBox::Shown> boxes = MessageBox::takeShown();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].kind, MessageBox::Information);
    EXPECT_EQ(boxes[0].text, kNotStarted);
    EXPECT_EQ(boxes[0].buttons, (QList<MessageBox::Button> {MessageBox::Ok}));
    EXPECT_EQ(form().HelpProcess().hProcess, before.hProcess);
    EXPECT_EQ(form().HelpProcess().hThread, before.hThread);
    EXPECT_EQ(form().HelpProcess().dwProcessId, before.dwProcessId);
    EXPECT_EQ(form().HelpProcess().dwThreadId, before.dwThreadId);
    EXPECT_EQ(form().HelpExitCode, codeBefore);

    // The close still ends the earlier viewer, the one it knows.
    EXPECT_TRUE(form().close());
    if (earlierViewer) {
        EXPECT_EQ(
            signalsSent(), (std::vector<std::pair<pid_t, int>> {{static_cast<pid_t>(before.dwProcessId), SIGTERM}}));
        EXPECT_FALSE(alive(before.dwProcessId));
    } else {
        EXPECT_TRUE(signalsSent().empty());
    }
}

const MissingCase MissingCases[] = {
    {"MissingFile",
        [](ScopedEnv &env, const QString &dir) {
            env.set("LPT_HELP_VIEWER", QFile::encodeName(dir + u"/no-such-viewer"_s));
        }},
    {"NotAProgram",
        [](ScopedEnv &env, const QString &dir) {
            const QString path = dir + u"/not-a-program"_s;
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("just text\n");
            file.close();
            // With the execute permission set, the file passes a permission check and fails only
            // when the system tries to run it.
            file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            env.set("LPT_HELP_VIEWER", QFile::encodeName(path));
        }},
    {"NoViewerOnThePath",
        [](ScopedEnv &env, const QString &dir) {
            env.unset("LPT_HELP_VIEWER");
            // PATH is cut down to the test's temporary directory, so a viewer installed on the
            // machine cannot be found.
            env.set("PATH", QFile::encodeName(dir));
        }},
};

// Each of the three cases runs twice, giving six tests with names such as MissingFile_First and
// MissingFile_AfterAViewer.
INSTANTIATE_TEST_SUITE_P(Cases, HelpViewerMissingTest,
    ::testing::Combine(::testing::ValuesIn(MissingCases), ::testing::Bool()), [](const auto &info) {
        return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "_AfterAViewer" : "_First");
    });

TEST_F(HelpWindowTest, ExitLeavesARunningViewerRunning)
{
    createForms();
    help();
    // The copy is needed after the form is gone: the last checks use its process id and handle.
    const PROCESS_INFORMATION viewer = form().HelpProcess();
    ASSERT_TRUE(alive(viewer.dwProcessId));

    form().ItemExitClick();
    ASSERT_TRUE(Application::Terminated());
    // The loop ends and the window is destroyed without its close steps.
    m_forms = TProgramForms();
    processEvents();

    EXPECT_TRUE(signalsSent().empty());
    EXPECT_TRUE(alive(viewer.dwProcessId));
    EXPECT_EQ(exitCodeOf(viewer.hProcess), STILL_ACTIVE);
}

TEST_F(HelpWindowTest, F1InTheShownWindowRunsHelp)
{
    m_env.set("STANDIN_MODE", "exit:0");
    createForms();
    form().show();
    QApplication::setActiveWindow(&form());
    processEvents();
    // A window shortcut acts only in the active window, so a failure to activate is reported here
    // and not as a missing trigger.
    ASSERT_TRUE(form().isActiveWindow());
    QSignalSpy triggered(form().ItemHelp, &QAction::triggered);

    QTest::keyClick(&form(), Qt::Key_F1);
    // The key press goes around the help() helper, so the record for the clean-up is added by
    // hand.
    m_started.push_back(form().HelpProcess());

    EXPECT_EQ(triggered.count(), 1);
    EXPECT_NE(form().HelpProcess().dwProcessId, 0u);
    EXPECT_EQ(form().HelpExitCode, STILL_ACTIVE);
    EXPECT_TRUE(MessageBox::shown().isEmpty());
    waitUntilEnded(form().HelpProcess());
}

} // namespace
