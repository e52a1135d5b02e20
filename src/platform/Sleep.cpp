/*
 * Suspends the calling thread until a monotonic deadline, or hands the duration to a replacement
 * function if one is set. The mutex guards that function. The atomic flag mirrors whether it is
 * non-empty, so ordinary sleeps take no lock.
 */
#include "platform/Sleep.h"

#include <atomic>
#include <cerrno>
#include <mutex>
#include <time.h>

#include <sys/prctl.h>

namespace {

std::mutex sleepMutex;
std::function<void(unsigned)> sleepOverride;
std::atomic<bool> overridden {false};

void sleepOnClock(unsigned milliseconds)
{
    // The pulses on the port last 10 ms; the default timer slack would let
    // every pause overshoot, so this thread asks for none.
    thread_local bool slackSet = false;
    if (!slackSet) {
        prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
        slackSet = true;
    }
    timespec deadline {};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += milliseconds / 1000;
    deadline.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
    // Carry into the seconds, since tv_nsec must stay below 1000000000: 1500 ms from 700000000 ns
    // gives 1200000000, which becomes 200000000 and one more second.
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_nsec -= 1000000000L;
        ++deadline.tv_sec;
    }
    // With an absolute deadline, a sleep resumed after a signal does not lengthen the pause.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) { }
}

} // namespace

void Sleep(unsigned milliseconds)
{
    if (overridden.load(std::memory_order_acquire)) {
        std::function<void(unsigned)> fn;
        {
            // Copied under the lock but called outside it, so fn may itself call Sleep or replace
            // the function.
            std::lock_guard lock(sleepMutex);
            fn = sleepOverride;
        }
        if (fn) {
            fn(milliseconds);
            return;
        }
    }
    sleepOnClock(milliseconds);
}

namespace sleeper {

void setSleepFunction(std::function<void(unsigned)> fn)
{
    std::lock_guard lock(sleepMutex);
    sleepOverride = std::move(fn);
    overridden.store(static_cast<bool>(sleepOverride), std::memory_order_release);
}

void resetSleepFunction()
{
    setSleepFunction({});
}

} // namespace sleeper
