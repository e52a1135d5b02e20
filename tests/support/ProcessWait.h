#pragma once
// A bounded wait for a child started through the process layer to end and be
// collected, for children that end by themselves at once on a healthy
// machine; never a wait for a delay.
#include "platform/Process.h"

#include <chrono>
#include <thread>

namespace processtest {

inline bool endsWithin(HANDLE process, std::chrono::milliseconds bound = std::chrono::seconds(10))
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        DWORD code = STILL_ACTIVE;
        if (!GetExitCodeProcess(process, &code))
            return false;
        if (code != STILL_ACTIVE)
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

} // namespace processtest
