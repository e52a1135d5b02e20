/*
 * Carries each Out32 call to the backend picked at construction and remembers how the writes went.
 * The constructor settles the backend, publishes the simulated board's first state and then opens
 * the trace; trouble with either file becomes one reported line and construction goes on. After
 * that, out() and describe() take the same mutex, so a description never catches a call halfway
 * through.
 */
#include "PortDriver.h"

#include "inpout32.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <system_error>
#include <utility>

namespace inpout32 {

namespace {

std::string environmentValue(const char *name)
{
    // An unset variable and an empty one both come back as "", and the copy stays valid if the
    // environment changes later.
    const char *value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string line(const std::string &text)
{
    return "inpout32: " + text + "\n";
}

// N comes from the array itself, so a longer text is cut to leave room for the terminator: ten
// characters into a char[8] keep the first seven.
template<std::size_t N> void copyText(char (&field)[N], const std::string &text)
{
    const std::size_t n = std::min(text.size(), N - 1);
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

} // namespace

Settings Settings::fromEnvironment()
{
    return {
        environmentValue("INPOUT32_PORT"), environmentValue("INPOUT32_TRACE"), environmentValue("INPOUT32_SIM_STATE")};
}

PortDriver::PortDriver(
    const Settings &settings, const SystemRoots &roots, const PortOpener &open, MicrosecondClock clock, Reporter report)
    : m_clock(std::move(clock)), m_report(std::move(report))
{
    BackendChoice choice = chooseBackend(parsePortSetting(settings.port), roots, open, settings.simState);
    m_backend = std::move(choice.backend);
    // Points into the object m_backend now owns; moving the unique_ptr did not move that object.
    m_sim = choice.sim;
    m_reason = choice.reason;
    m_shared = choice.shared;
    m_device = std::move(choice.device);
    m_detail = std::move(choice.detail);
    m_report(line(choice.message));

    // The state file shows the board from the start, all latches at 0.
    if (m_sim) {
        if (const std::string error = m_sim->publishState(); !error.empty())
            m_report(line("cannot write INPOUT32_SIM_STATE file " + error));
    }
    if (!settings.trace.empty()) {
        if (const std::string error = m_trace.open(settings.trace); !error.empty())
            m_report(line("cannot open INPOUT32_TRACE file " + error + "; not tracing"));
    }
}

void PortDriver::out(int address, int value)
{
    const std::lock_guard lock(m_mutex);
    // Read under the lock, so calls are stamped in the order in which they reach the port.
    const std::uint64_t now = m_clock();
    const RoutedWrite write = routeWrite(*m_backend, address, value);
    if (m_trace.isOpen()) {
        if (const std::string why = m_trace.append(formatTraceLine(now, address, value)); !why.empty())
            m_report(line("cannot write INPOUT32_TRACE file " + why + "; the trace is incomplete, no longer tracing"));
    }
    if (write.error == 0)
        return;
    // The program cannot be told through Out32; a port that refuses one
    // write usually refuses them all, so the first one is said once.
    if (m_writeFailures++ == 0) {
        // Reached by the first failure only, as the count was still 0 before the increment. After
        // three failures the count is 3 and this text still names the first.
        m_writeError = std::string(write.control ? "control" : "data") + " write to " + m_device + ": "
            + std::error_code(write.error, std::generic_category()).message();
        m_report(line(m_writeError + "; further failures are counted, not reported"));
    }
}

void PortDriver::describe(Inpout32Description &description)
{
    const std::lock_guard lock(m_mutex);
    description.backend = m_sim ? INPOUT32_BACKEND_SIMULATED : INPOUT32_BACKEND_PORT;
    description.reason = m_reason;
    description.shared = m_shared ? 1 : 0;
    description.writeFailures = m_writeFailures;
    copyText(description.device, m_device);
    copyText(description.detail, m_detail);
    copyText(description.writeError, m_writeError);
}

// Needs no PortDriver, and sets the same fields as describe(), so the caller finds no stale
// values.
void describeSetupFailure(Inpout32Description &description)
{
    description.backend = INPOUT32_BACKEND_SIMULATED;
    description.reason = INPOUT32_REASON_SETUP_FAILED;
    description.shared = 0;
    description.writeFailures = 0;
    copyText(description.device, {});
    copyText(description.detail, kSetupFailed);
    copyText(description.writeError, {});
}

std::uint64_t monotonicMicroseconds()
{
    timespec ts {};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    // Widened before multiplying; 2 s and 3500 ns give 2000003, the odd nanoseconds being dropped.
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000u;
}

} // namespace inpout32
