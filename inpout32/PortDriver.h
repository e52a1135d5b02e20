#pragma once

#include "BackendChoice.h"
#include "PortChoice.h"
#include "TraceLine.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

struct Inpout32Description;

namespace inpout32 {

// The environment the library reads once, when it is loaded.
struct Settings {
    std::string port; // INPOUT32_PORT
    std::string trace; // INPOUT32_TRACE
    std::string simState; // INPOUT32_SIM_STATE

    static Settings fromEnvironment();
};

// Microseconds since the library was loaded.
using MicrosecondClock = std::function<std::uint64_t()>;
// Receives each message as one complete line ("inpout32: ...\n").
using Reporter = std::function<void(const std::string &line)>;

// Everything behind Out32: the backend chosen once, the trace, the lock
// that keeps each call whole when several threads write, and what the
// description tells.
class PortDriver {
public:
    PortDriver(const Settings &settings, const SystemRoots &roots, const PortOpener &open, MicrosecondClock clock,
        Reporter report);

    void out(int address, int value);
    // Fills every field of `description`.
    void describe(Inpout32Description &description);

    bool simulated() const { return m_sim != nullptr; }
    const SimBackend *sim() const { return m_sim; }

private:
    std::mutex m_mutex;
    std::unique_ptr<PortBackend> m_backend;
    SimBackend *m_sim = nullptr;
    TraceFile m_trace;
    MicrosecondClock m_clock;
    Reporter m_report;
    int m_reason = 0;
    bool m_shared = false;
    std::string m_device;
    std::string m_detail;
    unsigned m_writeFailures = 0;
    std::string m_writeError; // the first one
};

// What a library that could not set itself up says, and describes.
inline constexpr const char *kSetupFailed = "cannot set up port output; writes are dropped";
void describeSetupFailure(Inpout32Description &description);

// CLOCK_MONOTONIC in microseconds.
std::uint64_t monotonicMicroseconds();

} // namespace inpout32
