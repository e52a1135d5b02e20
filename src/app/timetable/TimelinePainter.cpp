/*
 * Paints one picture of the timeline from a Scene, keeping nothing between calls. Paint splits the
 * given size into chart, axis, gutter and corner, lays down a background and then paints the four
 * in turn. The chart moves with both scroll directions, the axis with the horizontal one, the
 * gutter with the vertical one, and the corner stays put. The clips and translations are set under
 * a state guard, so that the next area starts again from device coordinates. The colour functions
 * at the end serve the bars here and the legend of an exported picture alike.
 */
#include "app/timetable/TimelinePainter.h"

#include "app/Artwork.h"
#include "platform/widgets/PainterStateGuard.h"

#include <QFont>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace timeline {

namespace {

const QColor TextColor(0x20, 0x20, 0x20);
const QColor BandColor(0xee, 0xf0, 0xf3); // the axis and the row labels
const QColor BorderColor(0xb8, 0xbc, 0xc4);
const QColor GridColor(0xe2, 0xe4, 0xe8);

struct Areas {
    QRectF chart; // on the paint device
    QRectF axis;
    QRectF gutter;
    QRectF corner;
};

// The four areas meet without overlapping: with a gutter of 50, an axis of 28 and a size of 400 by
// 200, the chart is 350 by 172 at (50, 28). TTimelineView::ChartArea works out the same chart
// rectangle for hit tests and scrolling, so the two must change together.
Areas areasOf(const Metrics &m, const QSize &size)
{
    const double w = size.width();
    const double h = size.height();
    return Areas {QRectF(m.gutterWidth, m.axisHeight, w - m.gutterWidth, h - m.axisHeight),
        QRectF(m.gutterWidth, 0, w - m.gutterWidth, m.axisHeight),
        QRectF(0, m.axisHeight, m.gutterWidth, h - m.axisHeight), QRectF(0, 0, m.gutterWidth, m.axisHeight)};
}

// The rows that reach into chart y from top to bottom.
std::pair<int, int> visibleRows(const Layout &layout, double top, double bottom)
{
    // With no rows the last index lies before the first, so the callers' loops do not run at all.
    if (layout.rowCount() == 0)
        return {0, -1};
    const int first = std::max(layout.rowAt(std::max(top, 0.0)), 0);
    // A negative answer means that no row lies at the bottom edge, as when the rows end above it;
    // the last row then closes the range.
    int last = layout.rowAt(bottom);
    if (last < 0)
        last = layout.rowCount() - 1;
    return {first, last};
}

// Bars, lines and marks stand on whole pixels, so that they read sharp.
int snap(double v)
{
    return static_cast<int>(std::lround(v));
}

// Works in chart coordinates, with visible as the part of the chart in sight. The margin of 2
// keeps a bar whose edge just touches the area from being dropped.
void paintBar(QPainter &painter, const Layout &layout, int row, Lamp lamp, const QRectF &visible)
{
    const QRectF bar = layout.barRect(row);
    if (!bar.intersects(visible.adjusted(-2, -2, 2, 2)))
        return;
    if (layout.isMark(row)) {
        const QPointF c(snap(bar.center().x()), snap(bar.center().y()));
        const double rx = bar.width() / 2;
        const double ry = bar.height() / 2;
        const QPolygonF diamond {QPointF(c.x(), c.y() - ry), QPointF(c.x() + rx, c.y()), QPointF(c.x(), c.y() + ry),
            QPointF(c.x() - rx, c.y())};
        painter.setPen(QPen(BarOutlineColor(lamp), 1));
        painter.setBrush(BarColor(lamp));
        // The slanted edges need smoothing; it is switched off again so that the bars and lines
        // painted next stay sharp.
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.drawPolygon(diamond);
        painter.setRenderHint(QPainter::Antialiasing, false);
        return;
    }
    // A bar longer than the area is cut to it: the painter's own numbers stay small.
    const QRectF shown = bar.intersected(visible.adjusted(-2, -2, 2, 2));
    // QRect takes its right and bottom as the last pixels inside, hence the -1: a bar from 10.2 to
    // 30.6 fills pixels 10 to 30, and one starting at 30.6 begins at 31. Where a long bar was cut,
    // its outline falls outside the clip, so the bar does not seem to end at the area's edge.
    const QRect pixels(
        QPoint(snap(shown.left()), snap(shown.top())), QPoint(snap(shown.right()) - 1, snap(shown.bottom()) - 1));
    PaintSwatch(painter, pixels, lamp);
}

// A connector runs down at the x of points[1] and then right to points[2]. Both strokes are cut to
// just outside the visible area, so long connectors do not hand the painter large numbers.
void paintConnectors(QPainter &painter, const Layout &layout, const QRectF &visible, int firstRow, int lastRow)
{
    painter.setPen(QPen(ConnectorColor(), 1));
    for (const Connector &c : layout.connectors()) {
        // Skipped when both ends lie above or both below the visible rows. With rows 3 to 9 in
        // sight, a connector from row 1 to row 12 still crosses them and is drawn; one from 1 to 2
        // is not.
        if (std::max(c.fromRow, c.toRow) < firstRow || std::min(c.fromRow, c.toRow) > lastRow)
            continue;
        const int x = snap(c.points[1].x());
        const int y = snap(c.points[1].y());
        if (x >= visible.left() - 1 && x <= visible.right() + 1)
            painter.drawLine(x, snap(std::max(c.points[0].y(), visible.top() - 1)), x,
                snap(std::min(c.points[1].y(), visible.bottom() + 1)));
        const int left = std::max(x, snap(visible.left() - 1));
        const int right = std::min(snap(c.points[2].x()), snap(visible.right() + 1));
        // Not so when the horizontal stroke lies wholly beyond either side, since cutting it to
        // the area has then left right at or before left.
        if (right > left)
            painter.drawLine(left, y, right, y);
    }
}

// Later layers cover earlier ones: row bands, grid lines, connectors, bars, then the playhead.
void paintChart(QPainter &painter, const Areas &areas, const Scene &scene)
{
    const Layout &layout = scene.layout;
    const TPainterStateGuard state(painter);
    painter.setClipRect(areas.chart);
    // From here on the painter takes chart coordinates: with the area at x 50 and a scroll of 120,
    // chart x 120 lands on device x 50. The clip is in device coordinates and so has to be set
    // before this.
    painter.translate(areas.chart.topLeft() - scene.scroll);
    const QRectF visible(scene.scroll, areas.chart.size());
    const auto [firstRow, lastRow] = visibleRows(layout, visible.top(), visible.bottom());

    for (int row = firstRow; row <= lastRow; ++row)
        painter.fillRect(layout.rowBand(row).intersected(visible),
            row == scene.currentRow ? CurrentRowColor() : BackgroundColor(row));
    // Grid lines stop at the last row when the rows do not fill the area. The inner max keeps the
    // height from going negative if the view is scrolled past the content.
    const double chartBottom = std::min(visible.bottom(), std::max(layout.contentHeight(), visible.top()));
    for (const Tick &tick : layout.ticks(visible.left(), visible.right()))
        painter.fillRect(QRectF(snap(tick.x), visible.top(), 1, chartBottom - visible.top()), GridColor);

    paintConnectors(painter, layout, visible, firstRow, lastRow);
    for (int row = firstRow; row <= lastRow; ++row) {
        // Lamps are matched to rows by index; a row the run has no lamp for is painted as planned.
        const Lamp lamp = scene.run.running && static_cast<std::size_t>(row) < scene.run.lamps.size()
            ? scene.run.lamps[static_cast<std::size_t>(row)]
            : Lamp::Plan;
        paintBar(painter, layout, row, lamp, visible);
    }
    if (scene.run.running) {
        const int x = snap(layout.x(scene.run.playhead));
        painter.fillRect(QRectF(x - 1, visible.top(), 2, visible.height()), PlayheadColor());
    }
}

void paintAxis(QPainter &painter, const Areas &areas, const Scene &scene)
{
    const Layout &layout = scene.layout;
    const TPainterStateGuard state(painter);
    painter.setClipRect(areas.axis);
    painter.fillRect(areas.axis, BandColor);
    painter.fillRect(QRectF(areas.axis.left(), areas.axis.bottom() - 1, areas.axis.width(), 1), BorderColor);
    // Follows the horizontal scroll alone. The band and its border are already painted, in device
    // coordinates, so they do not move with the ticks.
    painter.translate(areas.axis.left() - scene.scroll.x(), 0);
    const double left = scene.scroll.x();
    const double right = left + areas.axis.width();
    const double height = areas.axis.height();
    painter.setPen(TextColor);
    for (const Tick &tick : layout.ticks(left, right)) {
        painter.fillRect(QRectF(snap(tick.x), height - 7, 1, 6), BorderColor.darker(130));
        if (tick.labelled)
            painter.drawText(QRectF(snap(tick.x) + Layout::LabelOffset, 0, layout.labelWidth() + 4, height - 4),
                Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, tick.label);
    }
    if (scene.run.running) {
        const int x = snap(layout.x(scene.run.playhead));
        painter.setPen(Qt::NoPen);
        painter.setBrush(PlayheadColor());
        painter.setRenderHint(QPainter::Antialiasing, true);
        // The tip points down at the same snapped x as the chart's playhead line, so the two join.
        painter.drawPolygon(QPolygonF {QPointF(x - 5, height - 8), QPointF(x + 5, height - 8), QPointF(x, height - 1)});
    }
}

void paintGutter(QPainter &painter, const Areas &areas, const Scene &scene)
{
    const Layout &layout = scene.layout;
    const TPainterStateGuard state(painter);
    painter.setClipRect(areas.gutter);
    painter.fillRect(areas.gutter, BandColor);
    painter.fillRect(QRectF(areas.gutter.right() - 1, areas.gutter.top(), 1, areas.gutter.height()), BorderColor);
    painter.translate(0, areas.gutter.top() - scene.scroll.y());
    // Taken from the same vertical scroll as the chart, so labels and row bands line up.
    const auto [firstRow, lastRow] = visibleRows(layout, scene.scroll.y(), scene.scroll.y() + areas.gutter.height());
    const double width = areas.gutter.width();
    painter.setPen(TextColor);
    for (int row = firstRow; row <= lastRow; ++row) {
        // One pixel narrower than the gutter, so that the highlight leaves the border line
        // standing.
        const QRectF band(0, layout.rowBand(row).top(), width - 1, layout.metrics().rowHeight);
        if (row == scene.currentRow)
            painter.fillRect(band, CurrentRowColor());
        // A name longer than the gutter holds is cut; the bar's tooltip has it whole.
        const QRectF text = band.adjusted(4, 0, -6, 0);
        painter.drawText(text, Qt::AlignRight | Qt::AlignVCenter,
            painter.fontMetrics().elidedText(
                RowLabel(layout.row(row)), Qt::ElideRight, static_cast<int>(text.width())));
    }
}

void paintCorner(QPainter &painter, const Areas &areas)
{
    const TPainterStateGuard state(painter);
    painter.fillRect(areas.corner, BandColor);
    painter.fillRect(QRectF(areas.corner.left(), areas.corner.bottom() - 1, areas.corner.width(), 1), BorderColor);
    painter.fillRect(QRectF(areas.corner.right() - 1, areas.corner.top(), 1, areas.corner.height()), BorderColor);
    painter.setPen(TextColor);
    painter.drawText(areas.corner.adjusted(0, 0, -6, -4), Qt::AlignRight | Qt::AlignVCenter, u"Канал"_s);
}

} // namespace

void Paint(QPainter &painter, const QSize &size, const QFont &font, const Scene &scene)
{
    const Areas areas = areasOf(scene.layout.metrics(), size);
    painter.setFont(font);
    // The chart fills only the bands of existing rows; this covers what lies below them. The
    // view's chart widget is marked opaque, so any pixel left out here would keep old content.
    painter.fillRect(QRect(QPoint(0, 0), size), BackgroundColor(0));
    paintChart(painter, areas, scene);
    paintAxis(painter, areas, scene);
    paintGutter(painter, areas, scene);
    paintCorner(painter, areas);
}

// A run's bars say what the state grid's lamps say, in their colours: on is
// bright red, off is dark red, whether the channel has finished or not yet
// begun; the grey of an inactive lamp is never a bar's, since an inactive
// channel has none. A bar not yet begun is only outlined, so that the two
// kinds of off still read apart.
QColor BarColor(Lamp lamp)
{
    switch (lamp) {
    case Lamp::NotYetOn: {
        const QColor off = LampColor(LampLook::Dark);
        // Moves each part 17/20 of the way to white, in whole numbers: 128 becomes 128 + 127 * 17
        // / 20 = 235, and 255 stays 255, so the result never leaves the colour range.
        const auto pale = [](int part) { return part + (0xff - part) * 17 / 20; };
        return QColor(pale(off.red()), pale(off.green()), pale(off.blue()));
    }
    case Lamp::On:
        return LampColor(LampLook::Lit);
    case Lamp::Finished:
        return LampColor(LampLook::Dark);
    case Lamp::Plan:
        break;
    }
    return QColor(0x3c, 0x78, 0xc8);
}

QColor BarOutlineColor(Lamp lamp)
{
    // A bar not yet begun has its edge in the very colour a finished bar is filled with, which
    // links the two kinds of off.
    return lamp == Lamp::NotYetOn ? LampColor(LampLook::Dark) : BarColor(lamp).darker(170);
}

void PaintSwatch(QPainter &painter, const QRect &pixels, Lamp lamp)
{
    // A narrow bar would be all outline: it shows the colour it is known by.
    if (pixels.width() < 4) {
        // The fill of a bar not yet begun is almost white and would be lost on the row band, so
        // its edge colour stands for it.
        painter.fillRect(pixels, lamp == Lamp::NotYetOn ? BarOutlineColor(lamp) : BarColor(lamp));
        return;
    }
    // The edge is what the smaller second fill leaves uncovered: a 22 by 12 swatch keeps a 20 by
    // 10 inside. No pen or brush is set, and PaintFramed relies on that when it writes the legend
    // text after each swatch.
    painter.fillRect(pixels, BarOutlineColor(lamp));
    painter.fillRect(pixels.adjusted(1, 1, -1, -1), BarColor(lamp));
}

QString LegendText(Lamp lamp)
{
    return lamp == Lamp::Plan ? u"план, без прогона"_s : LampText(lamp);
}

QColor PlayheadColor()
{
    return QColor(0x10, 0x60, 0xd0);
}

QColor ConnectorColor()
{
    return QColor(0x70, 0x74, 0x7c);
}

QColor BackgroundColor(int row)
{
    return row % 2 == 0 ? QColor(0xff, 0xff, 0xff) : QColor(0xf6, 0xf7, 0xf9);
}

QColor CurrentRowColor()
{
    return QColor(0xff, 0xf1, 0xc0);
}

} // namespace timeline
