#include "run/core/RunClock.h"

#include "platform/MmTimer.h"

TRunClock::TRunClock(std::function<void()> onTick, QObject *parent) : QObject(parent), m_onTick(std::move(onTick)) { }

TRunClock::~TRunClock()
{
    // No callback runs once the kill returns, so none can reach a clock that is gone.
    KillIfLive();
}

void TRunClock::Start(unsigned periodMilliseconds, unsigned periodMinimum)
{
    m_periodMinimum = periodMinimum;
    timeBeginPeriod(periodMinimum);
    m_timerId = timeSetEvent(periodMilliseconds, periodMinimum, &TRunClock::Expired, reinterpret_cast<DWORD_PTR>(this),
        TIME_PERIODIC | TIME_KILL_SYNCHRONOUS);
}

void TRunClock::KillAndEndPeriod()
{
    if (m_timerId != 0)
        timeKillEvent(m_timerId);
    m_timerId = 0;
    timeEndPeriod(m_periodMinimum);
}

void TRunClock::KillIfLive()
{
    if (m_timerId == 0)
        return;
    timeKillEvent(m_timerId);
    m_timerId = 0;
    timeEndPeriod(m_periodMinimum);
}

// On the timer's thread, where an exception would end the program: a
// hand-over that fails (memory) only loses that one second.
void TRunClock::Expired(unsigned timerId, unsigned, std::uintptr_t user, std::uintptr_t, std::uintptr_t) noexcept
{
    try {
        reinterpret_cast<TRunClock *>(user)->Queue(timerId);
    } catch (...) { }
}

void TRunClock::Queue(unsigned timerId)
{
    {
        const std::lock_guard lock(m_queueMutex);
        m_queue.push_back(timerId);
    }
    // Queued to this object: a clock destroyed first takes the call with it.
    QMetaObject::invokeMethod(this, &TRunClock::DeliverOne, Qt::QueuedConnection);
}

void TRunClock::DeliverOne()
{
    unsigned timerId = 0;
    {
        const std::lock_guard lock(m_queueMutex);
        if (m_queue.empty())
            return;
        timerId = m_queue.front();
        m_queue.pop_front();
    }
    if (timerId != 0 && timerId == m_timerId && m_onTick)
        m_onTick();
}
