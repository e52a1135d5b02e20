#include "PeakMemory.h"

#include <cstdio>
#include <cstring>

#include <malloc.h>

namespace profilebench {

namespace {

std::int64_t statusField(const char *name)
{
    std::FILE *f = std::fopen("/proc/self/status", "r");
    if (!f)
        return -1;
    char line[256];
    std::int64_t kb = -1;
    const std::size_t n = std::strlen(name);
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, name, n) == 0 && line[n] == ':') {
            long long value = 0;
            if (std::sscanf(line + n + 1, "%lld", &value) == 1)
                kb = value;
            break;
        }
    }
    std::fclose(f);
    return kb < 0 ? -1 : kb * 1024;
}

// glibc raises its threshold for serving large blocks from mmap after one
// is freed; fixed, large blocks always come from mmap and return on free.
const bool g_heapFixed = [] {
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024);
    return true;
}();

} // namespace

void settleHeap()
{
    malloc_trim(0);
}

std::int64_t residentBytes()
{
    return statusField("VmRSS");
}

std::int64_t peakResidentBytes()
{
    return statusField("VmHWM");
}

bool resetPeak()
{
    std::FILE *f = std::fopen("/proc/self/clear_refs", "w");
    if (!f)
        return false;
    const bool ok = std::fputs("5", f) >= 0;
    return std::fclose(f) == 0 && ok;
}

} // namespace profilebench
