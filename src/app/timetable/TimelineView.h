#pragma once
// The timeline on screen: the chart scrolls both ways under the fixed time
// axis and row labels; Ctrl+wheel zooms about the pointer, Shift+wheel
// scrolls along the time. Pointing at a bar shows what the result list and
// the channel table say of it; clicking it, or Enter on the bar chosen with
// the arrow keys, activates its channel.
#include "timetable/core/TimelineLayout.h"

#include <QAbstractScrollArea>

#include <optional>

class TTimelineView;

// The view's viewport: the chart as assistive technology sees it, one child
// per bar (TimelineAccessible.h).
class TTimelineChart : public QWidget {
    Q_OBJECT
public:
    explicit TTimelineChart(TTimelineView *view);
    TTimelineView *View() const { return m_view; }

private:
    TTimelineView *m_view;
};

class TTimelineView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TTimelineView(QWidget *parent = nullptr);

    // A new timetable is shown whole, with no bar chosen.
    void SetTimetable(timeline::Timetable timetable);
    void SetRun(timeline::RunState run);
    const timeline::Timetable &Timetable() const { return m_timetable; }
    const timeline::RunState &Run() const { return m_run; }

    double PixelsPerSecond() const { return m_pps; }
    timeline::ZoomLimits Limits() const;
    // True while the view shows everything and keeps doing so as it is resized.
    bool Fitted() const { return m_fitted; }
    void ZoomIn();
    void ZoomOut();
    void FitAll();
    // Zooms within the limits, keeping the second under viewport x in its place.
    void ZoomTo(double pixelsPerSecond, double anchorX);
    static constexpr double ZoomFactor = 1.5;
    static constexpr double MaxNamedGutter = 200; // the widest a named row's label makes the gutter

    const timeline::Layout &CurrentLayout() const;
    // The chart point at the top left of the chart's area.
    QPointF ScrollOffset() const;
    // The chart's area (right of the row labels, below the axis), in viewport coordinates.
    QRectF ChartArea() const;
    QRectF BarRectInViewport(int row) const;
    // The row whose bar is under a viewport point (a row label counts), or -1.
    int RowAt(const QPoint &viewportPos) const;
    QString ToolTipAt(const QPoint &viewportPos) const;

    // The chosen bar, -1 for none; choosing scrolls it into view.
    int CurrentRow() const { return m_current; }
    void SetCurrentRow(int row);

    // The picture of what the view shows (whole = false), or of the whole
    // timetable fitted to the view's width, every row at its full height.
    QSize PictureSize(bool whole) const;
    void PaintPicture(QPainter &painter, bool whole) const;

signals:
    void BarActivated(int channel);
    void ZoomChanged();
    void CurrentRowChanged(int row);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void changeEvent(QEvent *event) override;

private:
    timeline::Metrics viewMetrics() const;
    double chartWidth() const;
    void relayout();
    void updateScrollBars();
    void activate(int row);

    timeline::Timetable m_timetable;
    timeline::RunState m_run;
    timeline::Metrics m_metrics;
    std::optional<timeline::Layout> m_layout;
    double m_pps = 1;
    bool m_fitted = true;
    int m_current = -1;
    int m_wheelRemainder = 0;
};
