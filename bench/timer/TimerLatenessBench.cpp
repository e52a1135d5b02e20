// How late the run clock's ticks arrive where the program handles them.
//
//   bench_timer_lateness [period_ms=1000] [duration_s=60]
//
// Runs the periodic multimedia timer the way a run does, posting each tick to
// the Qt event loop of the main thread, and records each tick's lateness
// against start + n x period twice: in the callback (timer thread) and where
// the queued call lands (main thread). At the same time two bare
// clock_nanosleep(TIMER_ABSTIME) loops at the same period measure the floor
// the system gives, one with 1 ns timer slack (what the timer threads use) and
// one with the default slack. The bare loops run a third and two thirds of a
// period out of phase so that the four wake-ups do not compete.

#include "BareSleepLoop.h"
#include "LatenessStats.h"

#include "platform/MmTimer.h"
#include "support/TimerScopes.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <sys/prctl.h>
#include <time.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct TimerRun {
    QCoreApplication *app = nullptr;
    std::int64_t periodNs = 0;
    std::int64_t ticks = 0;
    std::int64_t startNs = 0;
    std::atomic<std::int64_t> fired {0};
    std::vector<std::int64_t> callbackLateness; // written on the timer thread only
    std::vector<std::int64_t> loopLateness; // written on the main thread only
};

void onTick(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR)
{
    auto *run = reinterpret_cast<TimerRun *>(user);
    const std::int64_t n = ++run->fired;
    if (n > run->ticks)
        return;
    const std::int64_t due = run->startNs + n * run->periodNs;
    run->callbackLateness[static_cast<std::size_t>(n - 1)] = monotonicNs() - due;
    QMetaObject::invokeMethod(
        run->app,
        [run, n, due] {
            run->loopLateness[static_cast<std::size_t>(n - 1)] = monotonicNs() - due;
            if (n == run->ticks)
                QCoreApplication::quit();
        },
        Qt::QueuedConnection);
}

long argOr(int argc, char **argv, int index, long fallback)
{
    if (argc <= index)
        return fallback;
    char *end = nullptr;
    const long value = std::strtol(argv[index], &end, 10);
    return (end != argv[index] && *end == '\0' && value > 0) ? value : -1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const long periodMs = argOr(argc, argv, 1, 1000);
    const long durationS = argOr(argc, argv, 2, 60);
    if (periodMs < 1 || periodMs > static_cast<long>(mmtimer::kPeriodMax) || durationS < 1) {
        std::fprintf(stderr, "usage: %s [period_ms=1000] [duration_s=60]\n", argv[0]);
        return 2;
    }
    TIMECAPS caps {};
    if (timeGetDevCaps(&caps, sizeof(caps)) != TIMERR_NOERROR)
        return 1;

    TimerRun run;
    run.app = &app;
    run.periodNs = periodMs * 1000000;
    run.ticks = std::max<std::int64_t>(1, durationS * 1000 / periodMs);
    run.callbackLateness.assign(static_cast<std::size_t>(run.ticks), 0);
    run.loopLateness.assign(static_cast<std::size_t>(run.ticks), 0);

    std::printf("period %ld ms, %lld ticks (%ld s), resolution %u ms\n", periodMs, static_cast<long long>(run.ticks),
        durationS, caps.wPeriodMin);
    std::fflush(stdout);

    BareLoop tight {run.periodNs, run.ticks, run.periodNs / 3, true, 0, {}};
    BareLoop loose {run.periodNs, run.ticks, 2 * run.periodNs / 3, false, 0, {}};
    std::thread tightThread(&BareLoop::run, &tight);
    std::thread looseThread(&BareLoop::run, &loose);

    {
        mmtimer::ScopedPeriod period(caps.wPeriodMin);
        run.startNs = monotonicNs();
        mmtimer::ScopedEvent event(timeSetEvent(static_cast<UINT>(periodMs), caps.wPeriodMin, &onTick,
            reinterpret_cast<DWORD_PTR>(&run), TIME_PERIODIC | TIME_KILL_SYNCHRONOUS));
        if (event.id() == 0) {
            std::fprintf(stderr, "timeSetEvent failed\n");
            std::_Exit(1);
        }
        app.exec();
    } // the kill joins the timer thread: its figures are complete from here on
    tightThread.join();
    looseThread.join();

    timerbench::printHeader();
    timerbench::printRow("mmtimer callback (timer thread)", timerbench::summarize(run.callbackLateness));
    timerbench::printRow("mmtimer tick in Qt event loop (main thread)", timerbench::summarize(run.loopLateness));
    timerbench::printRow(
        "clock_nanosleep abs, slack " + std::to_string(tight.slackNs) + " ns", timerbench::summarize(tight.lateness));
    timerbench::printRow(
        "clock_nanosleep abs, slack " + std::to_string(loose.slackNs) + " ns", timerbench::summarize(loose.lateness));
    return 0;
}
