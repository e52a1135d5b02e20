#pragma once

#include "BackendChoice.h"
#include "PortChoice.h"
#include "TraceLine.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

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
// Receives each load-time message as one complete line ("inpout32: ...\n").
using Reporter = std::function<void(const std::string &line)>;

// Everything behind Out32: the backend chosen once, the trace, and the lock
// that keeps each call whole when several threads write.
class PortSession {
public:
    PortSession(const Settings &settings, const SystemRoots &roots, const PortOpener &open, MicrosecondClock clock,
        const Reporter &report);

    void out(int address, int value);

    bool simulated() const { return m_sim != nullptr; }
    const SimBackend *sim() const { return m_sim; }

private:
    std::mutex m_mutex;
    std::unique_ptr<PortBackend> m_backend;
    SimBackend *m_sim = nullptr;
    TraceFile m_trace;
    MicrosecondClock m_clock;
};

// CLOCK_MONOTONIC in microseconds.
std::uint64_t monotonicMicroseconds();

} // namespace inpout32
