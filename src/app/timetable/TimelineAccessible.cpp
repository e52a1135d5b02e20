/*
 * Presents the timeline to screen readers through Qt's accessibility: the chart is one object and
 * each bar a list item below it. The installed factory makes the chart's interface, which creates
 * bars on request and keeps their ids in m_bars. A bar stores just the chart and its row number,
 * and reads name, lamp and position from the view when asked. The notify functions send the view's
 * changes to whoever listens.
 */
#include "app/timetable/TimelineAccessible.h"

#include "app/timetable/TimelineView.h"
#include "platform/widgets/AccessibleEvents.h"

#include <QPointer>
#include <QWindow>

#include <mutex>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// With child at -1 the event concerns the object itself; otherwise it concerns the bar with that
// index.
void deliver(QObject *object, QAccessible::Event type, int child = -1)
{
    QAccessibleEvent event(object, type);
    event.setChild(child);
    AccessibleEvents::deliver(event);
}

using AccessibleEvents::listening;

QAccessibleInterface *createInterface(const QString &className, QObject *object)
{
    if (className == "TTimelineChart"_L1) {
        if (auto *chart = qobject_cast<TTimelineChart *>(object))
            return new TTimelineChartAccessible(chart);
    }
    // A null result tells Qt that this factory has nothing for the class, so it goes on looking
    // elsewhere.
    return nullptr;
}

timeline::Lamp lampOf(const TTimelineView &view, int row)
{
    const timeline::RunState &run = view.Run();
    // Outside a run, or for a row the run has no lamp for, the bar counts as merely planned.
    if (!run.running || row < 0 || static_cast<std::size_t>(row) >= run.lamps.size())
        return timeline::Lamp::Plan;
    return run.lamps[static_cast<std::size_t>(row)];
}

class TTimelineBarAccessible : public QAccessibleInterface {
public:
    TTimelineBarAccessible(TTimelineChart *chart, int row) : m_chart(chart), m_row(row) { }

    // A screen reader may hold a bar after the chart is destroyed or its rows have become fewer.
    // The QPointer turns null in the first case; in the second, row 5 is invalid once rowCount()
    // is 5. The other methods ask this before they touch the layout.
    bool isValid() const override { return m_chart && m_row < m_chart->View()->CurrentLayout().rowCount(); }
    // A bar has no QObject of its own, so its events are sent on the chart's viewport with the row
    // as child index.
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_chart ? m_chart->window()->windowHandle() : nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override
    {
        return m_chart ? QAccessible::queryAccessibleInterface(m_chart.data()) : nullptr;
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }

    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        const TTimelineView &view = *m_chart->View();
        if (t == QAccessible::Name)
            return timeline::BarName(view.CurrentLayout().row(m_row));
        if (t == QAccessible::Description)
            return timeline::LampText(lampOf(view, m_row));
        return {};
    }
    void setText(QAccessible::Text, const QString &) override { }

    QRect rect() const override
    {
        if (!isValid())
            return {};
        // The rectangle is rounded outwards, so a bar from 10.4 to 20.2 is reported as 10 to 21
        // and no part of it is cut off.
        const QRect local = m_chart->View()->BarRectInViewport(m_row).toAlignedRect();
        return QRect(m_chart->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        const TTimelineView &view = *m_chart->View();
        s.selectable = true;
        s.focusable = true;
        s.selected = view.CurrentRow() == m_row;
        // The current row is focused only while the view has the keyboard; without it the row is
        // just selected. notifyCurrentChanged chooses its event by the same rule.
        s.focused = s.selected && view.hasFocus();
        s.invisible = !view.isVisible();
        s.offscreen = !view.ChartArea().intersects(view.BarRectInViewport(m_row));
        return s;
    }

private:
    QPointer<TTimelineChart> m_chart;
    int m_row;
};

TTimelineChartAccessible *chartOf(TTimelineView &view)
{
    // The cast gives null if Qt returns no interface or one of another type, so callers must
    // check.
    return dynamic_cast<TTimelineChartAccessible *>(QAccessible::queryAccessibleInterface(view.viewport()));
}

} // namespace

namespace TimelineAccessibility {

void install()
{
    static std::once_flag once;
    std::call_once(once, [] { QAccessible::installFactory(createInterface); });
}

void notifyReset(TTimelineView &view)
{
    if (!listening())
        return;
    // The old bars go before the event is sent, so a reader that answers it at once gets newly
    // made ones.
    if (TTimelineChartAccessible *chart = chartOf(view))
        chart->forgetBars();
    deliver(view.viewport(), QAccessible::ObjectReorder);
}

void notifyRunChanged(TTimelineView &view, const timeline::RunState &before)
{
    if (!listening())
        return;
    const timeline::RunState &now = view.Run();
    // The chart's description contains the playhead's second, so it changes with either value.
    if (before.running != now.running || before.playhead != now.playhead)
        deliver(view.viewport(), QAccessible::DescriptionChanged);
    // The same fallback as lampOf, applied to both states. When a run starts, a row whose lamp is
    // still Plan compares equal and sends nothing, while one that is already lit sends one event.
    auto lamp = [](const timeline::RunState &run, std::size_t row) {
        return run.running && row < run.lamps.size() ? run.lamps[row] : timeline::Lamp::Plan;
    };
    for (int row = 0; row < view.CurrentLayout().rowCount(); ++row)
        if (lamp(before, static_cast<std::size_t>(row)) != lamp(now, static_cast<std::size_t>(row)))
            deliver(view.viewport(), QAccessible::DescriptionChanged, row);
}

void notifyCurrentChanged(TTimelineView &view)
{
    if (!listening() || view.CurrentRow() < 0)
        return;
    deliver(view.viewport(), view.hasFocus() ? QAccessible::Focus : QAccessible::Selection, view.CurrentRow());
}

} // namespace TimelineAccessibility

TTimelineChartAccessible::TTimelineChartAccessible(TTimelineChart *chart) : QAccessibleWidget(chart, QAccessible::Chart)
{ }

TTimelineChartAccessible::~TTimelineChartAccessible()
{
    // The registered bars belong to Qt's cache, not to this object, and would outlive the chart's
    // interface if not deleted here.
    forgetBars();
}

TTimelineView *TTimelineChartAccessible::view() const
{
    // The static cast holds because the constructor accepts nothing but a TTimelineChart.
    return static_cast<TTimelineChart *>(widget())->View();
}

void TTimelineChartAccessible::forgetBars() const
{
    for (QAccessible::Id id : std::as_const(m_bars))
        QAccessible::deleteAccessibleInterface(id);
    m_bars.clear();
}

QString TTimelineChartAccessible::text(QAccessible::Text t) const
{
    if (t == QAccessible::Description) {
        const timeline::RunState &run = view()->Run();
        return run.running ? u"Прогон: секунда "_s + QString::number(run.playhead) : QString();
    }
    return QAccessibleWidget::text(t);
}

int TTimelineChartAccessible::childCount() const
{
    return view()->CurrentLayout().rowCount();
}

QAccessibleInterface *TTimelineChartAccessible::child(int index) const
{
    if (index < 0 || index >= childCount())
        return nullptr;
    // A row keeps the same interface until forgetBars; indexOfChild compares pointers and depends
    // on that.
    if (const auto it = m_bars.constFind(index); it != m_bars.constEnd())
        return QAccessible::accessibleInterface(*it);
    auto *bar = new TTimelineBarAccessible(static_cast<TTimelineChart *>(widget()), index);
    // Registering hands the bar to Qt's cache; the id kept here is the means to find it again and
    // to delete it.
    m_bars.insert(index, QAccessible::registerAccessibleInterface(bar));
    return bar;
}

int TTimelineChartAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    // Role and parent rule out foreign interfaces before the search through the bars made so far.
    if (!child || child->role() != QAccessible::ListItem || child->parent() != this)
        return -1;
    for (auto it = m_bars.constBegin(); it != m_bars.constEnd(); ++it)
        if (QAccessible::accessibleInterface(it.value()) == child)
            return it.key();
    return -1;
}

QAccessibleInterface *TTimelineChartAccessible::childAt(int x, int y) const
{
    // Qt gives screen coordinates, while RowAt takes a point within the chart; a negative row
    // means there is no bar at that point.
    const QPoint local = widget()->mapFromGlobal(QPoint(x, y));
    const int row = view()->RowAt(local);
    return row < 0 ? nullptr : child(row);
}

QAccessibleInterface *TTimelineChartAccessible::focusChild() const
{
    const TTimelineView *v = view();
    // Agrees with the focused state a bar reports: there is no focused child without keyboard
    // focus or a current row.
    if (!v->hasFocus() || v->CurrentRow() < 0)
        return nullptr;
    return child(v->CurrentRow());
}
