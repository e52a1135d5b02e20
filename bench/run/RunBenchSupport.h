#pragma once
// What the run benchmarks share: the real port library in its simulated mode
// behind the name the window binds, a real main window with its project built,
// the moment each tick is handled on its UI thread, and the cost of creating
// the run's timer.
#include "timer/BareSleepLoop.h"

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
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace runbench {

constexpr std::int64_t kPeriodNs = 1000LL * 1000 * 1000;

// Loads our libinpout32 in its simulated mode, without a state file or a
// trace; nullptr (with a message) when it cannot be used.
inline FARPROC LoadSimulatedOut32()
{
    setenv("INPOUT32_PORT", "sim", 1);
    unsetenv("INPOUT32_SIM_STATE");
    unsetenv("INPOUT32_TRACE");
    const QByteArray buildDir = qgetenv("LPT_BUILD_DIR");
    const QString path = buildDir.isEmpty() ? QStringLiteral(LPT_INPOUT32_FILE)
                                            : QString::fromLocal8Bit(buildDir) + QStringLiteral("/lib/libinpout32.so");
    HMODULE library = LoadLibrary(path);
    FARPROC out32 = library ? GetProcAddress(library, "Out32") : nullptr;
    if (!out32)
        std::fprintf(stderr, "cannot use %s\n", path.toLocal8Bit().constData());
    return out32;
}

// The window binds "Inpout32" by name: hand it this Out32.
inline void BindPort(FARPROC out32)
{
    dynlib::registerFake(QStringLiteral("Inpout32"), {{"Out32", out32}});
}

// Wraps the delivery of each queued call to the run's clock: the window
// handles it as always, and when the run clock moved, the moment the call
// began is that tick's handling time. After `ticks` ticks the loop is left.
class TickClock : public QObject {
public:
    TickClock(TMainForm &form, std::int64_t ticks) : m_form(form), m_ticks(ticks)
    {
        m_handledAtNs.reserve(static_cast<std::size_t>(ticks));
        m_workNs.reserve(static_cast<std::size_t>(ticks));
        form.Session.Clock().installEventFilter(this);
    }
    ~TickClock() override
    {
        if (m_watched)
            m_watched->removeEventFilter(this);
    }
    TickClock(const TickClock &) = delete;
    TickClock &operator=(const TickClock &) = delete;

    std::int64_t startNs = 0; // the moment the timer took as its own start
    const std::vector<std::int64_t> &handledAtNs() const { return m_handledAtNs; }
    const std::vector<std::int64_t> &workNs() const { return m_workNs; }

    // Tick n is due at start + n x 1000 ms.
    std::vector<std::int64_t> latenessNs() const
    {
        std::vector<std::int64_t> lateness;
        for (std::size_t i = 0; i < m_handledAtNs.size(); ++i)
            lateness.push_back(m_handledAtNs[i] - (startNs + static_cast<std::int64_t>(i + 1) * kPeriodNs));
        return lateness;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != &m_form.Session.Clock() || event->type() != QEvent::MetaCall)
            return false;
        const std::int32_t before = m_form.Session.Second();
        const std::int64_t at = monotonicNs();
        static_cast<QObject &>(m_form.Session.Clock()).event(event); // the window's own handling
        if (m_form.Session.Second() != before && static_cast<std::int64_t>(m_handledAtNs.size()) < m_ticks) {
            m_handledAtNs.push_back(at);
            m_workNs.push_back(monotonicNs() - at);
            // exit(), not quit(): quit() closes the windows first, and the
            // window's close steps would run inside the measured run.
            if (static_cast<std::int64_t>(m_handledAtNs.size()) == m_ticks)
                QCoreApplication::exit(0);
        }
        return true;
    }

private:
    TMainForm &m_form;
    QPointer<QObject> m_watched {&m_form.Session.Clock()};
    std::int64_t m_ticks;
    std::vector<std::int64_t> m_handledAtNs;
    std::vector<std::int64_t> m_workNs;
};

// The run's length in seconds from argv[1]; -1 (with the usage) when it is
// not between least and 6000.
inline long DurationArgument(int argc, char **argv, long byDefault, long least)
{
    const long seconds = argc > 1 ? std::strtol(argv[1], nullptr, 10) : byDefault;
    if (seconds < least || seconds > 6000) {
        std::fprintf(stderr, "usage: %s [duration_s=%ld]\n", argv[0], byDefault);
        return -1;
    }
    return seconds;
}

inline bool WriteProject(const QString &path, const QByteArray &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

// The windows as the program makes them (with the program's `arguments`), shown, with the project loaded and
// built; nullptr (with a message) when it did not build.
inline TMainForm *OpenBuilt(TProgramForms &forms, const QString &project, const QStringList &arguments = {})
{
    forms = CreateForms(arguments);
    if (Application::Terminated())
        return nullptr;
    TMainForm &form = *forms.MainForm;
    form.show();
    form.LoadProject(project);
    form.ButBuild->trigger();
    if (!form.ButRun->isEnabled()) {
        std::fprintf(stderr, "the project did not build\n");
        return nullptr;
    }
    QApplication::processEvents();
    return &form;
}

// The UI thread's longest stall: the largest gap between two expiries of a
// 1 ms timer on it.
class StallProbe : public QObject {
public:
    StallProbe()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const std::int64_t now = monotonicNs();
            if (m_lastNs != 0)
                m_longestNs = std::max(m_longestNs, now - m_lastNs);
            m_lastNs = now;
        });
    }
    void Start() { m_timer.start(); }
    void Stop() { m_timer.stop(); }
    double LongestMs() const { return static_cast<double>(m_longestNs) / 1e6; }

private:
    QTimer m_timer;
    std::int64_t m_lastNs = 0;
    std::int64_t m_longestNs = 0;
};

// The moment the run's timer took as its own start: tick n is due n
// periods after it. 0 when no timer goes.
inline std::int64_t TimerStartNs(TRunSession &session)
{
    const auto start = mmtimer::startOf(session.Clock().TimerId());
    return start ? std::chrono::duration_cast<std::chrono::nanoseconds>(start->time_since_epoch()).count() : 0;
}

} // namespace runbench
