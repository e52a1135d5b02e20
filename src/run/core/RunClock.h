#pragma once
// The run's one-second clock: a periodic multimedia timer whose expiries come
// on a thread of its own and are handed to the thread that owns the clock,
// one queued call per expiry, in order. An expiry that no longer belongs to
// the clock's timer (the timer was killed or replaced while it waited in the
// queue) is dropped there, so a killed run never ticks again.
//
// Start begins the timer period. Pause and Stop end it whether or not the
// timer could be created, so their begins and ends stay paired; the close
// and the destruction give back only a live timer, with its period.
#include <QObject>

#include <deque>
#include <functional>
#include <mutex>

class TRunClock : public QObject {
public:
    // onTick runs on the owning thread for each expiry of the live timer.
    explicit TRunClock(std::function<void()> onTick, QObject *parent = nullptr);
    ~TRunClock() override; // a live timer is given back
    TRunClock(const TRunClock &) = delete;
    TRunClock &operator=(const TRunClock &) = delete;

    // Begins `periodMinimum` and creates the periodic event; TimerId() is 0
    // when the timer refused (the period is begun all the same).
    void Start(unsigned periodMilliseconds, unsigned periodMinimum);
    // Pause and Stop: kills the event if there is one, and always ends the
    // period Start began, also when the event could not be created.
    void KillAndEndPeriod();
    // The window's close and destruction: only a live event is killed, and
    // only then is its period ended.
    void KillIfLive();

    unsigned TimerId() const { return m_timerId; }
    bool Live() const { return m_timerId != 0; }

private:
    static void Expired(unsigned timerId, unsigned, std::uintptr_t user, std::uintptr_t, std::uintptr_t) noexcept;
    void Queue(unsigned timerId); // on the timer's thread
    void DeliverOne(); // on the owning thread

    std::function<void()> m_onTick;
    unsigned m_timerId = 0;
    unsigned m_periodMinimum = 0;
    // Expiries handed over and not yet delivered. A plain mutex, not data
    // carried by the queued call, so that the thread checker sees every access ordered.
    std::mutex m_queueMutex;
    std::deque<unsigned> m_queue;
};
