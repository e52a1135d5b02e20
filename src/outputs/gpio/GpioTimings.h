#pragma once
// How long the GPIO outputs wait for what, beside what every kind driven
// from a thread waits for (DeviceTimings.h). Between tries a chip that is
// gone is looked for again.
#include "outputs/DeviceTimings.h"

struct TGpioTimings : TDeviceTimings {
    // The outputs' end waits at most this long for the sections' threads;
    // one held in a call by a chip that hangs (a USB bridge) is left to end
    // by itself.
    std::chrono::milliseconds ThreadEndBound {500};
};
