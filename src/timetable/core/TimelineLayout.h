#pragma once
// Where everything of the timeline lies at a given zoom: one row per result
// row, its bar from the start second to the finish second (a zero duration
// as a mark), the connectors from each predecessor's finish to its
// successor's start, and the ticks and labels of the time axis.
//
// Chart coordinates: x = 0 is the left edge of the chart (the row labels lie
// left of it, outside), y = 0 the top of the first row (the axis lies above
// it). The widget shifts them by its scroll offsets and the fixed bands.
#include "timetable/core/TimelineModel.h"

#include <QPointF>
#include <QRectF>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace timeline {

struct Metrics {
    double rowHeight = 20;
    double barHeight = 12;
    double gutterWidth = 48; // the row labels, left of the chart
    double axisHeight = 28; // the time axis, above the chart
    double padding = 10; // left of the first second, so that a mark there is whole
    double markWidth = 9; // a zero duration: a diamond this wide
    double minBarWidth = 2; // the narrowest bar that still shows
    double labelGap = 20; // the least room between two axis labels
    // How wide a text is painted; without it, 7 pixels a character.
    std::function<double(const QString &)> textWidth;

    double widthOf(const QString &text) const;
};

// The zoom is in pixels per second. The most is 50, so that one second is
// plainly a stretch of its own, and no more than keeps the chart within the
// reach of a scroll bar; the least shows the whole timetable at once.
inline constexpr double MaxPixelsPerSecond = 50;
inline constexpr double MaxContentWidth = 1e9;

struct ZoomLimits {
    double minimum = 1; // also the zoom that shows everything ("fit all")
    double maximum = 1;
};

// chartWidth: the width the chart has on screen (right of the row labels).
ZoomLimits ZoomLimitsFor(const Timetable &timetable, const Metrics &metrics, double chartWidth);

struct Tick {
    std::int64_t second = 0;
    double x = 0;
    QString label;
    // A label stands right of its tick; one that would be cut at either end
    // of the stretch is left out, so that no label reads as another time.
    bool labelled = true;
};

// From the bottom of the predecessor's bar down to the successor's row, then
// along it to the successor's start: the delay is the horizontal stretch.
struct Connector {
    int fromRow = -1;
    int toRow = -1;
    std::array<QPointF, 3> points;
};

class Layout {
public:
    Layout(const Timetable &timetable, Metrics metrics, double pixelsPerSecond);

    const Metrics &metrics() const { return m_metrics; }
    double pixelsPerSecond() const { return m_pps; }
    std::int64_t firstSecond() const { return m_first; }
    std::int64_t lastSecond() const { return m_last; }
    TimeFormat format() const { return m_format; }
    int rowCount() const { return static_cast<int>(m_rows.size()); }
    const Row &row(int index) const { return m_rows[static_cast<std::size_t>(index)]; }

    double x(std::int64_t second) const { return m_metrics.padding + static_cast<double>(second - m_first) * m_pps; }
    double secondAt(double x) const { return static_cast<double>(m_first) + (x - m_metrics.padding) / m_pps; }
    double contentWidth() const;
    double contentHeight() const { return m_metrics.rowHeight * rowCount(); }

    QRectF rowBand(int row) const;
    double rowCentre(int row) const { return m_metrics.rowHeight * (row + 0.5); }
    QRectF barRect(int row) const;
    bool isMark(int row) const;
    const std::vector<Connector> &connectors() const { return m_connectors; }

    // The step between two labelled ticks: the shortest of 1, 2, 5, 10, 15,
    // 30 s, 1, 2, 5, 10, 15, 30 min, 1, 2, 3, 6, 12 h, 1 day and then 2, 5
    // and 10 times as many days, that leaves room for the widest label.
    std::int64_t tickStep() const { return m_step; }
    // The ticks from chart x fromX to toX.
    std::vector<Tick> ticks(double fromX, double toX) const;
    double labelWidth() const { return m_labelWidth; }
    static constexpr double LabelOffset = 3; // from a tick to its label

    // The row under a chart y, or -1.
    int rowAt(double y) const;
    // The row whose bar (or mark) lies under a chart point, or -1. Narrow
    // bars are hit a few pixels wide.
    int barAt(const QPointF &point) const;

private:
    std::vector<Row> m_rows;
    Metrics m_metrics;
    double m_pps;
    std::int64_t m_first;
    std::int64_t m_last;
    TimeFormat m_format;
    double m_labelWidth;
    std::int64_t m_step;
    std::vector<Connector> m_connectors;
};

// The width right of the last second: room for the last label and a mark.
double RightMargin(const Metrics &metrics, double labelWidth);
// The widest axis label of a timetable.
double WidestLabel(const Timetable &timetable, const Metrics &metrics);

} // namespace timeline
