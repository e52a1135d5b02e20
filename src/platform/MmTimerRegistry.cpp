#include "platform/MmTimerRegistry.h"

#include <pthread.h>
#include <sys/prctl.h>

#include <algorithm>
#include <climits>
#include <system_error>
#include <utility>

namespace mmtimer::detail {

namespace {

// Clears the running mark of a callback even when it throws, so that a
// waiting kill is released.
class CallbackScope {
public:
    explicit CallbackScope(Event &ev) : m_ev(ev) { }
    ~CallbackScope()
    {
        std::lock_guard lock(m_ev.m);
        m_ev.inCallback = false;
        m_ev.cv.notify_all();
    }
    CallbackScope(const CallbackScope &) = delete;
    CallbackScope &operator=(const CallbackScope &) = delete;

private:
    Event &m_ev;
};

void joinOrDetach(Event &ev)
{
    if (!ev.thread.joinable())
        return;
    // Only at process exit can the joining thread be the event's own (exit()
    // called from a callback); that thread never returns to its loop.
    if (ev.thread.get_id() == std::this_thread::get_id())
        ev.thread.detach();
    else
        ev.thread.join();
}

// Threads still running at exit are ended here rather than left to be torn
// down under their callbacks' feet.
struct ExitReaper {
    ExitReaper() { Registry::instance(); }
    ~ExitReaper() { Registry::instance().shutdown(); }
} g_exitReaper;

} // namespace

Registry &Registry::instance()
{
    // Never destroyed, so that calls made by other static destructors after
    // the exit reaper has run still find a (now empty) table.
    static Registry *registry = new Registry;
    return *registry;
}

UINT Registry::create(UINT delayMs, LPTIMECALLBACK cb, DWORD_PTR user, bool periodic)
{
    reapExited();
    auto ev = std::make_shared<Event>();
    ev->delay = std::chrono::milliseconds(delayMs);
    ev->periodic = periodic;
    ev->callback = cb;
    ev->user = user;

    // The thread starts under the lock, so a callback that kills its own id
    // before we return finds it in the table.
    std::lock_guard lock(m_mutex);
    if (m_nextId == 0)
        return 0;
    ev->id = m_nextId;
    m_nextId = m_nextId == UINT_MAX ? 0 : m_nextId + 1;
    ev->driven = m_newEventsDriven.load();
    if (ev->driven) {
        ev->drivenStartMs = m_drivenNowMs;
    } else {
        ev->start = Clock::now();
        try {
            ev->thread = std::thread(&Registry::runReal, this, ev.get());
        } catch (const std::system_error &) {
            return 0;
        }
    }
    m_live.emplace(ev->id, ev);
    return ev->id;
}

void Registry::runReal(Event *ev)
{
    // The default slack (50 us) would make every wake-up late by up to that much.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    pthread_setname_np(pthread_self(), "mmtimer");

    std::unique_lock lock(ev->m);
    for (std::int64_t n = 1;; ++n) {
        // Absolute deadlines: a late wake-up or a long callback never shifts
        // the expiries after it; past deadlines return at once.
        const Clock::time_point due = ev->start + n * ev->delay;
        if (ev->cv.wait_until(lock, due, [ev] { return ev->killed; }))
            break;
        ev->inCallback = true;
        ev->runner = std::this_thread::get_id();
        lock.unlock();
        {
            CallbackScope scope(*ev);
            ev->callback(ev->id, 0, ev->user, 0, 0);
        }
        if (!ev->periodic) {
            finishOneShot(ev);
            lock.lock();
            break;
        }
        lock.lock();
        if (ev->killed)
            break;
    }
    lock.unlock();
    ev->exited.store(true, std::memory_order_release);
}

void Registry::finishOneShot(Event *ev)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_live.find(ev->id);
    // Not there: a kill took it and joins us.
    if (it != m_live.end() && it->second.get() == ev) {
        m_retired.push_back(std::move(it->second));
        m_live.erase(it);
    }
}

MMRESULT Registry::kill(UINT id)
{
    reapExited();
    std::shared_ptr<Event> ev;
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_live.find(id);
        if (it == m_live.end())
            return MMSYSERR_INVALPARAM;
        ev = std::move(it->second);
        m_live.erase(it);
    }

    std::unique_lock eventLock(ev->m);
    ev->killed = true;
    ev->cv.notify_all();
    const bool fromOwnCallback = ev->inCallback && ev->runner == std::this_thread::get_id();
    if (ev->driven) {
        if (!fromOwnCallback)
            ev->cv.wait(eventLock, [&ev] { return !ev->inCallback; });
        return TIMERR_NOERROR;
    }
    eventLock.unlock();
    if (fromOwnCallback) {
        // Joining ourselves is impossible; the thread ends once the callback
        // returns and is joined later.
        std::lock_guard lock(m_mutex);
        m_retired.push_back(std::move(ev));
        return TIMERR_NOERROR;
    }
    ev->thread.join();
    return TIMERR_NOERROR;
}

void Registry::reapExited()
{
    std::vector<std::shared_ptr<Event>> done;
    {
        std::lock_guard lock(m_mutex);
        const auto firstDone = std::stable_partition(m_retired.begin(), m_retired.end(),
            [](const auto &ev) { return !ev->exited.load(std::memory_order_acquire); });
        std::move(firstDone, m_retired.end(), std::back_inserter(done));
        m_retired.erase(firstDone, m_retired.end());
    }
    for (const auto &ev : done)
        joinOrDetach(*ev);
}

int Registry::liveCount()
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_live.size());
}

std::optional<Clock::time_point> Registry::startOf(UINT id)
{
    std::lock_guard lock(m_mutex);
    const auto found = m_live.find(id);
    if (found == m_live.end() || found->second->driven)
        return std::nullopt;
    return found->second->start;
}

bool Registry::invoke(Event &ev)
{
    {
        std::lock_guard lock(ev.m);
        if (ev.killed)
            return false;
        ev.inCallback = true;
        ev.runner = std::this_thread::get_id();
    }
    CallbackScope scope(ev);
    ev.callback(ev.id, 0, ev.user, 0, 0);
    return true;
}

void Registry::advance(std::chrono::milliseconds by)
{
    thread_local bool advancing = false;
    if (advancing || by.count() <= 0)
        return;
    std::lock_guard serial(m_advanceMutex);
    struct Mark {
        Mark() { advancing = true; }
        ~Mark() { advancing = false; }
    } mark;

    std::unique_lock lock(m_mutex);
    const std::int64_t target = m_drivenNowMs + by.count();
    for (;;) {
        // m_live is ordered by id, so a strict comparison keeps the older
        // event first among equal due times.
        std::shared_ptr<Event> next;
        for (const auto &entry : m_live) {
            const Event &ev = *entry.second;
            if (ev.driven && ev.drivenDueMs() <= target && (!next || ev.drivenDueMs() < next->drivenDueMs()))
                next = entry.second;
        }
        if (!next)
            break;
        m_drivenNowMs = next->drivenDueMs();
        ++next->fired;
        lock.unlock();
        // A kill that came in since the lock was dropped wins: invoke() then
        // runs nothing.
        invoke(*next);
        lock.lock();
        if (!next->periodic) {
            const auto it = m_live.find(next->id);
            if (it != m_live.end() && it->second == next)
                m_live.erase(it);
        }
    }
    m_drivenNowMs = target;
}

std::chrono::milliseconds Registry::drivenNow()
{
    std::lock_guard lock(m_mutex);
    return std::chrono::milliseconds(m_drivenNowMs);
}

void Registry::shutdown()
{
    std::vector<std::shared_ptr<Event>> events;
    {
        std::lock_guard lock(m_mutex);
        for (auto &entry : m_live)
            events.push_back(std::move(entry.second));
        m_live.clear();
        std::move(m_retired.begin(), m_retired.end(), std::back_inserter(events));
        m_retired.clear();
    }
    for (const auto &ev : events) {
        {
            std::lock_guard lock(ev->m);
            ev->killed = true;
            ev->cv.notify_all();
        }
        joinOrDetach(*ev);
    }
}

} // namespace mmtimer::detail
