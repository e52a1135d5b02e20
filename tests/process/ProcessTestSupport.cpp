#include "ProcessTestSupport.h"

#include <QFile>

#include <csignal>
#include <mutex>
#include <thread>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace processtest {

EnvGuard::EnvGuard(const char *name, std::optional<QByteArray> value) : m_name(name)
{
    // qgetenv gives an empty array for an unset variable and for an empty one; this check keeps
    // them apart so the destructor can restore either.
    if (qEnvironmentVariableIsSet(name))
        m_old = qgetenv(name);
    if (value)
        qputenv(name, *value);
    else
        qunsetenv(name);
}

EnvGuard::~EnvGuard()
{
    if (m_old)
        qputenv(m_name.constData(), *m_old);
    else
        qunsetenv(m_name.constData());
}

bool eventually(const std::function<bool()> &cond, std::chrono::milliseconds bound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    // The condition is tested before the clock, so it runs at least once even with a bound of
    // zero.
    while (!cond()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

QString standInViewer()
{
    return QString::fromLocal8Bit(LPT_STAND_IN_VIEWER);
}
QString launcher()
{
    return QString::fromLocal8Bit(LPT_PROCESS_LAUNCHER);
}

std::optional<Report> readReport(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    Report r;
    const QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        // Only the first '=' separates, so "argv[1]=a=b" yields "a=b".
        if (line.startsWith("argv["_L1))
            r.argv << line.section(u'=', 1);
        else if (line.startsWith("cwd="_L1))
            r.cwd = line.mid(4);
        else if (line.startsWith("mark="_L1))
            r.mark = line.mid(5);
    }
    return r;
}

std::optional<std::pair<char, pid_t>> procState(pid_t pid)
{
    QFile f(u"/proc/%1/stat"_s.arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray text = f.readAll();
    // "pid (comm) S ppid ...": comm may hold blanks and parentheses.
    const qsizetype close = text.lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    // For "12 (a) b) S 7 ..." the last ')' plus two lands on "S", making fields[0] the state and
    // fields[1] the parent id 7.
    const QList<QByteArray> fields = text.mid(close + 2).split(' ');
    if (fields.size() < 2 || fields[0].isEmpty())
        return std::nullopt;
    return std::pair {fields[0][0], static_cast<pid_t>(fields[1].toInt())};
}

bool noChildOfOurs(pid_t pid)
{
    // A zombie keeps its stat entry and its parent id, so an exited child counts as ours until it
    // has been reaped.
    const auto state = procState(pid);
    return !state || state->second != getpid();
}

namespace {
std::mutex g_signalMutex;
std::vector<std::pair<pid_t, int>> g_signals;

int recordAndSend(pid_t pid, int signo)
{
    {
        // Recording comes before sending, so a test that sees the signal's effect also finds its
        // entry.
        std::lock_guard lock(g_signalMutex);
        g_signals.emplace_back(pid, signo);
    }
    return ::kill(pid, signo);
}
} // namespace

void recordSignals()
{
    {
        std::lock_guard lock(g_signalMutex);
        g_signals.clear();
    }
    processes::setSignalSender(&recordAndSend);
}

void stopRecordingSignals()
{
    processes::setSignalSender(nullptr);
}

std::vector<std::pair<pid_t, int>> recordedSignals()
{
    std::lock_guard lock(g_signalMutex);
    return g_signals;
}

} // namespace processtest
