/*
 * Passes text from any number of threads to one writer thread through a bounded queue. WriteText
 * queues an entry and starts the writer on first use; WriteLines takes the whole queue at once and
 * writes it with the lock released, so a slow descriptor does not block those who queue. Flush and
 * Finish wait on the same condition variable until the queue is empty and no write is under way,
 * or a write has failed. Where both mutexes are held, m_starting is taken before the queue's
 * Mutex.
 */
#include "cli/QueuedOutput.h"

#include "cli/RunLines.h"

#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <deque>
#include <mutex>
#include <string>

#include <pthread.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace cli {

// Held through a shared_ptr by the owner and by the writer, so a writer detached in Finish can
// still use it after the TQueuedOutput is gone.
struct TQueuedOutput::TShared {
    TShared(int fd, std::size_t capacity) : Fd(fd), Capacity(capacity) { }

    const int Fd;
    const std::size_t Capacity;
    std::mutex Mutex;
    std::condition_variable Changed;
    std::deque<std::string> Lines;
    std::size_t Dropped = 0; // since the last line queued
    // True while a batch taken out of Lines is being written; without it an empty queue would pass
    // for finished output.
    bool Writing = false;
    bool Failed = false;
    bool Closing = false; // Finish was called: no more lines are taken
    std::function<QString(std::size_t)> DroppedLine = [](std::size_t count) { return cli::DroppedLine({}, count); };

    // Call with Mutex held. DroppedLine runs under that lock, so it must not write to this same
    // output, or it would deadlock.
    void QueueDropped()
    {
        if (Dropped == 0)
            return;
        Lines.push_back(QString(DroppedLine(Dropped) + u'\n').toStdString());
        Dropped = 0;
    }
    bool Done() const { return Failed || (Lines.empty() && !Writing); }
};

namespace {

// The whole text, through signals and partial writes; false when the
// descriptor refuses it.
bool writeAll(int fd, const std::string &text)
{
    // A write may take only part of the text: if 4 of 10 bytes go out, data moves on by 4 and the
    // loop offers the other 6.
    const char *data = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

} // namespace

void TQueuedOutput::WriteLines(const std::shared_ptr<TShared> &shared)
{
    // The signals that end the program are taken by the thread that plays
    // the run, which this one must not stand in for.
    sigset_t all;
    ::sigfillset(&all);
    ::pthread_sigmask(SIG_BLOCK, &all, nullptr);

    std::unique_lock lock(shared->Mutex);
    for (;;) {
        // Closing alone does not end the thread: lines still queued are written first, and the
        // loop comes back here to find the queue empty.
        shared->Changed.wait(lock, [&] { return shared->Closing || !shared->Lines.empty(); });
        if (shared->Lines.empty())
            return; // closing, and all written
        std::string text;
        for (const std::string &line : shared->Lines)
            text += line;
        shared->Lines.clear();
        shared->Writing = true;
        lock.unlock();
        const bool written = writeAll(shared->Fd, text);
        lock.lock();
        shared->Writing = false;
        if (!written) {
            shared->Failed = true;
            shared->Lines.clear();
        }
        // Wakes Flush and Finish after a failure too, since Done() holds then and they need not
        // wait out their limit.
        shared->Changed.notify_all();
        if (!written)
            return;
    }
}

TQueuedOutput::TQueuedOutput(int fd, std::size_t capacity) : m_shared(std::make_shared<TShared>(fd, capacity)) { }

TQueuedOutput::~TQueuedOutput()
{
    Finish(DefaultDrainTime);
}

void TQueuedOutput::SetDroppedLine(std::function<QString(std::size_t count)> line)
{
    const std::lock_guard lock(m_shared->Mutex);
    m_shared->DroppedLine = std::move(line);
}

bool TQueuedOutput::Failed() const
{
    const std::lock_guard lock(m_shared->Mutex);
    return m_shared->Failed;
}

void TQueuedOutput::Write(const QString &line)
{
    WriteText(line.toStdString() + '\n');
}

void TQueuedOutput::WriteText(std::string text)
{
    {
        const std::lock_guard lock(m_shared->Mutex);
        if (m_shared->Failed || m_shared->Closing)
            return;
        // Capacity counts entries, not bytes, and leaves out the batch being written.
        if (m_shared->Lines.size() >= m_shared->Capacity) {
            ++m_shared->Dropped;
            return;
        }
        // The count goes in ahead of the new line, where the lost ones would have stood. This can
        // take the queue one past Capacity: 1023 waiting, plus the count and the line, make 1025.
        m_shared->QueueDropped();
        m_shared->Lines.push_back(std::move(text));
    }
    // A quick check that spares later writes the m_starting lock; StartWriter repeats it under
    // that lock, as two first writes may arrive together.
    if (!m_started.load(std::memory_order_acquire))
        StartWriter();
    m_shared->Changed.notify_all();
}

void TQueuedOutput::StartWriter()
{
    // Outside the queue's lock: the writer takes the first line at once,
    // and a reader that stalls then holds up only that line.
    const std::lock_guard starting(m_starting);
    if (m_writer.joinable())
        return;
    {
        // A Finish that came between queueing and this point has already found no thread to join,
        // so none may be started now.
        const std::lock_guard lock(m_shared->Mutex);
        if (m_shared->Closing)
            return;
    }
    m_writer = std::thread(WriteLines, m_shared);
    m_started.store(true, std::memory_order_release);
}

bool TQueuedOutput::Flush(std::chrono::milliseconds limit)
{
    std::unique_lock lock(m_shared->Mutex);
    const bool drained = m_shared->Changed.wait_for(lock, limit, [&] { return m_shared->Done(); });
    return drained && !m_shared->Failed;
}

bool TQueuedOutput::Finish(std::chrono::milliseconds limit)
{
    const std::lock_guard starting(m_starting);
    std::unique_lock lock(m_shared->Mutex);
    // A repeated call, such as the destructor's after an explicit Finish, returns at once.
    if (m_shared->Closing)
        return true;
    m_shared->QueueDropped();
    m_shared->Closing = true;
    m_shared->Changed.notify_all();
    // No thread was started, so nothing can drain the queue and waiting would be useless; the
    // result only tells whether anything was left in it.
    if (!m_writer.joinable()) {
        const bool nothingQueued = m_shared->Lines.empty();
        return nothingQueued;
    }
    const bool drained = m_shared->Changed.wait_for(lock, limit, [&] { return m_shared->Done(); });
    const bool written = drained && !m_shared->Failed;
    // The writer needs Mutex to wake and return, so joining it with the lock held would deadlock.
    lock.unlock();
    if (drained)
        m_writer.join();
    else
        m_writer.detach(); // it owns its share of the queue
    return written;
}

TQueuedDevice::TQueuedDevice(TQueuedOutput &output) : m_output(output)
{
    // Unbuffered, so that text goes to the queue at once and is not kept back in the device.
    open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

qint64 TQueuedDevice::readData(char *, qint64)
{
    return -1;
}

qint64 TQueuedDevice::writeData(const char *data, qint64 size)
{
    m_output.WriteText(std::string(data, static_cast<std::size_t>(size)));
    // Reports the full size even if the queue dropped the text, so the stream does not see an
    // error.
    return size;
}

} // namespace cli
