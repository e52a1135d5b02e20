#pragma once
// Inside of the multimedia timer: the table of live events and their threads.
// Only MmTimer.cpp uses this header.

#include "platform/MmTimer.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace mmtimer::detail {

using Clock = std::chrono::steady_clock; // CLOCK_MONOTONIC, never the wall clock

struct Event {
    UINT id = 0;
    std::chrono::milliseconds delay {0};
    bool periodic = false;
    bool driven = false; // on the manual clock
    LPTIMECALLBACK callback = nullptr;
    DWORD_PTR user = 0;

    // Real clock; set before the thread starts, then read only.
    Clock::time_point start;
    std::thread thread;
    std::atomic<bool> exited {false};

    // Manual clock; guarded by the registry's mutex.
    std::int64_t drivenStartMs = 0;
    std::int64_t fired = 0;

    // Guarded by m: the handshake between a kill and a running callback.
    std::mutex m;
    std::condition_variable cv;
    bool killed = false;
    bool inCallback = false;
    std::thread::id runner;

    std::int64_t drivenDueMs() const { return drivenStartMs + (fired + 1) * delay.count(); }
};

class Registry {
public:
    static Registry &instance();

    UINT create(UINT delayMs, LPTIMECALLBACK cb, DWORD_PTR user, bool periodic);
    MMRESULT kill(UINT id);
    int liveCount();
    std::optional<Clock::time_point> startOf(UINT id);

    void setDriven(bool driven) { m_newEventsDriven.store(driven); }
    void advance(std::chrono::milliseconds by);
    std::chrono::milliseconds drivenNow();

    // Kills every live event and joins every thread; for process exit.
    void shutdown();

private:
    Registry() = default;

    void runReal(Event *ev);
    void finishOneShot(Event *ev);
    void reapExited();
    // Runs one callback of ev on this thread, with the kill handshake around it.
    // Returns false when ev was killed before it could start.
    static bool invoke(Event &ev);

    std::mutex m_mutex;
    std::map<UINT, std::shared_ptr<Event>> m_live;
    // Events that left m_live without being joined: their threads end by
    // themselves (one-shot done, killed from their own callback).
    std::vector<std::shared_ptr<Event>> m_retired;
    UINT m_nextId = 1; // 0 once the ids are used up
    std::int64_t m_drivenNowMs = 0;
    std::atomic<bool> m_newEventsDriven {false};

    std::mutex m_advanceMutex;
};

} // namespace mmtimer::detail
