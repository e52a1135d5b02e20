// A live run beside the same run without the board, on a real main window:
//
//   bench_live_run [duration_s=15]
//
// The project has 104 one-second channels, eight after each other in every
// latch, and runs with Cycle: every latch changes at every tick, so each tick
// hands the board 13 latch writes (260 ms of pulses). The clock, the pauses
// and the port library (in its simulated mode) are the real ones. After a
// short warm-up run the same run goes twice, first not live, then live, for
// duration_s ticks each, and for each the benchmark prints:
//   - tick lateness where the tick takes effect, on the UI thread (as in
//     bench_run_lateness): the live run's p99 should stay within 1 ms of the
//     other's;
//   - the UI thread's longest stall while the run goes: the largest gap
//     between two expiries of a 1 ms probe timer (expected under 16 ms);
//   - live only: the time from each tick to the end of its last latch write
//     (expected at most 13 x 20.2 ms + 5 ms), and the latch writes per tick.
// Nothing is asserted.
#include "RunBenchSupport.h"
#include "timer/LatenessStats.h"

#include "platform/widgets/MessageBox.h"

#include <QTemporaryDir>
#include <QTimer>

#include <mutex>

namespace {

// The ends of the latch writes as the port sees them: the write that clears
// the control register after the latch number's pulse.
std::mutex g_latchEndsMutex;
std::vector<std::int64_t> g_latchEndsNs;
FARPROC g_simulatedOut32 = nullptr;
int g_control = 0;

void TimedOut32(short address, short value)
{
    reinterpret_cast<void (*)(short, short)>(g_simulatedOut32)(address, value);
    if (address != 890)
        return;
    // Out32 is called under the port's lock: g_control is the port's own.
    if (value == 0 && g_control == 2) {
        const std::int64_t now = monotonicNs();
        const std::lock_guard lock(g_latchEndsMutex);
        g_latchEndsNs.push_back(now);
    }
    g_control = value;
}

QByteArray everyLatchProject()
{
    QByteArray text = "[General]\r\nNumber channel=104\r\n";
    for (int n = 1; n <= 104; ++n) {
        text += "[Channel " + QByteArray::number(n) + "]\r\nDuration=1\r\n";
        text += "Start=" + QByteArray::number((n - 1) % 8 == 0 ? 0 : n - 1) + "\r\nDelay=0\r\nActive=1\r\n";
    }
    return text;
}

struct Outcome {
    std::vector<std::int64_t> latenessNs;
    std::vector<std::int64_t> handledAtNs;
    std::vector<std::int64_t> workNs;
    double longestStallMs = 0;
    std::vector<std::int64_t> latchEndsNs;
};

bool play(const QString &project, bool live, std::int64_t ticks, Outcome &outcome)
{
    TProgramForms forms;
    TMainForm *built = runbench::OpenBuilt(forms, project);
    if (!built)
        return false;
    TMainForm &form = *built;
    form.ItemCycle->trigger();
    if (live)
        form.ItemLive->trigger();
    {
        const std::lock_guard lock(g_latchEndsMutex);
        g_latchEndsNs.clear();
    }

    runbench::TickClock clock(form, ticks);
    runbench::StallProbe probe;
    probe.Start();
    form.ItemRunClick();
    clock.startNs = runbench::TimerStartNs(form.Session);
    QApplication::exec();
    probe.Stop();
    // The last tick's writes, before Stop's own All off.
    form.Outputs().WaitIdle();
    {
        const std::lock_guard lock(g_latchEndsMutex);
        outcome.latchEndsNs = g_latchEndsNs;
    }
    form.ButStop->trigger();

    outcome.latenessNs = clock.latenessNs();
    outcome.handledAtNs = clock.handledAtNs();
    outcome.workNs = clock.workNs();
    outcome.longestStallMs = probe.LongestMs();
    return true;
}

// For each tick: the number of latch writes that ended after it and before
// the next, and the time from the tick to the last of them.
void tickToLastLatch(const Outcome &live, std::vector<std::int64_t> &spanNs, std::vector<std::int64_t> &counts)
{
    for (std::size_t i = 0; i < live.handledAtNs.size(); ++i) {
        const std::int64_t from = live.handledAtNs[i];
        const std::int64_t to = i + 1 < live.handledAtNs.size() ? live.handledAtNs[i + 1] : INT64_MAX;
        std::int64_t last = from;
        std::int64_t count = 0;
        for (const std::int64_t end : live.latchEndsNs)
            if (end > from && end <= to) {
                last = std::max(last, end);
                ++count;
            }
        spanNs.push_back(last - from);
        counts.push_back(count);
    }
}

} // namespace

int main(int argc, char **argv)
{
    const long durationS = runbench::DurationArgument(argc, argv, 15, 2);
    if (durationS < 0)
        return 2;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    MessageBox::setTestMode(true); // no box may wait for a person
    g_simulatedOut32 = runbench::LoadSimulatedOut32();
    if (!g_simulatedOut32)
        return 1;
    runbench::BindPort(reinterpret_cast<FARPROC>(&TimedOut32));

    QTemporaryDir dir;
    const QString project = dir.filePath(QStringLiteral("every-latch.lpt"));
    if (!runbench::WriteProject(project, everyLatchProject()))
        return 1;

    std::printf("104 channels, every latch changes every second; %ld ticks per run, real clock, real pauses, "
                "sim port, real TMainForm offscreen\n",
        durationS);
    std::fflush(stdout);
    // A short run first, not counted: the first window's first paints and
    // the library's first writes would otherwise fall into the first series.
    Outcome warmUp;
    Outcome plain;
    Outcome live;
    if (!play(project, true, 2, warmUp) || !play(project, false, durationS, plain)
        || !play(project, true, durationS, live))
        return 1;

    std::vector<std::int64_t> spanNs;
    std::vector<std::int64_t> counts;
    tickToLastLatch(live, spanNs, counts);
    const timerbench::Summary plainLateness = timerbench::summarize(plain.latenessNs);
    const timerbench::Summary liveLateness = timerbench::summarize(live.latenessNs);
    const timerbench::Summary span = timerbench::summarize(spanNs);

    timerbench::printHeader();
    timerbench::printRow("tick lateness, run not live", plainLateness);
    timerbench::printRow("tick lateness, live run", liveLateness);
    timerbench::printRow("live: tick to its last latch written", span);
    std::printf("\nlive run, latch writes per tick: min %lld, max %lld (13 expected)\n",
        static_cast<long long>(*std::min_element(counts.begin(), counts.end())),
        static_cast<long long>(*std::max_element(counts.begin(), counts.end())));
    std::printf("tick to last latch written: max %.2f ms (expected <= 13 x 20.2 + 5 = %.1f ms)\n", span.maxUs / 1000.0,
        13 * 20.2 + 5);
    std::printf("tick lateness p99: live %.3f ms, not live %.3f ms, difference %.3f ms (expected within 1 ms)\n",
        liveLateness.p99Us / 1000.0, plainLateness.p99Us / 1000.0, (liveLateness.p99Us - plainLateness.p99Us) / 1000.0);
    std::printf("the tick's own work on the UI thread: median live %.1f us, not live %.1f us\n",
        timerbench::summarize(live.workNs).medianUs, timerbench::summarize(plain.workNs).medianUs);
    std::printf("UI thread's longest stall (1 ms probe): live %.2f ms, not live %.2f ms (expected under 16 ms)\n",
        live.longestStallMs, plain.longestStallMs);
    return 0;
}
