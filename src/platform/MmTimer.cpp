#include "platform/MmTimer.h"

#include "platform/MmTimerRegistry.h"

#include <map>
#include <mutex>

namespace {

using mmtimer::detail::Registry;

// Linux needs no global change of the timer resolution, but the program's
// begin/end pairs still have to balance, so they are counted.
class PeriodBook {
public:
    // Never destroyed: an exit hook registered before the first period began
    // (the live run's All off on exit()) runs after the statics made later
    // are gone, and still ends its clock's period here.
    static PeriodBook &instance()
    {
        static PeriodBook *book = new PeriodBook;
        return *book;
    }

    MMRESULT begin(UINT period)
    {
        if (!valid(period))
            return TIMERR_NOCANDO;
        std::lock_guard lock(m_mutex);
        ++m_open[period];
        return TIMERR_NOERROR;
    }

    MMRESULT end(UINT period)
    {
        if (!valid(period))
            return TIMERR_NOCANDO;
        std::lock_guard lock(m_mutex);
        const auto it = m_open.find(period);
        if (it == m_open.end())
            return TIMERR_NOCANDO;
        // After begin(5) twice, the first end(5) leaves 1 and the second removes the entry, so a
        // third returns TIMERR_NOCANDO.
        if (--it->second == 0)
            m_open.erase(it);
        return TIMERR_NOERROR;
    }

    int outstanding()
    {
        std::lock_guard lock(m_mutex);
        int total = 0;
        for (const auto &entry : m_open)
            total += entry.second;
        return total;
    }

    int outstanding(UINT period)
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_open.find(period);
        return it == m_open.end() ? 0 : it->second;
    }

private:
    static bool valid(UINT period) { return period >= mmtimer::kPeriodMin && period <= mmtimer::kPeriodMax; }

    std::mutex m_mutex;
    std::map<UINT, int> m_open; // only periods with at least one open begin
};

// TIME_ONESHOT and TIME_CALLBACK_FUNCTION are zero and need no bit here.
constexpr UINT kKnownFlags = TIME_PERIODIC | TIME_KILL_SYNCHRONOUS;

} // namespace

MMRESULT timeGetDevCaps(TIMECAPS *ptc, UINT cbtc)
{
    // The size is compared before any write, so a caller with a different structure layout gets an
    // error and its memory stays untouched.
    if (ptc == nullptr || cbtc != sizeof(TIMECAPS))
        return TIMERR_NOCANDO;
    ptc->wPeriodMin = mmtimer::kPeriodMin;
    ptc->wPeriodMax = mmtimer::kPeriodMax;
    return TIMERR_NOERROR;
}

MMRESULT timeBeginPeriod(UINT uPeriod)
{
    return PeriodBook::instance().begin(uPeriod);
}

MMRESULT timeEndPeriod(UINT uPeriod)
{
    return PeriodBook::instance().end(uPeriod);
}

UINT timeSetEvent(UINT uDelay, UINT uResolution, LPTIMECALLBACK cb, DWORD_PTR dwUser, UINT fuEvent)
{
    // The resolution is only a hint; every event already gets the finest one.
    static_cast<void>(uResolution);
    // The mask keeps only unknown bits: 0x0101 leaves zero and passes, while 0x0011 leaves 0x0010
    // and fails.
    if (uDelay < mmtimer::kPeriodMin || uDelay > mmtimer::kPeriodMax || cb == nullptr || (fuEvent & ~kKnownFlags) != 0)
        return 0;
    // Only the periodic bit travels on; TIME_KILL_SYNCHRONOUS is accepted but not stored, since
    // kill() waits either way.
    return Registry::instance().create(uDelay, cb, dwUser, (fuEvent & TIME_PERIODIC) != 0);
}

MMRESULT timeKillEvent(UINT uTimerID)
{
    // Zero is what timeSetEvent returns on failure, so it never names an event.
    if (uTimerID == 0)
        return MMSYSERR_INVALPARAM;
    return Registry::instance().kill(uTimerID);
}

namespace mmtimer {

int outstandingPeriods()
{
    return PeriodBook::instance().outstanding();
}

int outstandingPeriods(UINT period)
{
    return PeriodBook::instance().outstanding(period);
}

void useManualClock()
{
    Registry::instance().setDriven(true);
}

void useRealClock()
{
    Registry::instance().setDriven(false);
}

void advance(std::chrono::milliseconds by)
{
    Registry::instance().advance(by);
}

std::chrono::milliseconds now()
{
    return Registry::instance().drivenNow();
}

int liveEvents()
{
    return Registry::instance().liveCount();
}

std::optional<std::chrono::steady_clock::time_point> startOf(UINT timerId)
{
    return Registry::instance().startOf(timerId);
}

} // namespace mmtimer
