#pragma once
// How long the USB relay boards' outputs wait for what, beside what every
// kind driven from a thread waits for (DeviceTimings.h). Between tries a
// board that is gone is looked for again.
#include "outputs/DeviceTimings.h"

struct THidRelayTimings : TDeviceTimings {
    // The outputs' end waits at most this long for the boards' threads; one
    // held in a call by a board that hangs is left to end by itself.
    std::chrono::milliseconds ThreadEndBound {500};
};
