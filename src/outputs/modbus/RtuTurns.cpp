/*
 * Picks the next unit for a bus and holds it busy until Done or Free.
 */
#include "outputs/modbus/RtuTurns.h"

// Starting from the last unit makes the first search begin at unit 0.
TRtuTurns::TRtuTurns(std::size_t unitCount) : m_failed(unitCount, false), m_last(unitCount == 0 ? 0 : unitCount - 1) { }

std::optional<std::size_t> TRtuTurns::Next(const std::function<bool(std::size_t)> &wants)
{
    if (m_busy || m_failed.empty())
        return std::nullopt;
    const std::size_t count = m_failed.size();
    // With three units, unit 0 served last and unit 1 failed, the order tried is 2, 0, 1.
    for (const bool failing : {false, true}) {
        for (std::size_t step = 1; step <= count; ++step) {
            const std::size_t unit = (m_last + step) % count;
            if (m_failed[unit] == failing && wants(unit)) {
                m_busy = unit;
                m_last = unit;
                return unit;
            }
        }
    }
    return std::nullopt;
}

void TRtuTurns::Done(bool answered)
{
    if (!m_busy)
        return;
    m_failed[*m_busy] = !answered;
    m_busy.reset();
}

void TRtuTurns::Free()
{
    // Unlike Done, this leaves the unit's failed mark as it was.
    m_busy.reset();
}
