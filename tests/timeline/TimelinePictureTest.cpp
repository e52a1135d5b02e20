// The picture an export writes, read back as a viewer shows it (the SVG
// drawn by Qt's own renderer): the project's name above the chart, the
// legend under it with each bar in its colours, a white margin round
// everything, and the last second's label whole inside the chart.
#include "TimelineViewFixture.h"

#include "app/timetable/TimelineExport.h"

#include <QPainter>
#include <QSvgRenderer>

#include <cstdlib>

using namespace Qt::StringLiterals;
using timeline::Lamp;

namespace {

// Channels 1 (0..4), 2 after it (4..7), 3 two seconds after 2's start,
// 4 five seconds after it (9..11); 5 is switched off and 6 waits for it.
timelinecases::Case elevenSeconds()
{
    return {"eleven_seconds", {{4, 0, 0}, {3, 1, 0}, {3, 1, 2}, {2, 1, 5}, {2, 0, 0, 0}, {1, 5, 0}}};
}

QImage readBack(const QString &path, const QSize &size)
{
    if (!timeline::IsSvgFileName(path))
        return QImage(path).convertToFormat(QImage::Format_RGB32);
    QSvgRenderer svg(path);
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    svg.render(&painter);
    return image;
}

// The dark grey of text, antialiased edges too, and not a bar's colour.
bool isInk(QRgb c)
{
    const int r = qRed(c), g = qGreen(c), b = qBlue(c);
    return qGray(c) < 0xa0 && std::abs(r - g) < 24 && std::abs(g - b) < 24;
}

// The first and last column within rect that hold ink; {-1, -1} for none.
std::pair<int, int> inkColumns(const QImage &image, const QRect &rect)
{
    std::pair<int, int> columns {-1, -1};
    for (int x = rect.left(); x <= rect.right(); ++x)
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            if (isInk(image.pixel(x, y))) {
                if (columns.first < 0)
                    columns.first = x;
                columns.second = x;
                break;
            }
    return columns;
}

// Pixels within the margin that are not white; the chart's frame line is the chart's.
int markedInMargin(const QImage &image)
{
    int marked = 0;
    const int margin = timeline::PictureMargin - 1;
    const QRect inside = image.rect().adjusted(margin, margin, -margin, -margin);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (!inside.contains(x, y) && image.pixel(x, y) != qRgb(0xff, 0xff, 0xff))
                ++marked;
    return marked;
}

class TimelinePictureTest : public TimelineViewTest, public ::testing::WithParamInterface<QString> {
protected:
    // The whole timetable exported from a window of its first size, as the file's viewer shows it.
    QImage exportWhole(const timelinecases::Case &c, const QString &project, timeline::PictureFrame &frame)
    {
        window().resize(640, 380);
        window().ProjectFileName = [project] { return project; };
        show(c);
        const QString path = tempPath(u"plan."_s + GetParam());
        FileDialog::setNextFileName(path);
        EXPECT_TRUE(window().ExportWhole());
        frame = timeline::FramePicture(view().PictureSize(true), view().font(), timeline::PictureTitle(project));
        return readBack(path, frame.size);
    }
};

TEST_P(TimelinePictureTest, TheProjectsNameStandsAboveTheChartAndTheLegendUnderIt)
{
    timeline::PictureFrame frame;
    const QImage image = exportWhole(timelinecases::TreeWithSiblings(), u"/home/user/Полив сада.lpt"_s, frame);
    EXPECT_EQ(frame.titleText, u"Временная диаграмма: Полив сада.lpt"_s);
    EXPECT_EQ(image.size(), frame.size);
    if (timeline::IsSvgFileName(GetParam())) {
        EXPECT_EQ(QSvgRenderer(tempPath(u"plan.svg"_s)).viewBox().size(), frame.size);
    }

    // The chart whole at the window's width, a line of text above it and one under it.
    EXPECT_EQ(frame.chart.size(), view().PictureSize(true));
    ASSERT_FALSE(frame.legend.empty());
    EXPECT_LT(frame.title.bottom(), frame.chart.top() - 1);
    EXPECT_GT(frame.legend.front().text.top(), frame.chart.bottom() + 1);
    EXPECT_EQ(markedInMargin(image), 0) << "nothing meets the picture's edge";

    // The title is drawn as wide as its words are.
    const auto [titleLeft, titleRight] = inkColumns(image, frame.title.adjusted(0, 0, 2, 0));
    EXPECT_LE(std::abs(titleLeft - frame.title.left()), 2);
    EXPECT_LE(std::abs(titleRight - frame.title.right()), 3);

    // The legend: the window's entries, each bar in its state's colours, its words beside it.
    ASSERT_EQ(frame.legend.size(), timeline::LegendLamps.size());
    for (std::size_t i = 0; i < frame.legend.size(); ++i) {
        const timeline::LegendEntry &entry = frame.legend[i];
        SCOPED_TRACE(timeline::LegendText(entry.lamp).toStdString());
        EXPECT_EQ(entry.lamp, timeline::LegendLamps[i]);
        EXPECT_EQ(pixel(image, entry.swatch.center()).rgb(), timeline::BarColor(entry.lamp).rgb());
        EXPECT_EQ(pixel(image, entry.swatch.topLeft()).rgb(), timeline::BarOutlineColor(entry.lamp).rgb());
        EXPECT_GE(inkColumns(image, entry.text).first, entry.text.left());
        if (i > 0) {
            EXPECT_GT(entry.swatch.left(), frame.legend[i - 1].text.right());
        }
    }
}

TEST_P(TimelinePictureTest, TheLastSecondsLabelStandsWholeInsideTheChart)
{
    timeline::PictureFrame frame;
    const QImage image = exportWhole(elevenSeconds(), QString(), frame);
    const timeline::Layout &shown = view().CurrentLayout();
    const timeline::Metrics &metrics = shown.metrics();
    const timeline::Layout fitted(view().Timetable(), metrics, view().Limits().minimum);
    const std::vector<timeline::Tick> ticks = fitted.ticks(0, frame.chart.width() - metrics.gutterWidth);
    ASSERT_FALSE(ticks.empty());
    ASSERT_EQ(ticks.back().second, 11);
    ASSERT_TRUE(ticks.back().labelled);

    // The label's ink: right of its tick, as wide as "11 с" is, and short of the chart's edge.
    const int tickX
        = frame.chart.left() + static_cast<int>(metrics.gutterWidth) + static_cast<int>(std::lround(ticks.back().x));
    const QRect axis(
        tickX + 1, frame.chart.top(), frame.chart.right() - tickX, static_cast<int>(metrics.axisHeight) - 8);
    const auto [first, last] = inkColumns(image, axis);
    ASSERT_GE(first, 0) << "the label is drawn";
    const int labelInk = QFontMetrics(view().font()).boundingRect(u"11 с"_s).width();
    EXPECT_GE(last - first + 1, labelInk - 2);
    EXPECT_LT(last, frame.chart.right() - 1);
    EXPECT_EQ(markedInMargin(image), 0);
}

INSTANTIATE_TEST_SUITE_P(Formats, TimelinePictureTest, ::testing::Values(u"png"_s, u"svg"_s),
    [](const auto &info) { return info.param.toStdString(); });

} // namespace
