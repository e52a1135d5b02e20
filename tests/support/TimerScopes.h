#pragma once
// Scopes over the timer's paired calls, for the tests and benchmarks that
// begin periods and create events of their own.
#include "platform/MmTimer.h"

namespace mmtimer {

// Pairs timeBeginPeriod/timeEndPeriod for a scope.
class ScopedPeriod {
public:
    explicit ScopedPeriod(UINT period) : m_period(period), m_ok(timeBeginPeriod(period) == TIMERR_NOERROR) { }
    ~ScopedPeriod()
    {
        if (m_ok)
            timeEndPeriod(m_period);
    }
    ScopedPeriod(const ScopedPeriod &) = delete;
    ScopedPeriod &operator=(const ScopedPeriod &) = delete;
    bool ok() const { return m_ok; }

private:
    UINT m_period;
    bool m_ok;
};

// Owns one event id and kills it at the end of the scope (or on reset()).
class ScopedEvent {
public:
    ScopedEvent() = default;
    explicit ScopedEvent(UINT id) : m_id(id) { }
    ~ScopedEvent() { reset(); }
    ScopedEvent(const ScopedEvent &) = delete;
    ScopedEvent &operator=(const ScopedEvent &) = delete;
    UINT id() const { return m_id; }
    void reset(UINT id = 0)
    {
        if (m_id != 0)
            timeKillEvent(m_id);
        m_id = id;
    }
    // Gives up ownership without killing, for an event that ended by itself.
    UINT release()
    {
        const UINT id = m_id;
        m_id = 0;
        return id;
    }

private:
    UINT m_id = 0;
};

} // namespace mmtimer
