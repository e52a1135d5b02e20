#pragma once
// A plain sleep of the calling thread, as the port's pulses need it.
#include <functional>

void Sleep(unsigned milliseconds);

namespace sleeper {
// Test seam: every Sleep goes to fn instead of the clock (a recorder).
void setSleepFunction(std::function<void(unsigned)> fn);
void resetSleepFunction();
} // namespace sleeper
