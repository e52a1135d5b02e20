#pragma once
// What assistive technology sees of the timeline: the chart (the view's
// viewport, role Chart, named "Временная диаграмма") with one child per bar
// in row order (role ListItem). A bar's name is "Канал 5: 12–20 с"; during a
// run its description is its lamp ("включён"), and the chart's description
// the second the run stands at. The chosen bar is selected, and focused while
// the view has the keyboard focus; a bar scrolled out of sight is offscreen.
//
// The view reports a new timetable, the run's changes and the chosen bar
// through the functions below; they go out through AccessibleEvents, and
// nothing is worked out while no assistive technology listens.
#include "timetable/core/TimelineModel.h"

#include <QAccessibleWidget>
#include <QHash>

class TTimelineChart;
class TTimelineView;

namespace TimelineAccessibility {

// Registers the interface factory for the chart; later calls do nothing.
void install();

void notifyReset(TTimelineView &view);
void notifyRunChanged(TTimelineView &view, const timeline::RunState &before);
void notifyCurrentChanged(TTimelineView &view);

} // namespace TimelineAccessibility

class TTimelineChartAccessible : public QAccessibleWidget {
public:
    explicit TTimelineChartAccessible(TTimelineChart *chart);
    ~TTimelineChartAccessible() override;

    QString text(QAccessible::Text t) const override;
    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    QAccessibleInterface *focusChild() const override;

    // Drops the bars' interfaces: the rows they stood for are gone.
    void forgetBars() const;

private:
    TTimelineView *view() const;
    mutable QHash<int, QAccessible::Id> m_bars;
};
