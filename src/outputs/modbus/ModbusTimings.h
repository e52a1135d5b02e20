#pragma once
// How long the Modbus outputs wait for what, beside what every kind driven
// from a thread waits for (DeviceTimings.h).
#include "outputs/DeviceTimings.h"

struct TModbusTimings : TDeviceTimings {
    // One request's answer; a module past it counts as not answering.
    std::chrono::milliseconds RequestTimeout {500};
    // A connection that is not made by then is given up and tried again.
    std::chrono::milliseconds ConnectTimeout {1500};
};
