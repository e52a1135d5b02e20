/*
 * Turns a requested start time into milliseconds since the epoch, judges whether it is too late,
 * and waits for it by the wall clock. Every reading goes through one replaceable clock pointer, so
 * a substituted clock governs the whole wait. A wait alternates between Check, which reads the
 * time left, and Arm, which sets a one-shot timer whose callback queues the next Check on the
 * object's own thread.
 */
#include "run/core/StartAt.h"

#include "platform/MmTimer.h"

#include <QDateTime>
#include <QMetaObject>
#include <QRegularExpression>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <ctime>

using namespace Qt::StringLiterals;

namespace run {

namespace {

// The last stretch that the system clock is slept to directly.
constexpr std::int64_t SleptToMoment = 3;
constexpr std::int64_t LongestWaitSeconds = 7 * 86400; // a week

std::int64_t systemWallClock()
{
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    // Nanoseconds are cut down to whole milliseconds, so a reading can lag the real clock by just
    // under 1 ms.
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

std::atomic<TWallClock> g_wallClock {&systemWallClock};

QString quoted(const QString &text)
{
    return u"«"_s + text + u"»"_s;
}

} // namespace

std::int64_t WallClockMilliseconds()
{
    return g_wallClock.load()();
}

void SetWallClock(TWallClock clock)
{
    g_wallClock = clock ? clock : &systemWallClock;
}

std::optional<std::int64_t> ParseStartAt(const QString &text, std::int64_t now, QString &error)
{
    static const QRegularExpression relative(u"^\\+([0-9]{1,6})$"_s);
    if (const QRegularExpressionMatch match = relative.match(text); match.hasMatch()) {
        // Six digits at most cannot overflow here, yet still reach past the limit of 604800.
        const std::int64_t seconds = match.captured(1).toLongLong();
        if (seconds > LongestWaitSeconds) {
            error = u"время для «--start-at» дальше недели: "_s + quoted(text);
            return std::nullopt;
        }
        const std::int64_t earliest = now + seconds * 1000;
        // Rounds up to a whole second: with now at 10200 and "+5", 15200 becomes 16000, while an
        // exact 15000 stays.
        return (earliest + 999) / 1000 * 1000;
    }
    const QDateTime moment = QDateTime::fromString(text, Qt::ISODateWithMs);
    // A date alone is midnight to Qt; a show starts at a time that is said.
    if (!moment.isValid() || !text.contains(u'T')) {
        error = u"неверное время для «--start-at»: "_s + quoted(text)
            + u"; нужно ГГГГ-ММ-ДДTЧЧ:ММ:СС (можно с Z или +03:00) или +СЕКУНДЫ"_s;
        return std::nullopt;
    }
    const std::int64_t at = moment.toMSecsSinceEpoch();
    // Only the far future is refused here; a past moment is returned as it is, for TooLateToStart
    // to judge.
    if (at - now > LongestWaitSeconds * 1000) {
        error = u"время для «--start-at» дальше недели: "_s + quoted(text);
        return std::nullopt;
    }
    return at;
}

QString TooLateToStart(std::int64_t at, std::int64_t now)
{
    if (now - at <= LatestStartMilliseconds)
        return {};
    return u"Время старта %1 уже прошло (%2 с назад): прогон не начат."_s.arg(StartTimeText(at))
        .arg(QString::number(static_cast<double>(now - at) / 1000.0, 'f', 1));
}

QString StartTimeText(std::int64_t at)
{
    return QDateTime::fromMSecsSinceEpoch(at).toString(u"yyyy-MM-dd HH:mm:ss"_s);
}

TStartWait::TStartWait(std::int64_t at, std::function<void()> due, QObject *parent)
    : QObject(parent), m_at(at), m_due(std::move(due))
{
    // If the moment has already come, this calls the callback before the constructor returns.
    Check();
}

TStartWait::~TStartWait()
{
    Kill();
}

void TStartWait::Kill()
{
    if (m_timerId != 0)
        timeKillEvent(std::exchange(m_timerId, 0));
}

void TStartWait::Arm(std::int64_t milliseconds)
{
    Kill();
    const auto delay = static_cast<UINT>(std::clamp<std::int64_t>(milliseconds, 1, LongestArm));
    m_timerId = timeSetEvent(delay, 0, &TStartWait::Expired, reinterpret_cast<DWORD_PTR>(this), TIME_ONESHOT);
}

void TStartWait::Expired(unsigned timerId, unsigned, std::uintptr_t user, std::uintptr_t, std::uintptr_t) noexcept
{
    // Killed (and so gone) objects get no call: the kill waits for this callback.
    auto *wait = reinterpret_cast<TStartWait *>(user);
    // Queued, so the check runs after Arm has stored the new timer's id, however soon the timer
    // fires.
    QMetaObject::invokeMethod(
        wait,
        [wait, timerId] {
            // A call queued by a timer that was since killed or replaced carries an old id and is
            // dropped.
            if (wait->m_timerId != timerId)
                return;
            wait->m_timerId = 0;
            wait->Check();
        },
        Qt::QueuedConnection);
}

void TStartWait::Check()
{
    std::int64_t left = m_at - WallClockMilliseconds();
    if (left > SleptToMoment) {
        // Early by the wall clock's rounding: the rest is waited again.
        Arm(left - (left > LongestArm ? 0 : SleptToMoment / 2));
        return;
    }
    // Only the system clock advances along with the kernel's sleep; a substituted clock gets
    // another timer instead.
    if (left > 0 && g_wallClock.load() == &systemWallClock) {
        timespec moment {static_cast<time_t>(m_at / 1000), static_cast<long>(m_at % 1000) * 1000000};
        // The deadline is absolute, so resuming after a signal does not lengthen the wait.
        while (clock_nanosleep(CLOCK_REALTIME, TIMER_ABSTIME, &moment, nullptr) == EINTR) { }
        left = 0;
    }
    if (left > 0) {
        Arm(left);
        return;
    }
    // The member is emptied first, so the callback runs once, and nothing of the object is touched
    // after it.
    if (auto due = std::exchange(m_due, nullptr))
        due();
}

} // namespace run
