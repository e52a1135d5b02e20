/*
 * Lays out and paints the framed picture of an export: title on top, chart in the middle, legend
 * below, all inside a white margin. FramePicture only measures, and the frame it returns gives the
 * caller the size to create the picture with. PaintFramed then paints into those rectangles and
 * calls back for the chart itself. Both must be given the same font, or the text will not fit the
 * places measured for it.
 */
#include "app/timetable/TimelinePicture.h"

#include "app/timetable/TimelinePainter.h"
#include "platform/widgets/PainterStateGuard.h"

#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace timeline {

namespace {

const QColor TitleColor(0x20, 0x20, 0x20);
const QColor FrameColor(0xb8, 0xbc, 0xc4);

constexpr int Gap = 8; // between the title, the chart and the legend
constexpr int SwatchToText = 4;
constexpr int BetweenEntries = 16;

QFont titleFont(const QFont &font)
{
    QFont bold(font);
    bold.setBold(true);
    return bold;
}

// The advance and the ink both: a glyph may reach past its advance.
int inkWidth(const QFontMetrics &metrics, const QString &text)
{
    // QRect::right() is the last pixel inside, so 1 is added to get a width; the other "+ 1" terms
    // in this file have the same reason.
    return std::max(metrics.horizontalAdvance(text), metrics.boundingRect(text).right() + 1);
}

} // namespace

QString PictureTitle(const QString &projectFileName)
{
    const QString name = projectFileName.isEmpty() ? u"новый проект"_s : QFileInfo(projectFileName).fileName();
    return u"Временная диаграмма: "_s + name;
}

// Works from top to bottom: with a title 16 high, it takes y 12 to 27 and the chart starts at 27 +
// 1 + 8 = 36.
PictureFrame FramePicture(const QSize &chartSize, const QFont &font, const QString &title)
{
    const QFontMetrics text(font);
    // Never lower than a swatch, so centring the swatch in the line cannot push it above the
    // legend's top.
    const int line = std::max(text.height(), SwatchSize.height());
    PictureFrame frame;
    frame.titleText = title;
    const QFontMetrics titleText(titleFont(font));
    frame.title = QRect(PictureMargin, PictureMargin, inkWidth(titleText, title), titleText.height());
    frame.chart = QRect(QPoint(PictureMargin, frame.title.bottom() + 1 + Gap), chartSize);
    const int legendTop = frame.chart.bottom() + 1 + Gap;
    int x = PictureMargin;
    for (const Lamp lamp : LegendLamps) {
        LegendEntry entry;
        entry.lamp = lamp;
        entry.swatch = QRect(QPoint(x, legendTop + (line - SwatchSize.height()) / 2), SwatchSize);
        const QString meaning = LegendText(lamp);
        entry.text = QRect(entry.swatch.right() + 1 + SwatchToText, legendTop, inkWidth(text, meaning), line);
        x = entry.text.right() + 1 + BetweenEntries;
        frame.legend.push_back(entry);
    }
    const int right = std::max({frame.title.right(), frame.chart.right(), frame.legend.back().text.right()}) + 1;
    frame.size = QSize(right + PictureMargin, legendTop + line + PictureMargin);
    return frame;
}

void PaintFramed(
    QPainter &painter, const PictureFrame &frame, const QFont &font, const std::function<void(QPainter &)> &paintChart)
{
    const TPainterStateGuard state(painter);
    painter.fillRect(QRect(QPoint(0, 0), frame.size), Qt::white);
    painter.setFont(titleFont(font));
    painter.setPen(TitleColor);
    painter.drawText(frame.title, Qt::AlignLeft | Qt::AlignVCenter, frame.titleText);

    painter.setPen(Qt::NoPen);
    // Shows as a one-pixel border, because the chart is painted over the rest; paintChart has to
    // cover its whole area.
    painter.fillRect(frame.chart.adjusted(-1, -1, 1, 1), FrameColor);
    {
        const TPainterStateGuard chart(painter);
        painter.setClipRect(frame.chart);
        painter.translate(frame.chart.topLeft());
        paintChart(painter);
    }

    // The font and pen in force before the chart were the bold title font and no pen, so the
    // legend sets both anew.
    painter.setFont(font);
    painter.setPen(TitleColor);
    for (const LegendEntry &entry : frame.legend) {
        PaintSwatch(painter, entry.swatch, entry.lamp);
        painter.drawText(entry.text, Qt::AlignLeft | Qt::AlignVCenter, LegendText(entry.lamp));
    }
}

} // namespace timeline
