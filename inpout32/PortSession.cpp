/*
 * Passes each Out32 call to the backend picked at construction and, while a trace is open, appends
 * the call to it. The reporter is only borrowed by the constructor, so messages come from setup
 * alone. One mutex covers the whole of out(), which keeps port writes, time stamps and trace lines
 * in the same order.
 */
#include "PortSession.h"

#include <cstdlib>
#include <ctime>
#include <utility>

namespace inpout32 {

namespace {

std::string environmentValue(const char *name)
{
    const char *value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string line(const std::string &text)
{
    return "inpout32: " + text + "\n";
}

} // namespace

Settings Settings::fromEnvironment()
{
    return {
        environmentValue("INPOUT32_PORT"), environmentValue("INPOUT32_TRACE"), environmentValue("INPOUT32_SIM_STATE")};
}

PortSession::PortSession(const Settings &settings, const SystemRoots &roots, const PortOpener &open,
    MicrosecondClock clock, const Reporter &report)
    : m_clock(std::move(clock))
{
    BackendChoice choice = chooseBackend(parsePortSetting(settings.port), roots, open, settings.simState);
    m_backend = std::move(choice.backend);
    // Non-owning: m_backend holds the object, and null here means a real port is driven.
    m_sim = choice.sim;
    report(line(choice.message));

    // The state file shows the board from the start, all latches at 0.
    if (m_sim) {
        if (const std::string error = m_sim->publishState(); !error.empty())
            report(line("cannot write INPOUT32_SIM_STATE file " + error));
    }
    if (!settings.trace.empty()) {
        if (const std::string error = m_trace.open(settings.trace); !error.empty())
            report(line("cannot open INPOUT32_TRACE file " + error + "; not tracing"));
    }
}

void PortSession::out(int address, int value)
{
    const std::lock_guard lock(m_mutex);
    const std::uint64_t now = m_clock();
    routeWrite(*m_backend, address, value);
    // Traced after the write and whatever came of it, with the address and value as the program
    // passed them.
    if (m_trace.isOpen())
        m_trace.append(formatTraceLine(now, address, value));
}

std::uint64_t monotonicMicroseconds()
{
    timespec ts {};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000u;
}

} // namespace inpout32
