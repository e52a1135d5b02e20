#pragma once

#include <cstdint>

namespace profilebench {

// Peak resident memory of this process, from /proc/self/status (VmHWM).
// resetPeak() sets the peak back to the present size (Linux 4.0 and later),
// so that the growth of one operation can be read.
std::int64_t residentBytes();
// Makes freed memory go back to the system, so that the growth of one
// operation is not hidden by heap pages an earlier one left resident.
void settleHeap();
std::int64_t peakResidentBytes();
bool resetPeak();

} // namespace profilebench
