// The exported entry points and the library's lifetime: the port driver is set
// up when the library is loaded (so the clock of the trace and the one
// backend message start there) and torn down, releasing the port, when it
// is unloaded.
#include "inpout32.h"

#include "NoWait.h"
#include "PortDriver.h"
#include "PpdevPort.h"

#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>

#include <unistd.h>

namespace {

using namespace inpout32;

// Constant-initialised, so they are usable however the loader orders
// constructors and destructors.
std::mutex g_lifetimeMutex;
PortDriver *g_driver = nullptr;

void reportToStderr(const std::string &text)
{
    // One write per line keeps the message whole next to the program's
    // output; a standard error nobody reads loses the line, not the program.
    writeWithoutWaiting(STDERR_FILENO, text);
}

class Lifetime {
public:
    Lifetime()
    {
        const std::uint64_t origin = monotonicMicroseconds();
        try {
            const PortOpener open = [](const std::string &device) { return PpdevPort::open(device); };
            auto *driver = new PortDriver(
                Settings::fromEnvironment(), SystemRoots {}, open,
                [origin] { return monotonicMicroseconds() - origin; }, reportToStderr);
            const std::lock_guard lock(g_lifetimeMutex);
            g_driver = driver;
        } catch (...) {
            reportToStderr(std::string("inpout32: ") + kSetupFailed + "\n");
        }
    }

    ~Lifetime()
    {
        PortDriver *driver = nullptr;
        {
            const std::lock_guard lock(g_lifetimeMutex);
            driver = g_driver;
            g_driver = nullptr;
        }
        delete driver;
    }

    Lifetime(const Lifetime &) = delete;
    Lifetime &operator=(const Lifetime &) = delete;
};

const Lifetime g_lifetime;

} // namespace

extern "C" void Out32(short PortAddress, short Data)
{
    try {
        const std::lock_guard lock(g_lifetimeMutex);
        if (g_driver)
            g_driver->out(PortAddress, Data);
    } catch (...) {
        // Writes are fire-and-forget; nothing may escape into the caller.
    }
}

extern "C" int PortDescription(Inpout32Description *Description, int Size)
{
    if (!Description || Size < static_cast<int>(sizeof(Inpout32Description)))
        return -1;
    try {
        // A later version's larger structure: what this one does not know is zero.
        std::memset(static_cast<void *>(Description), 0, static_cast<std::size_t>(Size));
        const std::lock_guard lock(g_lifetimeMutex);
        if (g_driver)
            g_driver->describe(*Description);
        else
            describeSetupFailure(*Description);
        return 0;
    } catch (...) {
        return -1;
    }
}
