#pragma once
// How long the Modbus outputs wait for what. The defaults are the program's;
// tests shorten them so that a fault shows within a fraction of a second.
#include <chrono>

struct TModbusTimings {
    // One request's answer; a module past it counts as not answering.
    std::chrono::milliseconds RequestTimeout {500};
    // A connection that is not made by then is given up and tried again.
    std::chrono::milliseconds ConnectTimeout {1500};
    // A module not written for this long in a row ends a live run.
    std::chrono::milliseconds FailureSpan {3000};
    // Between tries of a wish that could not be written.
    std::chrono::milliseconds RetryInterval {200};
    // Reach waits at most this long for all modules together.
    std::chrono::milliseconds ReachBound {2000};
    // Every ending waits at most this long for all modules to be off,
    // whatever longer bound it is given.
    std::chrono::milliseconds SwitchOffBound {2000};
};
