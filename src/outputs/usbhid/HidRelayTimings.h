#pragma once
// How long the USB relay boards' outputs wait for what. The defaults are
// the program's; tests shorten them so that a fault shows within a
// fraction of a second.
#include <chrono>

struct THidRelayTimings {
    // A board not written for this long in a row ends a live run.
    std::chrono::milliseconds FailureSpan {3000};
    // Between tries of a wish that could not be written (a board that is
    // gone is looked for again each time).
    std::chrono::milliseconds RetryInterval {200};
    // Reach waits at most this long for all boards together.
    std::chrono::milliseconds ReachBound {2000};
    // Every ending waits at most this long for all boards to be off,
    // whatever longer bound it is given.
    std::chrono::milliseconds SwitchOffBound {2000};
    // The outputs' end waits at most this long for the boards' threads; one
    // held in a call by a board that hangs is left to end by itself.
    std::chrono::milliseconds ThreadEndBound {500};
};
