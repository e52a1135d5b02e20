/*
 * Starts one thread per device and a watch thread that wakes at a fixed interval and emits the
 * failure messages that have come due. Kicks and waits for a write pass straight to the shared
 * device state. The destructor ends the watch first, then stops the device threads and waits for
 * them up to a bound.
 */
#include "outputs/ThreadedOutputs.h"

#include <algorithm>

// The base is initialised before the members, so Wishes() is called before m_devices takes the
// pointer out of `devices`.
TThreadedOutputs::TThreadedOutputs(std::shared_ptr<outputs::TDeviceThreads> devices, const TDeviceTimings &timings,
    std::chrono::milliseconds threadEndBound, QObject *parent)
    : TDeviceOutputs(devices->Wishes(), timings, parent),
      m_devices(std::move(devices)),
      m_watchInterval(std::max(std::chrono::milliseconds(10), timings.RetryInterval / 2)),
      m_threadEndBound(threadEndBound)
{
    const std::size_t count = m_devices->Count();
    m_threads.reserve(count);
    try {
        // Each thread keeps the devices' state alive for as long as it runs.
        for (std::size_t i = 0; i < count; ++i)
            m_threads.emplace_back([devices = m_devices, i] { devices->Run(i); });
        m_watch = std::thread([this] { Watch(); });
    } catch (...) {
        // Destroying a joinable std::thread terminates the process, so the threads already started
        // are stopped and joined before the exception leaves.
        m_devices->Stop();
        for (std::thread &thread : m_threads)
            thread.join();
        throw;
    }
}

TThreadedOutputs::~TThreadedOutputs()
{
    {
        const std::lock_guard lock(m_watchMutex);
        m_watchEnd = true;
    }
    m_watchWake.notify_all();
    m_watch.join();
    m_devices->Stop();
    const std::vector<bool> stopped = m_devices->WaitStopped(TClock::now() + m_threadEndBound);
    for (std::size_t i = 0; i < m_threads.size(); ++i) {
        // A detached thread keeps the devices alive through its own shared pointer and uses
        // nothing of this object.
        if (stopped[i])
            m_threads[i].join();
        else
            m_threads[i].detach();
    }
}

void TThreadedOutputs::Watch() noexcept
{
    std::unique_lock lock(m_watchMutex);
    while (!m_watchWake.wait_for(lock, m_watchInterval, [this] { return m_watchEnd; })) {
        // The destructor needs this mutex to set m_watchEnd, so it is not held while slots run.
        lock.unlock();
        try {
            for (const QString &message : m_devices->DueFailures())
                emit Failed(message);
        } catch (const std::exception &) {
            // No memory for a message: told on the next round.
        }
        lock.lock();
    }
}

void TThreadedOutputs::Kick()
{
    m_devices->Kick();
}

void TThreadedOutputs::TellFailuresAgain()
{
    m_devices->TellFailuresAgain();
}

bool TThreadedOutputs::WaitWrittenUntil(TClock::time_point deadline, std::optional<QString> * /*unanswered*/)
{
    return m_devices->WaitWritten(deadline);
}
