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
// being the moment the timer took as its own start, as the timer layer
// keeps it (mmtimer::startOf).
// At the same time two bare clock_nanosleep(TIMER_ABSTIME) loops at the same
// period, one with 1 ns timer slack (what the timer threads use) and one with
// Linux's default slack of 50 us, measure the floor the system gives; they run a third and
// two thirds of a period out of phase so that the wake-ups do not compete.
// Then the command-line runner's path plays the same project for as long: a
// run session of its own on the latch board's outputs, its lines made by the
// runner's line printer; its ticks are taken the same way, its start the
// timer's own.

#include "RunBenchSupport.h"
#include "cli/ProjectInput.h"
#include "cli/RunPlayer.h"
#include "run/core/PortSession.h"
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

// The runner's run: each tick's handling time on the thread that plays it.
class SessionTicks : public QObject {
public:
    SessionTicks(TRunSession &session, std::int64_t ticks) : m_session(session), m_ticks(ticks)
    {
        session.Clock().installEventFilter(this);
    }
    ~SessionTicks() override { m_session.Clock().removeEventFilter(this); }
    SessionTicks(const SessionTicks &) = delete;
    SessionTicks &operator=(const SessionTicks &) = delete;

    std::vector<std::int64_t> latenessNs(std::int64_t startNs) const
    {
        std::vector<std::int64_t> lateness;
        for (std::size_t i = 0; i < m_handledAtNs.size(); ++i)
            lateness.push_back(m_handledAtNs[i] - (startNs + static_cast<std::int64_t>(i + 1) * kPeriodNs));
        return lateness;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != &m_session.Clock() || event->type() != QEvent::MetaCall)
            return false;
        const std::int32_t before = m_session.Second();
        const std::int64_t at = monotonicNs();
        static_cast<QObject &>(m_session.Clock()).event(event);
        if (m_session.Second() != before && static_cast<std::int64_t>(m_handledAtNs.size()) < m_ticks) {
            m_handledAtNs.push_back(at);
            if (static_cast<std::int64_t>(m_handledAtNs.size()) == m_ticks)
                QCoreApplication::exit(0);
        }
        return true;
    }

private:
    TRunSession &m_session;
    std::int64_t m_ticks;
    std::vector<std::int64_t> m_handledAtNs;
};

std::vector<std::int64_t> runnerLateness(const QString &project, std::int64_t ticks)
{
    const cli::TProjectInput input = cli::ReadProjectFile(project);
    cli::TTimetable timetable = cli::BuildTimetableOf(input.Channels);
    TPortSession port;
    if (port.Open([](const QString &) {}) != TPortBindOutcome::Bound)
        return {};
    TRunSession session(port.Outputs());
    std::int64_t lines = 0;
    cli::TRunPlayer player(
        session, {}, [&](const QString &line) { lines += line.size(); }, [](int, const QString &) {});
    SessionTicks clock(session, ticks);
    session.Start(
        std::move(timetable.Rows), cli::LampsOfChannels(input.Channels), static_cast<int>(input.Channels.size()));
    const std::int64_t startNs = runbench::TimerStartNs(session);
    QCoreApplication::exec();
    session.Stop();
    return clock.latenessNs(startNs);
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

    runbench::TickClock clock(form, ticks);
    BareLoop tight {kPeriodNs, ticks, kPeriodNs / 3, true, 0, {}};
    BareLoop loose {kPeriodNs, ticks, 2 * kPeriodNs / 3, false, 0, {}};
    std::thread tightThread(&BareLoop::run, &tight);
    std::thread looseThread(&BareLoop::run, &loose);

    // The menu's Start: it puts the button down, then the run session's
    // Start, which creates the timer and says so; the window then switches
    // its controls.
    const std::int64_t pressed = monotonicNs();
    form.ItemRunClick();
    const std::int64_t returned = monotonicNs();
    clock.startNs = runbench::TimerStartNs(form.Session);
    QApplication::exec();
    form.ButStop->trigger();
    tightThread.join();
    looseThread.join();

    const std::vector<std::int64_t> lateness = clock.latenessNs();
    std::printf("Start took %.1f us; the tick's own work: median %.1f us, max %.1f us\n",
        static_cast<double>(returned - pressed) / 1000.0, timerbench::summarize(clock.workNs()).medianUs,
        timerbench::summarize(clock.workNs()).maxUs);
    if (lateness.size() > 1)
        std::printf("drift from the first tick to the last: %.1f us\n",
            static_cast<double>(lateness.back() - lateness.front()) / 1000.0);
    timerbench::printHeader();
    timerbench::printRow("run tick on the UI thread (TMainForm)", timerbench::summarize(lateness));
    timerbench::printRow(
        "clock_nanosleep abs, slack " + std::to_string(tight.slackNs) + " ns", timerbench::summarize(tight.lateness));
    timerbench::printRow(
        "clock_nanosleep abs, slack " + std::to_string(loose.slackNs) + " ns", timerbench::summarize(loose.lateness));
    forms = TProgramForms();
    std::fflush(stdout);
    timerbench::printRow("run tick of the runner (TRunSession)", timerbench::summarize(runnerLateness(project, ticks)));
    return 0;
}
