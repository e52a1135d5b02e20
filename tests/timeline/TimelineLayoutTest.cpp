// Where the timeline puts its bars, connectors and axis labels at a known
// zoom, with the default metrics: rows 20 px high with 12 px bars, second 0
// at x 10, labels 7 px a character.
#include "TimelineCases.h"

#include "timetable/core/TimelineLayout.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace Qt::StringLiterals;
using timelinecases::Case;

namespace {

struct ConnectorCase {
    int fromRow;
    int toRow;
    std::vector<QPointF> points;
};

struct GeometryCase {
    Case table;
    double pps;
    std::vector<int> channels; // in row order
    std::vector<std::pair<int, QRectF>> bars; // row, its bar
    std::vector<int> marks; // the rows drawn as marks
    std::vector<ConnectorCase> connectors; // all of them, in row order
    std::int64_t step;
    QStringList firstLabels;
};

std::vector<ConnectorCase> chainConnectors()
{
    // Row r starts at r*12000 + 6000 after row r - 1's finish at r*12000.
    std::vector<ConnectorCase> all;
    for (int r = 1; r < 104; ++r)
        all.push_back({r - 1, r,
            {QPointF(10 + 12 * r, 20 * (r - 1) + 16), QPointF(10 + 12 * r, 20 * r + 10),
                QPointF(16 + 12 * r, 20 * r + 10)}});
    return all;
}

std::vector<int> oneToN(int n)
{
    std::vector<int> numbers;
    for (int i = 1; i <= n; ++i)
        numbers.push_back(i);
    return numbers;
}

const std::vector<GeometryCase> &geometryCases()
{
    static const std::vector<GeometryCase> cases = {
        {timelinecases::TwoRows(), 10, {1, 2}, {{0, QRectF(10, 4, 50, 12)}, {1, QRectF(60, 24, 30, 12)}}, {},
            {{0, 1, {QPointF(60, 16), QPointF(60, 30), QPointF(60, 30)}}}, 5, {u"0 с"_s, u"5 с"_s}},
        {timelinecases::LongestChain(), 0.001, oneToN(104),
            {{0, QRectF(16, 4, 6, 12)}, {51, QRectF(10 + 51 * 12 + 6, 51 * 20 + 4, 6, 12)},
                {103, QRectF(1252, 2064, 6, 12)}},
            {}, chainConnectors(), 86400, {u"0:00:00"_s, u"24:00:00"_s, u"48:00:00"_s}},
        {timelinecases::ZeroDurations(), 10, {1, 3, 2},
            {{0, QRectF(5.5, 4, 9, 12)}, {1, QRectF(10, 24, 40, 12)}, {2, QRectF(35.5, 44, 9, 12)}}, {0, 2},
            {{0, 2, {QPointF(10, 16), QPointF(10, 50), QPointF(35.5, 50)}}}, 5, {u"0 с"_s}},
        {timelinecases::TreeWithSiblings(), 10, {1, 3, 2, 4, 5},
            {{0, QRectF(30, 4, 40, 12)}, {1, QRectF(10, 24, 100, 12)}, {2, QRectF(70, 44, 30, 12)},
                {3, QRectF(120, 64, 10, 12)}, {4, QRectF(120, 84, 20, 12)}},
            {},
            {{0, 2, {QPointF(70, 16), QPointF(70, 50), QPointF(70, 50)}},
                {0, 3, {QPointF(70, 16), QPointF(70, 70), QPointF(120, 70)}},
                {1, 4, {QPointF(110, 36), QPointF(110, 90), QPointF(120, 90)}}},
            5, {u"0 с"_s, u"5 с"_s, u"10 с"_s}},
    };
    return cases;
}

class TimelineGeometryTest : public ::testing::TestWithParam<GeometryCase> { };

TEST_P(TimelineGeometryTest, BarsConnectorsAndLabelsStandWhereTheTimetableSays)
{
    const GeometryCase &c = GetParam();
    const timeline::Timetable timetable = timelinecases::Build(c.table.channels);
    const timeline::Layout layout(timetable, timeline::Metrics {}, c.pps);

    std::vector<int> channels;
    for (int row = 0; row < layout.rowCount(); ++row)
        channels.push_back(layout.row(row).channel);
    EXPECT_EQ(channels, c.channels);
    for (const auto &[row, rect] : c.bars)
        EXPECT_EQ(layout.barRect(row), rect) << "row " << row;
    for (int row = 0; row < layout.rowCount(); ++row) {
        const bool mark = std::find(c.marks.begin(), c.marks.end(), row) != c.marks.end();
        EXPECT_EQ(layout.isMark(row), mark) << "row " << row;
    }

    ASSERT_EQ(layout.connectors().size(), c.connectors.size());
    for (std::size_t i = 0; i < c.connectors.size(); ++i) {
        const timeline::Connector &got = layout.connectors()[i];
        EXPECT_EQ(got.fromRow, c.connectors[i].fromRow) << "connector " << i;
        EXPECT_EQ(got.toRow, c.connectors[i].toRow) << "connector " << i;
        EXPECT_EQ(std::vector<QPointF>(got.points.begin(), got.points.end()), c.connectors[i].points)
            << "connector " << i;
    }

    EXPECT_EQ(layout.tickStep(), c.step);
    QStringList labels;
    for (const timeline::Tick &tick : layout.ticks(0, 1000))
        labels << tick.label;
    EXPECT_EQ(labels.mid(0, c.firstLabels.size()), c.firstLabels);
}

INSTANTIATE_TEST_SUITE_P(Timetables, TimelineGeometryTest, ::testing::ValuesIn(geometryCases()),
    [](const auto &info) { return info.param.table.name; });

TEST(TimelineLayoutTest, TheChartHoldsEveryRowAndRoomForTheLastLabel)
{
    const timeline::Layout layout(timelinecases::Build(timelinecases::LongestChain().channels), {}, 0.001);
    // Second 1,248,000 at x 1258, then the widest label "346:40:00" (63 px) and 6 px.
    EXPECT_DOUBLE_EQ(layout.contentWidth(), 1258 + 63 + 6);
    EXPECT_DOUBLE_EQ(layout.contentHeight(), 104 * 20);
    EXPECT_EQ(layout.format(), timeline::TimeFormat::HoursMinutesSeconds);
}

TEST(TimelineLayoutTest, BarsAreHitWhereTheyArePaintedAndNarrowOnesAFewPixelsWide)
{
    const timeline::Layout layout(timelinecases::Build(timelinecases::TreeWithSiblings().channels), {}, 10);
    EXPECT_EQ(layout.barAt(QPointF(50, 10)), 0); // inside channel 1's bar
    EXPECT_EQ(layout.barAt(QPointF(20, 10)), -1); // row 0 before its bar
    EXPECT_EQ(layout.barAt(QPointF(125, 70)), 3); // channel 4, 10 px wide
    EXPECT_EQ(layout.barAt(QPointF(50, 500)), -1); // below the rows

    const timeline::Layout narrow(timelinecases::Build(timelinecases::LongestChain().channels), {}, 0.0001);
    const QRectF bar = narrow.barRect(0); // 2 px at this zoom
    EXPECT_DOUBLE_EQ(bar.width(), 2);
    EXPECT_EQ(narrow.barAt(QPointF(bar.center().x() + 2.5, 10)), 0);
    EXPECT_EQ(narrow.barAt(QPointF(bar.center().x() + 4, 10)), -1);
}

struct ZoomCase {
    std::string name;
    std::vector<timelinecases::Channel> channels;
    double minimum;
    double maximum;
    QStringList labelsAtMinimum;
    QStringList labelsAtMaximum; // the first few
};

class TimelineZoomTest : public ::testing::TestWithParam<ZoomCase> { };

// With 600 px for the chart: 10 px before second 0, the last label and 6 px after the last.
TEST_P(TimelineZoomTest, TheZoomStopsAtFitAllAndFiftyPixelsASecondAndTheLabelsStayReadable)
{
    const ZoomCase &c = GetParam();
    const timeline::Timetable timetable = timelinecases::Build(c.channels);
    const timeline::Metrics metrics;
    const timeline::ZoomLimits limits = timeline::ZoomLimitsFor(timetable, metrics, 600);
    EXPECT_DOUBLE_EQ(limits.minimum, c.minimum);
    EXPECT_DOUBLE_EQ(limits.maximum, c.maximum);

    for (auto [pps, expected] : {std::pair {limits.minimum, c.labelsAtMinimum}, {limits.maximum, c.labelsAtMaximum}}) {
        const timeline::Layout layout(timetable, metrics, pps);
        const std::vector<timeline::Tick> ticks = layout.ticks(0, 600);
        QStringList labels;
        for (const timeline::Tick &tick : ticks)
            labels << tick.label;
        EXPECT_EQ(labels.mid(0, expected.size()), expected) << "at " << pps << " px/s";
        // Neighbouring labels never overlap.
        for (std::size_t i = 1; i < ticks.size(); ++i)
            EXPECT_GE(ticks[i].x - ticks[i - 1].x, layout.labelWidth() + metrics.labelGap);
    }
}

INSTANTIATE_TEST_SUITE_P(Spans, TimelineZoomTest,
    ::testing::Values(
        // One second: "1 с" is 21 px, so 600 - 10 - 27 = 563 px for it; no zoom beyond.
        ZoomCase {"one_second", {{1, 0, 0}}, 563, 563, {u"0 с"_s, u"1 с"_s}, {u"0 с"_s, u"1 с"_s}},
        // 1,248,000 s in 600 - 10 - 69 = 521 px: a label every five days at most.
        ZoomCase {"longest_chain", timelinecases::LongestChain().channels, 521.0 / 1248000, 50,
            {u"0:00:00"_s, u"120:00:00"_s, u"240:00:00"_s}, {u"0:00:00"_s, u"0:00:02"_s, u"0:00:04"_s}},
        // An hour and a half: h:mm:ss ("1:30:00" is 49 px).
        ZoomCase {"ninety_minutes", {{5400, 0, 0}}, (600.0 - 10 - 55) / 5400, 50,
            {u"0:00:00"_s, u"0:15:00"_s, u"0:30:00"_s}, {u"0:00:00"_s, u"0:00:02"_s}},
        // Ten minutes: m:ss ("10:00" is 35 px).
        ZoomCase {"ten_minutes", {{600, 0, 0}}, (600.0 - 10 - 41) / 600, 50, {u"0:00"_s, u"2:00"_s, u"4:00"_s},
            {u"0:00"_s, u"0:02"_s, u"0:04"_s}}),
    [](const auto &info) { return info.param.name; });

TEST(TimelineLayoutTest, TicksAreMadeOnlyForTheShownStretchAndNoLabelIsCut)
{
    const timeline::Layout layout(timelinecases::Build(timelinecases::LongestChain().channels), {}, 50);
    // 62 million pixels wide; 600 of them in the middle show a handful of labels.
    const double from = layout.x(624000) - 50;
    const std::vector<timeline::Tick> ticks = layout.ticks(from, from + 600);
    // Ticks every 2 s (100 px) from 624000 s = 173:20:00, 50 px into the stretch.
    ASSERT_EQ(ticks.size(), 6u);
    EXPECT_EQ(ticks.front().label, u"173:20:00"_s);
    EXPECT_DOUBLE_EQ(ticks.front().x, from + 50);
    EXPECT_EQ(ticks[1].label, u"173:20:02"_s);
    // The last label would need 3 + 63 px beyond x 550: it is left out, its tick stays.
    for (std::size_t i = 0; i < ticks.size(); ++i)
        EXPECT_EQ(ticks[i].labelled, i + 1 < ticks.size()) << ticks[i].label.toStdString();
}

} // namespace
