#pragma once
// How long the outputs of a kind driven from threads of its own wait for
// what. The defaults are the program's; tests shorten them so that a fault
// shows within a fraction of a second. A kind adds its own timings.
#include <chrono>

struct TDeviceTimings {
    // A device not written for this long in a row ends a live run.
    std::chrono::milliseconds FailureSpan {3000};
    // Between tries of a wish that could not be written.
    std::chrono::milliseconds RetryInterval {200};
    // Reach waits at most this long for all devices together.
    std::chrono::milliseconds ReachBound {2000};
    // Every ending waits at most this long for all devices to be off,
    // whatever longer bound it is given.
    std::chrono::milliseconds SwitchOffBound {2000};
};
