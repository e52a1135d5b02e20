#pragma once
// Paints the timeline: the chart with its row bands, grid lines, connectors,
// bars and the playhead, the time axis above it and the row labels left of
// it, both fixed while the chart scrolls under them. The view and the export
// paint through here, so a picture is what the window shows.
#include "timetable/core/TimelineLayout.h"

#include <QColor>
#include <QPointF>
#include <QSize>

#include <array>

class QFont;
class QPainter;
class QRect;

namespace timeline {

struct Scene {
    const Layout &layout;
    const RunState &run;
    QPointF scroll; // the chart point at the top left of the chart's area
    int currentRow = -1; // drawn as a highlighted band, -1 for none
};

void Paint(QPainter &painter, const QSize &size, const QFont &font, const Scene &scene);

// A bar's fill and its edge in each lamp state; the plan's colours when no
// run goes.
QColor BarColor(Lamp lamp);
QColor BarOutlineColor(Lamp lamp);
// A bar of the legend: what a bar in this state looks like, in pixels.
void PaintSwatch(QPainter &painter, const QRect &pixels, Lamp lamp);
// The legend's entries in the order the window and its pictures list them,
// and what each says.
inline constexpr std::array<Lamp, 4> LegendLamps {Lamp::Plan, Lamp::On, Lamp::Finished, Lamp::NotYetOn};
QString LegendText(Lamp lamp);
inline constexpr QSize SwatchSize {22, 12};
QColor PlayheadColor();
QColor ConnectorColor();
QColor BackgroundColor(int row); // the row bands, alternating
QColor CurrentRowColor();

} // namespace timeline
