#include "cli/StandardError.h"

#include <QString>

#include <csignal>
#include <mutex>

#include <pthread.h>

using namespace Qt::StringLiterals;

namespace cli {

namespace {

// The standard error that takes Qt's messages, and the counts of each: a
// message may come from any thread, the counts' thread reads them too.
std::mutex g_messages;
TStandardError *g_installed = nullptr;
// A message that comes while one is being taken (from inside Qt's
// formatting, say) is dropped rather than taken in a loop.
thread_local bool t_taking = false;

class Taking {
public:
    Taking() { t_taking = true; }
    ~Taking() { t_taking = false; }
    Taking(const Taking &) = delete;
    Taking &operator=(const Taking &) = delete;
};

} // namespace

TStandardError::TStandardError(int fd, std::size_t capacity) : m_output(fd, capacity)
{
    const std::lock_guard lock(g_messages);
    m_previous = g_installed;
    g_installed = this;
    m_previousHandler = qInstallMessageHandler(&OnMessage);
}

TStandardError::~TStandardError()
{
    Finish(TQueuedOutput::DefaultDrainTime);
    const std::lock_guard lock(g_messages);
    qInstallMessageHandler(m_previousHandler);
    g_installed = m_previous;
}

void TStandardError::OnMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (t_taking)
        return;
    const Taking taking;
    // A message may come from inside a Qt slot: nothing may leave it, and a
    // message that cannot be taken (no memory, no thread) is lost.
    try {
        std::unique_lock lock(g_messages);
        if (g_installed)
            g_installed->Take(type, context, message);
        if (type != QtFatalMsg || !g_installed)
            return;
        // Qt aborts the program once this returns: the message is given its
        // chance to be read first, within the bound of every end.
        TQueuedOutput &output = g_installed->m_output;
        lock.unlock();
        output.Flush(TQueuedOutput::DefaultDrainTime);
    } catch (const std::exception &) { }
}

void TStandardError::Take(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (m_closing)
        return;
    const QString line = qFormatLogMessage(type, context, message);
    if (type == QtFatalMsg) {
        m_output.Write(line);
        return;
    }
    // The line may carry a time (QT_MESSAGE_PATTERN): the message is what repeats.
    const QString key = QString::number(type) + u' ' + QLatin1StringView(context.category) + u'\n' + message;
    for (const QString &said : m_repeats.Take(key, line, TRepeatLimiter::TClock::now()))
        m_output.Write(said);
    if (!m_repeats.CountBegun())
        return;
    if (!m_counts.joinable())
        m_counts = std::thread([this] { SayDueCounts(); });
    m_countsChanged.notify_one();
}

void TStandardError::SayDueCounts()
{
    // The signals that end the program are the thread's that plays the run.
    sigset_t all;
    ::sigfillset(&all);
    ::pthread_sigmask(SIG_BLOCK, &all, nullptr);

    std::unique_lock lock(g_messages);
    while (!m_closing) {
        const auto due = m_repeats.NextDue();
        if (!due) {
            m_countsChanged.wait(lock);
            continue;
        }
        if (m_countsChanged.wait_until(lock, *due) == std::cv_status::timeout)
            for (const QString &line : m_repeats.Due(TRepeatLimiter::TClock::now()))
                m_output.Write(line);
    }
}

void TStandardError::StopCounting()
{
    {
        const std::lock_guard lock(g_messages);
        if (m_closing)
            return;
        m_closing = true;
        for (const QString &line : m_repeats.Rest())
            m_output.Write(line);
    }
    m_countsChanged.notify_one();
    if (m_counts.joinable())
        m_counts.join();
}

bool TStandardError::Finish(std::chrono::milliseconds limit)
{
    StopCounting();
    return m_output.Finish(limit);
}

} // namespace cli
