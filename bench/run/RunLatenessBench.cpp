// How late the run's ticks are handled where they take effect: on the UI
// thread of a real main window.
//
//   bench_run_lateness [duration_s=60]
//
// Builds the main window offscreen as the program does, with the port
// library in its simulated mode, opens a generated project (ten channels in a
// chain, long enough not to end), builds it and presses Start. The run's
// timer then runs at its real period of 1000 ms. An event filter on the run's
// clock wraps the delivery of each queued call: the window handles it as
// always, and when the run clock moved, the moment the call began is taken as
// that tick's handling time (RunBenchSupport.h). Tick n is due at start + n x 1000 ms, start
// being the moment the timer took as its own start. That moment lies inside
// timeSetEvent, the last step of Start, before the call starts the timer's
// thread; it is estimated as the return of Start minus the median duration
// of a timeSetEvent call, measured beforehand (printed).
// At the same time two bare clock_nanosleep(TIMER_ABSTIME) loops at the same
// period, one with 1 ns timer slack (what the timer threads use) and one with
// Linux's default slack of 50 us, measure the floor the system gives; they run a third and
// two thirds of a period out of phase so that the wake-ups do not compete.

#include "RunBenchSupport.h"
#include "timer/LatenessStats.h"

#include <QTemporaryDir>

#include <string>
#include <thread>

using runbench::kPeriodNs;

namespace {

// Ten channels in a chain, each on for a tenth of the run and a little more.
QByteArray chainProject(long durationS)
{
    const int channels = 10;
    const long each = durationS / channels + 2;
    QByteArray text = "[General]\r\nNumber channel=" + QByteArray::number(channels) + "\r\n";
    for (int n = 1; n <= channels; ++n) {
        text += "[Channel " + QByteArray::number(n) + "]\r\n";
        text += "Duration=" + QByteArray::number(static_cast<qlonglong>(each)) + "\r\n";
        text += "Start=" + QByteArray::number(n - 1) + "\r\nDelay=0\r\nActive=1\r\n";
    }
    return text;
}

} // namespace

int main(int argc, char **argv)
{
    const long durationS = runbench::DurationArgument(argc, argv, 60, 1);
    if (durationS < 0)
        return 2;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const FARPROC out32 = runbench::LoadSimulatedOut32();
    if (!out32)
        return 1;
    runbench::BindPort(out32);

    QTemporaryDir dir;
    const QString project = dir.filePath(QStringLiteral("bench.lpt"));
    if (!runbench::WriteProject(project, chainProject(durationS)))
        return 1;
    TProgramForms forms;
    TMainForm *built = runbench::OpenBuilt(forms, project);
    if (!built)
        return 1;
    TMainForm &form = *built;

    const std::int64_t ticks = durationS;
    std::printf("period 1000 ms, %lld ticks (%ld s), resolution %u ms, real TMainForm offscreen, sim port\n",
        static_cast<long long>(ticks), durationS, form.Session.TimerPeriodMin());
    std::fflush(stdout);

    const std::int64_t setEventNs = runbench::TimeSetEventNs();
    runbench::TickClock clock(form, ticks);
    BareLoop tight {kPeriodNs, ticks, kPeriodNs / 3, true, 0, {}};
    BareLoop loose {kPeriodNs, ticks, 2 * kPeriodNs / 3, false, 0, {}};
    std::thread tightThread(&BareLoop::run, &tight);
    std::thread looseThread(&BareLoop::run, &loose);

    // The menu's Start: it puts the button down, then Start, whose last step
    // creates the timer; nothing else runs between that and the return.
    const std::int64_t pressed = monotonicNs();
    form.ItemRunClick();
    const std::int64_t returned = monotonicNs();
    clock.startNs = returned - setEventNs;
    QApplication::exec();
    form.ButStop->trigger();
    tightThread.join();
    looseThread.join();

    const std::vector<std::int64_t> lateness = clock.latenessNs();
    std::printf("Start took %.1f us, a timeSetEvent call %.1f us; the tick's own work: median %.1f us, max %.1f us\n",
        static_cast<double>(returned - pressed) / 1000.0, static_cast<double>(setEventNs) / 1000.0,
        timerbench::summarize(clock.workNs()).medianUs, timerbench::summarize(clock.workNs()).maxUs);
    if (lateness.size() > 1)
        std::printf("drift from the first tick to the last (free of the start estimate): %.1f us\n",
            static_cast<double>(lateness.back() - lateness.front()) / 1000.0);
    timerbench::printHeader();
    timerbench::printRow("run tick on the UI thread (TMainForm)", timerbench::summarize(lateness));
    timerbench::printRow(
        "clock_nanosleep abs, slack " + std::to_string(tight.slackNs) + " ns", timerbench::summarize(tight.lateness));
    timerbench::printRow(
        "clock_nanosleep abs, slack " + std::to_string(loose.slackNs) + " ns", timerbench::summarize(loose.lateness));
    forms = TProgramForms();
    return 0;
}
