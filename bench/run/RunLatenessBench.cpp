// How late the run's ticks are handled where they take effect: on the UI
// thread of a real main window.
//
//   bench_run_lateness [duration_s=60]
//
// Builds the main window offscreen as the program does, with the port
// library in its simulated mode, opens a generated project (ten channels in a
// chain, long enough not to end), builds it and presses Start. The run's
// timer then runs at its real period of 1000 ms. An event filter on the
// window wraps the delivery of each queued call: the window handles it as
// always, and when the run clock moved, the moment the call began is taken as
// that tick's handling time. Tick n is due at start + n x 1000 ms, start
// being the moment the timer took as its own start. That moment lies inside
// timeSetEvent, the last step of Start, before the call starts the timer's
// thread; it is estimated as the return of Start minus the median duration
// of a timeSetEvent call, measured beforehand (printed).
// At the same time two bare clock_nanosleep(TIMER_ABSTIME) loops at the same
// period, one with 1 ns timer slack (what the timer threads use) and one with
// Linux's default slack of 50 us, measure the floor the system gives; they run a third and
// two thirds of a period out of phase so that the wake-ups do not compete.

#include "timer/BareSleepLoop.h"
#include "timer/LatenessStats.h"

#include "app/Lpt.h"
#include "app/Program.h"
#include "platform/DynamicLibrary.h"
#include "platform/MmTimer.h"
#include "platform/widgets/Application.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>

#include <sys/prctl.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::int64_t kPeriodNs = 1000LL * 1000 * 1000;

class TickClock : public QObject {
public:
    TickClock(TMainForm &form, std::int64_t ticks) : m_form(form), m_ticks(ticks)
    {
        m_handledAtNs.reserve(static_cast<std::size_t>(ticks));
        m_workNs.reserve(static_cast<std::size_t>(ticks));
        form.installEventFilter(this);
    }
    ~TickClock() override
    {
        if (m_watched)
            m_watched->removeEventFilter(this);
    }

    std::int64_t startNs = 0;
    const std::vector<std::int64_t> &handledAtNs() const { return m_handledAtNs; }
    const std::vector<std::int64_t> &workNs() const { return m_workNs; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != &m_form || event->type() != QEvent::MetaCall)
            return false;
        const std::int32_t before = m_form.RunSecond;
        const std::int64_t at = monotonicNs();
        static_cast<QObject &>(m_form).event(event); // the window's own handling
        if (m_form.RunSecond != before && static_cast<std::int64_t>(m_handledAtNs.size()) < m_ticks) {
            m_handledAtNs.push_back(at);
            m_workNs.push_back(monotonicNs() - at);
            if (static_cast<std::int64_t>(m_handledAtNs.size()) == m_ticks)
                QApplication::quit();
        }
        return true;
    }

private:
    TMainForm &m_form;
    QPointer<TMainForm> m_watched {&m_form};
    std::int64_t m_ticks;
    std::vector<std::int64_t> m_handledAtNs;
    std::vector<std::int64_t> m_workNs;
};

// Ten channels in a chain, each on for a tenth of the run and a little more.
bool writeProject(const QString &path, long durationS)
{
    const int channels = 10;
    const long each = durationS / channels + 2;
    QByteArray text = "[General]\r\nNumber channel=" + QByteArray::number(channels) + "\r\n";
    for (int n = 1; n <= channels; ++n) {
        text += "[Channel " + QByteArray::number(n) + "]\r\n";
        text += "Duration=" + QByteArray::number(static_cast<qlonglong>(each)) + "\r\n";
        text += "Start=" + QByteArray::number(n - 1) + "\r\nDelay=0\r\nActive=1\r\n";
    }
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

void noTick(UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) { }

// The median time a periodic timeSetEvent call takes (it starts a thread).
std::int64_t timeSetEventNs()
{
    std::vector<std::int64_t> ns;
    for (int i = 0; i < 21; ++i) {
        const std::int64_t before = monotonicNs();
        const UINT id = timeSetEvent(1000, 1, &noTick, 0, TIME_PERIODIC | TIME_KILL_SYNCHRONOUS);
        ns.push_back(monotonicNs() - before);
        timeKillEvent(id);
    }
    std::sort(ns.begin(), ns.end());
    return ns[ns.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    const long durationS = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 60;
    if (durationS < 1 || durationS > 6000) {
        std::fprintf(stderr, "usage: %s [duration_s=60]\n", argv[0]);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    setenv("INPOUT32_PORT", "sim", 1);
    unsetenv("INPOUT32_SIM_STATE");
    QApplication app(argc, argv);

    // The window binds "Inpout32" by name; hand it the real library's Out32.
    const QByteArray buildDir = qgetenv("LPT_BUILD_DIR");
    const QString path = buildDir.isEmpty() ? QStringLiteral(LPT_INPOUT32_FILE)
                                            : QString::fromLocal8Bit(buildDir) + QStringLiteral("/lib/libinpout32.so");
    HMODULE library = LoadLibrary(path);
    FARPROC out32 = library ? GetProcAddress(library, "Out32") : nullptr;
    if (!out32) {
        std::fprintf(stderr, "cannot use %s\n", path.toLocal8Bit().constData());
        return 1;
    }
    dynlib::registerFake(QStringLiteral("Inpout32"), {{"Out32", out32}});

    QTemporaryDir dir;
    const QString project = dir.filePath(QStringLiteral("bench.lpt"));
    if (!writeProject(project, durationS))
        return 1;

    TProgramForms forms = CreateForms({});
    if (Application::Terminated())
        return 1;
    TMainForm &form = *forms.MainForm;
    form.show();
    form.LoadProject(project);
    form.ButBuild->trigger();
    if (!form.ButRun->isEnabled()) {
        std::fprintf(stderr, "the project did not build\n");
        return 1;
    }
    QApplication::processEvents();

    const std::int64_t ticks = durationS;
    std::printf("period 1000 ms, %lld ticks (%ld s), resolution %u ms, real TMainForm offscreen, sim port\n",
        static_cast<long long>(ticks), durationS, form.TimerPeriodMin);
    std::fflush(stdout);

    const std::int64_t setEventNs = timeSetEventNs();
    TickClock clock(form, ticks);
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

    std::vector<std::int64_t> lateness;
    for (std::size_t i = 0; i < clock.handledAtNs().size(); ++i)
        lateness.push_back(clock.handledAtNs()[i] - (clock.startNs + static_cast<std::int64_t>(i + 1) * kPeriodNs));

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
