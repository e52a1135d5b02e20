#pragma once
// A run that starts at a second of the system clock, so that several
// controllers, each with its own outputs, start one show together
// (--start-at, and the broker's {"command": "start", "at": EPOCH}): the
// wait is on the wall clock (CLOCK_REALTIME, which chrony keeps in step
// across the controllers), and from the start on the run's own clock counts
// the seconds as in any run.
//
// A time already past by more than a second is refused: the show has
// begun elsewhere, and a run a second or more behind it is not the show.
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace run {

// The system clock in milliseconds since 1970-01-01 00:00 UTC.
std::int64_t WallClockMilliseconds();
// Tests and benchmarks put their own clock in; null gives the system's back.
using TWallClock = std::int64_t (*)();
void SetWallClock(TWallClock clock);

inline constexpr std::int64_t LatestStartMilliseconds = 1000;

// --start-at's value: an ISO 8601 date and time ("2027-03-01T20:00:00",
// with "Z" or "+03:00", else the local time; seconds may have a fraction),
// or "+SECONDS": then the first whole second of the wall clock at least
// that far from `now`, so that controllers started in the same second by
// one script meet. The moment in milliseconds since the epoch, or nullopt
// with why in `error`.
std::optional<std::int64_t> ParseStartAt(const QString &text, std::int64_t now, QString &error);

// Empty when a start at `at` may still be kept at `now` (a start late by
// a second at most is given at once), else what to say.
QString TooLateToStart(std::int64_t at, std::int64_t now);

// "21:00:00" of the local time, for what the runner says it waits for.
QString StartTimeText(std::int64_t at);

// Waits for the wall clock's `at` and calls `due` once, on the thread that
// made it: a one-shot multimedia timer (driven in tests) for the time left,
// a minute at most before the wall clock is read again (it may have been
// stepped), and on the system clock the last fraction of a millisecond
// slept to the moment. Gone before `due`, it never calls it.
class TStartWait : public QObject {
public:
    static constexpr std::int64_t LongestArm = 60000;

    TStartWait(std::int64_t at, std::function<void()> due, QObject *parent = nullptr);
    ~TStartWait() override;
    TStartWait(const TStartWait &) = delete;
    TStartWait &operator=(const TStartWait &) = delete;

    std::int64_t At() const { return m_at; }

private:
    static void Expired(unsigned timerId, unsigned, std::uintptr_t user, std::uintptr_t, std::uintptr_t) noexcept;
    void Check();
    void Arm(std::int64_t milliseconds);
    void Kill();

    std::int64_t m_at;
    std::function<void()> m_due;
    unsigned m_timerId = 0;
};

} // namespace run
