#pragma once
// Records what a timer callback was given, on whichever thread it runs.

#include "platform/MmTimer.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace timertest {

struct Tick {
    UINT id = 0;
    UINT msg = 0;
    DWORD_PTR user = 0;
    DWORD_PTR dw1 = 0;
    DWORD_PTR dw2 = 0;
    std::chrono::milliseconds drivenAt {0}; // mmtimer::now() during the callback
    std::chrono::steady_clock::time_point realAt; // monotonic time of the callback
    std::thread::id thread;
};

class TickLog {
public:
    // Runs inside the callback after the tick is recorded, outside the log's
    // lock, with the tick's number (1 for the first); may kill or create events.
    std::function<void(const Tick &, std::size_t)> onTick;

    DWORD_PTR user() const { return reinterpret_cast<DWORD_PTR>(this); }

    static void callback(UINT id, UINT msg, DWORD_PTR user, DWORD_PTR dw1, DWORD_PTR dw2)
    {
        auto *log = reinterpret_cast<TickLog *>(user);
        Tick tick {
            id, msg, user, dw1, dw2, mmtimer::now(), std::chrono::steady_clock::now(), std::this_thread::get_id()};
        std::size_t number = 0;
        {
            std::lock_guard lock(log->m_mutex);
            log->m_ticks.push_back(tick);
            number = log->m_ticks.size();
        }
        log->m_cv.notify_all();
        if (log->onTick)
            log->onTick(tick, number);
    }

    std::vector<Tick> ticks() const
    {
        std::lock_guard lock(m_mutex);
        return m_ticks;
    }

    std::size_t count() const
    {
        std::lock_guard lock(m_mutex);
        return m_ticks.size();
    }

    // Bounded wait for real-clock tests; true when n ticks came in time.
    bool waitFor(std::size_t n, std::chrono::milliseconds bound) const
    {
        std::unique_lock lock(m_mutex);
        return m_cv.wait_for(lock, bound, [&] { return m_ticks.size() >= n; });
    }

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_cv;
    std::vector<Tick> m_ticks;
};

} // namespace timertest
