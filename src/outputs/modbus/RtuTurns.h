#pragma once
// Whose turn it is on one RS-485 bus. A bus carries one request at a time:
// a second request sent before the first is answered or timed out would
// collide with its answer on the wire. So a bus's units take turns, the
// next only once the bus is free, round the units from the one after the
// last served, so that a unit that is always wanted cannot keep the others
// off. Units whose latest request was answered go before those whose
// latest failed: an ending's all off reaches every board that answers
// before it waits out any that hangs.
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

class TRtuTurns {
public:
    explicit TRtuTurns(std::size_t unitCount);

    bool Busy() const { return m_busy.has_value(); }
    // The unit whose request goes now, among those `wants` names; the bus is
    // then busy with it. Nothing while the bus is busy or nobody wants.
    std::optional<std::size_t> Next(const std::function<bool(std::size_t)> &wants);
    // The busy unit's request ended, answered or not: the bus is free.
    void Done(bool answered);
    // The bus is gone (the adapter unplugged): no request stands on it.
    void Free();

private:
    std::vector<bool> m_failed; // the unit's latest request was not answered
    std::size_t m_last = 0; // the unit served last
    std::optional<std::size_t> m_busy;
};
