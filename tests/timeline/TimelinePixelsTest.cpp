// The painted chart read back from grab(): every bar covers the pixels its
// layout gives it, marks are diamonds, connectors run where the layout says,
// the fixed bands stay put while the chart scrolls, and during a run the
// bars take their lamps' colours beside the playhead.
#include "TimelineViewFixture.h"

#include <QScrollBar>

using timeline::Lamp;

namespace {

// The run of bar-coloured pixels through a point of a bar, along x or along
// y, as [first, last + 1).
std::pair<int, int> paintedExtent(const QImage &image, QPoint from, Qt::Orientation along, Lamp lamp)
{
    const QRgb fill = timeline::BarColor(lamp).rgb();
    const QRgb outline = timeline::BarOutlineColor(lamp).rgb();
    const QPoint step = along == Qt::Horizontal ? QPoint(1, 0) : QPoint(0, 1);
    auto isBar = [&](QPoint p) {
        if (!image.rect().contains(p))
            return false;
        const QRgb c = image.pixel(p);
        return c == fill || c == outline;
    };
    QPoint first = from;
    while (isBar(first - step))
        first -= step;
    QPoint end = from;
    while (isBar(end))
        end += step;
    return along == Qt::Horizontal ? std::pair {first.x(), end.x()} : std::pair {first.y(), end.y()};
}

class TimelinePixelsTest : public TimelineViewTest, public ::testing::WithParamInterface<timelinecases::Case> { };

TEST_P(TimelinePixelsTest, EveryShownBarCoversThePixelsOfItsLayout)
{
    show(GetParam());
    const timeline::Layout &layout = view().CurrentLayout();
    const QRectF area = view().ChartArea();
    const QImage image = picture();
    int checked = 0;
    for (int row = 0; row < layout.rowCount(); ++row) {
        const QRectF bar = view().BarRectInViewport(row);
        if (bar.bottom() > area.bottom())
            break;
        SCOPED_TRACE(testing::Message() << "row " << row);
        const QPoint centre = bar.center().toPoint();
        ASSERT_EQ(pixel(image, centre), timeline::BarColor(Lamp::Plan));
        if (layout.isMark(row)) {
            // A diamond: its middle is filled, the corners of its box are not.
            EXPECT_EQ(pixel(image, bar.topLeft().toPoint() + QPoint(1, 1)), timeline::BackgroundColor(row));
            EXPECT_EQ(pixel(image, bar.bottomRight().toPoint() - QPoint(1, 1)), timeline::BackgroundColor(row));
        } else {
            const auto [left, right] = paintedExtent(image, centre, Qt::Horizontal, Lamp::Plan);
            EXPECT_NEAR(left, bar.left(), 0.5);
            EXPECT_NEAR(right, bar.right(), 0.5);

            const auto [top, bottom] = paintedExtent(image, centre, Qt::Vertical, Lamp::Plan);
            EXPECT_NEAR(top, bar.top(), 0.5);
            EXPECT_NEAR(bottom, bar.bottom(), 0.5);
        }
        ++checked;
    }
    EXPECT_GE(checked, std::min(layout.rowCount(), 10));

    // Each connector's upright part, where it crosses the top of its successor's row.
    for (const timeline::Connector &c : layout.connectors()) {
        const QPointF shift = area.topLeft() - view().ScrollOffset();
        const QPointF at = QPointF(c.points[1].x(), layout.rowBand(c.toRow).top() + 1) + shift;
        if (!area.contains(at))
            continue;
        EXPECT_EQ(pixel(image, at.toPoint()), timeline::ConnectorColor()) << "into row " << c.toRow;
    }
}

INSTANTIATE_TEST_SUITE_P(Timetables, TimelinePixelsTest, ::testing::ValuesIn(timelinecases::AllCases()),
    [](const auto &info) { return info.param.name; });

TEST_F(TimelineViewTest, ALongBarAtTheClosestZoomFillsTheChartAcross)
{
    show(timelinecases::LongestChain());
    view().ZoomTo(timeline::MaxPixelsPerSecond, view().ChartArea().left());
    view().SetCurrentRow(51); // 6000 s at 50 px/s: 300,000 px, scrolled to its start
    settle();
    const QImage image = picture();
    const QRectF area = view().ChartArea();
    const int y = barCentre(51).y();
    for (double x : {area.left() + 20, area.center().x(), area.right() - 2})
        EXPECT_EQ(pixel(image, QPoint(static_cast<int>(x), y)), timeline::BarColor(Lamp::Plan)) << x;
    // Its start is in view, 10 px into the chart.
    EXPECT_NEAR(view().BarRectInViewport(51).left(), area.left() + 10, 1.0);
}

TEST_F(TimelineViewTest, TheAxisAndTheRowLabelsStayWhileTheChartScrolls)
{
    show(timelinecases::LongestChain());
    view().ZoomTo(0.01, view().ChartArea().left());
    settle();
    const QRect area = view().ChartArea().toRect();
    const QRect gutter(0, area.top(), area.left(), area.height());
    const QRect axis(area.left(), 0, area.width(), area.top());
    const QImage before = picture();

    view().horizontalScrollBar()->setValue(view().horizontalScrollBar()->maximum());
    settle();
    const QImage across = picture();
    EXPECT_EQ(across.copy(gutter), before.copy(gutter)) << "row labels moved sideways";
    EXPECT_NE(across.copy(axis), before.copy(axis));
    EXPECT_NE(across.copy(area), before.copy(area));

    view().verticalScrollBar()->setValue(view().verticalScrollBar()->maximum());
    settle();
    const QImage down = picture();
    EXPECT_EQ(down.copy(axis), across.copy(axis)) << "the axis moved down";
    EXPECT_NE(down.copy(gutter), across.copy(gutter));
}

TEST_F(TimelineViewTest, DuringARunBarsShowTheirLampsAndThePlayheadStandsAtItsSecond)
{
    show(timelinecases::TreeWithSiblings());
    const std::vector<Lamp> lamps {Lamp::Finished, Lamp::On, Lamp::On, Lamp::NotYetOn, Lamp::NotYetOn};
    view().SetRun(timeline::RunState {true, 7, lamps});
    settle();
    const QImage image = picture();
    for (int row = 0; row < 5; ++row)
        EXPECT_EQ(pixel(image, barCentre(row)), timeline::BarColor(lamps[static_cast<std::size_t>(row)]))
            << "row " << row;
    // Second 7 lies inside channel 3's bar (row 1); in row 3 only the band and a connector are there.
    const QRectF area = view().ChartArea();
    const double x = area.left() - view().ScrollOffset().x() + view().CurrentLayout().x(7);
    auto playheadPixels = [&](const QImage &img) {
        int count = 0;
        for (int px = static_cast<int>(x) - 3; px <= static_cast<int>(x) + 3; ++px)
            count += pixel(img, QPoint(px, barCentre(3).y())) == timeline::PlayheadColor() ? 1 : 0;
        return count;
    };
    EXPECT_EQ(playheadPixels(image), 2);

    view().SetRun({});
    settle();
    const QImage plan = picture();
    for (int row = 0; row < 5; ++row)
        EXPECT_EQ(pixel(plan, barCentre(row)), timeline::BarColor(Lamp::Plan)) << "row " << row;
    EXPECT_EQ(playheadPixels(plan), 0);
}

} // namespace
