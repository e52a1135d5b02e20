/*
 * Turns a timetable and a zoom into chart geometry, without any painting. A Layout works out its
 * label width, tick step and connectors once, when it is built, so another zoom, timetable or set
 * of metrics needs a new Layout. Bars, connectors and ticks all go through x(), which keeps them
 * aligned, and rowAt and barAt turn a chart point back into a row. ZoomLimitsFor uses the same
 * margins as contentWidth, so at the minimum zoom the content fills the chart's width, provided
 * there is room for it.
 */
#include "timetable/core/TimelineLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace timeline {

namespace {

// Picks the shortest step whose ticks lie at least room pixels apart. At 2 pixels a second and a
// room of 70, 30 s gives 60 pixels and is too narrow, so the step is 60 s.
std::int64_t chooseStep(double pps, double room)
{
    static constexpr std::int64_t steps[]
        = {1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600, 7200, 10800, 21600, 43200, 86400};
    for (std::int64_t step : steps)
        if (static_cast<double>(step) * pps >= room)
            return step;
    // Beyond a day: 2, 5, 10, 20, 50, 100... days, as far as 64 bits go.
    constexpr std::int64_t day = 86400;
    for (std::int64_t decade = 1;; decade *= 10) {
        for (std::int64_t times : {2, 5, 10}) {
            const std::int64_t step = day * times * decade;
            // The second test ends the search well before the next product could overflow, even if
            // the room is still not reached.
            if (static_cast<double>(step) * pps >= room || step > std::numeric_limits<std::int64_t>::max() / 100)
                return step;
        }
    }
}

// Gives a multiple of the step counted from second 0, not from the first second shown: 61.5 with a
// step of 30 gives 90.
std::int64_t roundUpTo(double second, std::int64_t step)
{
    return static_cast<std::int64_t>(std::ceil(second / static_cast<double>(step))) * step;
}

} // namespace

double Metrics::widthOf(const QString &text) const
{
    return textWidth ? textWidth(text) : 7.0 * text.size();
}

// Measures only the first and the last second, both in the format chosen for the last one, and
// takes these as the bound for the labels between them.
double WidestLabel(const Timetable &timetable, const Metrics &metrics)
{
    const TimeFormat format = FormatForSpan(timetable.lastSecond());
    return std::max(metrics.widthOf(FormatSecond(timetable.firstSecond(), format)),
        metrics.widthOf(FormatSecond(timetable.lastSecond(), format)));
}

double RightMargin(const Metrics &metrics, double labelWidth)
{
    return std::max({metrics.padding, metrics.markWidth, labelWidth + Layout::LabelOffset + 3});
}

ZoomLimits ZoomLimitsFor(const Timetable &timetable, const Metrics &metrics, double chartWidth)
{
    // At least one second, so that a timetable with no length doesn't divide by zero.
    const double span
        = static_cast<double>(std::max<std::int64_t>(timetable.lastSecond() - timetable.firstSecond(), 1));
    const double room = chartWidth - metrics.padding - RightMargin(metrics, WidestLabel(timetable, metrics));
    const double fit = std::max(room, 1.0) / span;
    // The maximum never falls below the fit. With 500 pixels of room, a span of 100 s gives limits
    // of 5 and 50, while a span of 5 s gives 100 for both.
    const double most = std::max(fit, std::min(MaxPixelsPerSecond, MaxContentWidth / span));
    return ZoomLimits {fit, most};
}

Layout::Layout(const Timetable &timetable, Metrics metrics, double pixelsPerSecond)
    : m_rows(timetable.rows),
      m_metrics(std::move(metrics)),
      m_pps(pixelsPerSecond > 0 ? pixelsPerSecond : 1),
      m_first(timetable.firstSecond()),
      m_last(timetable.lastSecond()),
      m_format(FormatForSpan(m_last)),
      m_labelWidth(WidestLabel(timetable, m_metrics)),
      m_step(chooseStep(m_pps, m_labelWidth + m_metrics.labelGap))
{
    for (int row = 0; row < rowCount(); ++row) {
        const Row &r = m_rows[static_cast<std::size_t>(row)];
        if (r.startAfter == 0)
            continue;
        const int from = timetable.rowOfChannel(r.startAfter);
        // A predecessor without a row, or a row that names itself, gets no connector.
        if (from < 0 || from == row)
            continue;
        const QRectF fromBar = barRect(from);
        // Taken from the finish second rather than the bar's right edge, which the least bar width
        // may have pushed further right.
        const double px = x(m_rows[static_cast<std::size_t>(from)].finish);
        const double y = rowCentre(row);
        const double fromY = from < row ? fromBar.bottom() : fromBar.top();
        // Never runs back to the left: a successor that starts before the predecessor's finish
        // gets a stretch of no length. At 4 pixels a second, a finish at 10 and a start at 15 give
        // 20 pixels.
        const double toX = std::max(px, barRect(row).left());
        m_connectors.push_back(Connector {from, row, {QPointF(px, fromY), QPointF(px, y), QPointF(toX, y)}});
    }
}

double Layout::contentWidth() const
{
    return x(m_last) + RightMargin(m_metrics, m_labelWidth);
}

QRectF Layout::rowBand(int row) const
{
    return QRectF(0, m_metrics.rowHeight * row, contentWidth(), m_metrics.rowHeight);
}

bool Layout::isMark(int row) const
{
    const Row &r = m_rows[static_cast<std::size_t>(row)];
    return r.start == r.finish;
}

QRectF Layout::barRect(int row) const
{
    const Row &r = m_rows[static_cast<std::size_t>(row)];
    const double top = m_metrics.rowHeight * row + (m_metrics.rowHeight - m_metrics.barHeight) / 2;
    // A mark is centred on its second, so half of it lies to the left; the left padding leaves
    // room for that at the first second.
    if (r.start == r.finish)
        return QRectF(x(r.start) - m_metrics.markWidth / 2, top, m_metrics.markWidth, m_metrics.barHeight);
    // Ordering the two ends keeps the width from going negative when the finish lies before the
    // start.
    const double left = x(std::min(r.start, r.finish));
    const double right = x(std::max(r.start, r.finish));
    return QRectF(left, top, std::max(right - left, m_metrics.minBarWidth), m_metrics.barHeight);
}

std::vector<Tick> Layout::ticks(double fromX, double toX) const
{
    std::vector<Tick> result;
    // Clamping to the timetable keeps ticks out of the padding and the right margin.
    const double low = std::max(secondAt(fromX), static_cast<double>(m_first));
    const double high = std::min(secondAt(toX), static_cast<double>(m_last));
    for (std::int64_t second = roundUpTo(low, m_step); static_cast<double>(second) <= high; second += m_step) {
        const double at = x(second);
        // A tick whose label would run past toX is still returned, only without its label.
        result.push_back(Tick {second, at, FormatSecond(second, m_format), at + LabelOffset + m_labelWidth <= toX});
    }
    return result;
}

int Layout::rowAt(double y) const
{
    // Tested before the division, because the cast cuts toward zero and would put a point just
    // above the chart into row 0.
    if (y < 0)
        return -1;
    const auto row = static_cast<std::int64_t>(y / m_metrics.rowHeight);
    return row < rowCount() ? static_cast<int>(row) : -1;
}

int Layout::barAt(const QPointF &point) const
{
    const int row = rowAt(point.y());
    if (row < 0)
        return -1;
    QRectF hit = barRect(row);
    constexpr double leastWidth = 6;
    // Widens a narrow bar equally on both sides: one 2 pixels wide gains 2 on each side. The row
    // was settled by y beforehand, so the added height can't reach into a neighbouring row.
    if (hit.width() < leastWidth)
        hit.adjust(-(leastWidth - hit.width()) / 2, 0, (leastWidth - hit.width()) / 2, 0);
    hit.adjust(0, -2, 0, 2);
    return hit.contains(point) ? row : -1;
}

} // namespace timeline
