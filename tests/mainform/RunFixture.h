#pragma once
// Helpers shared by the run's tests: a project of the example timetable, the
// driven clock one second at a time, and a snapshot of what a run shows.
#include "support/MainFormFixture.h"

#include "platform/MmTimer.h"
#include "platform/widgets/TListView.h"

#include <QAction>
#include <QActionGroup>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QThread>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

// What a run shows after a step: the clock, panel 3, the states of the first
// channels, the finished counter and the mode.
struct RunView {
    int runSecond;
    std::string panel3;
    std::vector<int> states; // channels 1..states.size()
    int counter;
    std::string mode; // "editing", "running", "paused"
    friend bool operator==(const RunView &, const RunView &) = default;
};

inline void PrintTo(const RunView &v, std::ostream *os)
{
    *os << "{RunSecond " << v.runSecond << ", panel3 \"" << v.panel3 << "\", states";
    for (int s : v.states)
        *os << ' ' << s;
    *os << ", counter " << v.counter << ", " << v.mode << '}';
}

// Counts the tick work that reached the window through its queue: every
// queued call that the window ran and that moved the clock.
class TickObserver : public QObject {
public:
    explicit TickObserver(TMainForm &form) : m_form(form) { form.Session.Clock().installEventFilter(this); }
    ~TickObserver() override
    {
        if (m_watched)
            m_watched->removeEventFilter(this);
    }
    TickObserver(const TickObserver &) = delete;
    TickObserver &operator=(const TickObserver &) = delete;

    // The seconds the ticks handled, in order (the clock before each tick).
    const std::vector<int> &handled() const { return m_handled; }
    // The thread on which each of those ticks ran.
    const std::vector<QThread *> &threads() const { return m_threads; }
    int queuedCalls() const { return m_queuedCalls; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != &m_form.Session.Clock() || event->type() != QEvent::MetaCall)
            return false;
        ++m_queuedCalls;
        const int before = m_form.Session.Second();
        // The window's own handling, unchanged; only the clock is read around it.
        static_cast<QObject &>(m_form.Session.Clock()).event(event);
        if (m_form.Session.Second() != before) {
            m_handled.push_back(before);
            m_threads.push_back(QThread::currentThread());
        }
        return true;
    }

private:
    TMainForm &m_form;
    QPointer<QObject> m_watched {&m_form.Session.Clock()};
    std::vector<int> m_handled;
    std::vector<QThread *> m_threads;
    int m_queuedCalls = 0;
};

// The 13 latches written with 0, in order: All off as the board sees it.
inline std::vector<std::pair<int, int>> zeroLatches()
{
    return PortRecorder::allOffLatches();
}

class RunTest : public MainFormTest {
public:
    using MainFormTest::Row; // for the tables of cases

protected:
    // Channel 1: 0..5, channel 2 after channel 1: 5..8.
    static std::vector<Row> twoRowExample() { return {{5, 0, 0, 1}, {3, 1, 0, 1}}; }

    void createAndBuild(const std::vector<Row> &rows)
    {
        createForms();
        loadRows(rows);
        form().ButBuild->trigger();
        ASSERT_EQ(form().ListView2->Count() > 0, true);
        ASSERT_TRUE(usable(form().ButRun));
    }

    // One second of the driven clock, and the tick work it queued.
    void second(int count = 1)
    {
        for (int i = 0; i < count; ++i) {
            mmtimer::advance(std::chrono::milliseconds(1000));
            processEvents();
        }
    }

    void advanceMs(int ms)
    {
        mmtimer::advance(std::chrono::milliseconds(ms));
        processEvents();
    }

    std::string modeText()
    {
        TMainForm &f = form();
        if (!f.Session.Running())
            return "editing";
        return f.Session.Paused() ? "paused" : "running";
    }

    RunView view(int channels = 2)
    {
        TMainForm &f = form();
        RunView v {f.Session.Second(), f.StatusText(3).toStdString(), {}, f.Session.Lamps()[0], modeText()};
        for (int n = 1; n <= channels; ++n)
            v.states.push_back(f.Session.Lamps()[static_cast<std::size_t>(n)]);
        return v;
    }

    // The single pressed button of Start, Pause and Stop ("" when none or several).
    std::string pressedRunButton()
    {
        TMainForm &f = form();
        int down = 0;
        std::string name;
        for (auto [action, label] : {std::pair {f.ButRun, "run"}, {f.ButPause, "pause"}, {f.ButStop, "stop"}})
            if (action->isChecked()) {
                ++down;
                name = label;
            }
        return down == 1 ? name : std::string();
    }

    static std::vector<std::pair<int, int>> latchesWritten()
    {
        return PortRecorder::latchWrites(PortRecorder::writesOnly());
    }
};
