#pragma once
// The picture an export writes: the chart as the window paints it, with the
// project's name above it and the legend under it, in a white margin, so
// that the file tells on its own what it shows and no label meets its edge.
// The PNG and the SVG are framed alike.
#include "timetable/core/TimelineModel.h"

#include <QRect>
#include <QSize>
#include <QString>

#include <functional>
#include <vector>

class QFont;
class QPainter;

namespace timeline {

struct LegendEntry {
    Lamp lamp = Lamp::Plan;
    QRect swatch; // the bar drawn as the chart draws one in this state
    QRect text;
};

struct PictureFrame {
    QSize size; // of the whole picture
    QString titleText;
    QRect title;
    QRect chart; // what the view paints, at its own size
    std::vector<LegendEntry> legend;
};

inline constexpr int PictureMargin = 12;

// The title of a picture: the project's file name, or a new project's.
QString PictureTitle(const QString &projectFileName);

// Where everything lies round a chart of chartSize, the text in font; the
// picture is as wide as the widest of the title, the chart and the legend.
PictureFrame FramePicture(const QSize &chartSize, const QFont &font, const QString &title);

// paintChart paints the chart from (0, 0) at the frame's chart size.
void PaintFramed(
    QPainter &painter, const PictureFrame &frame, const QFont &font, const std::function<void(QPainter &)> &paintChart);

} // namespace timeline
