#pragma once
// The yardstick of the lateness benchmarks: a bare loop that sleeps to
// absolute deadlines on the monotonic clock, as drift-free as the platform gets.
#include <sys/prctl.h>
#include <time.h>

#include <cerrno>
#include <cstdint>
#include <vector>

inline std::int64_t monotonicNs()
{
    timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

struct BareLoop {
    std::int64_t periodNs = 0;
    std::int64_t ticks = 0;
    std::int64_t phaseNs = 0; // out of phase with the timer under test
    bool minimalSlack = false; // 1 ns, else the default 50 µs
    long slackNs = 0;
    std::vector<std::int64_t> lateness;

    void run()
    {
        // A new thread inherits the slack of the one that made it (the port's
        // pauses ask for 1 ns): set it both ways.
        prctl(PR_SET_TIMERSLACK, minimalSlack ? 1UL : 50000UL, 0UL, 0UL, 0UL);
        slackNs = prctl(PR_GET_TIMERSLACK, 0UL, 0UL, 0UL, 0UL);
        lateness.reserve(static_cast<std::size_t>(ticks));
        const std::int64_t start = monotonicNs() + phaseNs;
        for (std::int64_t n = 1; n <= ticks; ++n) {
            const std::int64_t due = start + n * periodNs;
            timespec ts {static_cast<time_t>(due / 1000000000), static_cast<long>(due % 1000000000)};
            while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) { }
            lateness.push_back(monotonicNs() - due);
        }
    }
};
