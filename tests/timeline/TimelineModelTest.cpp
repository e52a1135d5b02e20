// What the timeline says in words and colours: the time labels, a bar's name
// and tool tip, the line under the chart, and each bar's lamp during a run.
#include "TimelineCases.h"

#include "timetable/core/TimelineModel.h"

#include <gtest/gtest.h>

#include <set>

using namespace Qt::StringLiterals;
using timeline::Lamp;
using timeline::TimeFormat;

namespace {

// Checks the functions that turn timetable data into what the timeline says and colours, with no
// window involved. TimetableOf joins the result list with the channel table into rows, from which
// the bar names and tool tips are made. RunStateOf then takes such a timetable with the run clock
// and the channel states, and gives the playhead and the lamps. Lamps are matched to rows by
// position, so expected values follow row order, not channel number.
TEST(TimelineModelTest, SecondsReadAsSecondsMinutesOrHoursByTheSpan)
{
    // The leading unit is not padded and hours do not wrap at 24: 1,248,000 s is 346 h and 2400 s,
    // hence 346:40:00. A minus sign stands once, before the whole time.
    const struct {
        std::int64_t second;
        TimeFormat format;
        const char *text;
    } cases[] = {
        {0, TimeFormat::Seconds, "0 с"},
        {59, TimeFormat::Seconds, "59 с"},
        {0, TimeFormat::MinutesSeconds, "0:00"},
        {605, TimeFormat::MinutesSeconds, "10:05"},
        {3599, TimeFormat::MinutesSeconds, "59:59"},
        {0, TimeFormat::HoursMinutesSeconds, "0:00:00"},
        {3661, TimeFormat::HoursMinutesSeconds, "1:01:01"},
        {1248000, TimeFormat::HoursMinutesSeconds, "346:40:00"},
        {-5, TimeFormat::Seconds, "-5 с"},
        {-65, TimeFormat::MinutesSeconds, "-1:05"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(timeline::FormatSecond(c.second, c.format), QString::fromUtf8(c.text)) << c.second;

    // The limits belong to the longer format: a span of exactly 60 s already reads in minutes, and
    // one of 3600 s in hours.
    EXPECT_EQ(timeline::FormatForSpan(59), TimeFormat::Seconds);
    EXPECT_EQ(timeline::FormatForSpan(60), TimeFormat::MinutesSeconds);
    EXPECT_EQ(timeline::FormatForSpan(3599), TimeFormat::MinutesSeconds);
    EXPECT_EQ(timeline::FormatForSpan(3600), TimeFormat::HoursMinutesSeconds);
}

TEST(TimelineModelTest, ABarIsNamedAndExplainedFromTheResultListAndTheChannelTable)
{
    // The fields are channel, start, finish, duration, the channel it follows and the delay. All
    // are plain numbers, so a swapped pair would still compile.
    const timeline::Row row {5, 12, 20, 8, 3, 2};
    EXPECT_EQ(timeline::BarName(row), u"Канал 5: 12–20 с"_s);
    EXPECT_EQ(timeline::BarToolTip(row),
        u"Канал 5\nСтарт: 12 с\nФиниш: 20 с\nДлительность: 8 с\nПосле канала: 3\nЗадержка: 2 с"_s);

    // Long times get a clock reading in brackets: 6000 s is 3600 + 2400, or 1:40:00. Predecessor 0
    // means the start of the timetable.
    const timeline::Row first {7, 6000, 12000, 6000, 0, 6000};
    EXPECT_EQ(timeline::BarToolTip(first),
        u"Канал 7\nСтарт: 6000 с (1:40:00)\nФиниш: 12000 с (3:20:00)\nДлительность: 6000 с (1:40:00)\n"
        u"После канала: 0 (начало расписания)\nЗадержка: 6000 с (1:40:00)"_s);
}

TEST(TimelineModelTest, EachRowTakesItsChannelsStartAfterAndDelayFromTheTable)
{
    // Channel 3 first, then channel 1 after it; channels 2 (inactive) and 4 (after a missing 9) left out.
    const std::vector<TResultRow> rows {{3, 0, 10, 10}, {1, 12, 15, 3}};
    // A record holds number, duration, predecessor, delay and whether it is active. Channel 1
    // follows channel 3, which finishes at 10, so with its delay of 2 it starts at 12.
    const std::vector<TChannelRecord> channels {
        {1, 3, 3, 2, true}, {2, 5, 0, 0, false}, {3, 10, 0, 0, true}, {4, 1, 9, 0, true}};
    const timeline::Timetable timetable = timeline::TimetableOf(rows, channels);
    // Rows keep the order of the result list, so channel 1 is in row 1, after channel 3 in row 0.
    EXPECT_EQ(timetable.rows, (std::vector<timeline::Row> {{3, 0, 10, 10, 0, 0}, {1, 12, 15, 3, 3, 2}}));
    EXPECT_EQ(timetable.notInTimetable, 2);
    EXPECT_EQ(timetable.rowOfChannel(1), 1);
    EXPECT_EQ(timetable.rowOfChannel(2), -1);
}

TEST(TimelineModelTest, TheLineUnderTheChartCountsTheChannelsLeftOut)
{
    EXPECT_EQ(timeline::NotInTimetableText(0), u"Каналов вне расписания (неактивных или недостижимых): 0"_s);
    EXPECT_EQ(timeline::NotInTimetableText(3), u"Каналов вне расписания (неактивных или недостижимых): 3"_s);
    EXPECT_EQ(timelinecases::Build(timelinecases::ZeroDurations().channels).notInTimetable, 1);
}

// Normally the playhead is one less than runClock, as the clock already points at the next second:
// 8 gives 7. At 0 it stays 0.
struct RunCase {
    std::string name;
    std::int32_t runClock; // the second the next tick handles
    std::set<int> on; // channels whose lamp is on
    std::int64_t playhead;
    std::vector<Lamp> lamps; // rows 1 (2..6), 3 (0..10), 2 (6..9), 4 (11..12), 5 (11..13)
};

class TimelineLampTest : public ::testing::TestWithParam<RunCase> { };

TEST_P(TimelineLampTest, EachBarTakesItsLampAndThePlayheadTheSecondHandledLast)
{
    const RunCase &c = GetParam();
    const timeline::Timetable timetable = timelinecases::Build(timelinecases::TreeWithSiblings().channels);
    // States are indexed by channel number, so the loop starts at 1 and element 0 is not set.
    TChannelStates states {};
    for (int channel = 1; channel <= 5; ++channel)
        states[static_cast<std::size_t>(channel)] = c.on.count(channel) != 0 ? csOn : csOff;
    const timeline::RunState run = timeline::RunStateOf(timetable, true, c.runClock, states);
    EXPECT_TRUE(run.running);
    EXPECT_EQ(run.playhead, c.playhead);
    EXPECT_EQ(run.lamps, c.lamps);
}

// A lit channel is On. An unlit one is Finished if its start has been handled, else NotYetOn: with
// all off at second 3, channel 1 (start 2) is Finished and channel 2 (start 6) is not. At clock 0
// even channel 3, which starts at 0, is NotYetOn, though the playhead is 0 as in "at_start".
INSTANTIATE_TEST_SUITE_P(Seconds, TimelineLampTest,
    ::testing::Values(
        RunCase {"at_start", 1, {3}, 0, {Lamp::NotYetOn, Lamp::On, Lamp::NotYetOn, Lamp::NotYetOn, Lamp::NotYetOn}},
        RunCase {"second_7", 8, {3, 2}, 7, {Lamp::Finished, Lamp::On, Lamp::On, Lamp::NotYetOn, Lamp::NotYetOn}},
        RunCase {"second_11", 12, {4, 5}, 11, {Lamp::Finished, Lamp::Finished, Lamp::Finished, Lamp::On, Lamp::On}},
        // All off at second 3: channels on then are off before their finish.
        RunCase {
            "all_off_at_3", 4, {}, 3, {Lamp::Finished, Lamp::Finished, Lamp::NotYetOn, Lamp::NotYetOn, Lamp::NotYetOn}},
        // The tick that ends a pass with Cycle on leaves the clock at 0: the
        // next pass has not begun, the playhead is back at its start.
        RunCase {"cycle_restart", 0, {}, 0,
            {Lamp::NotYetOn, Lamp::NotYetOn, Lamp::NotYetOn, Lamp::NotYetOn, Lamp::NotYetOn}}),
    [](const auto &info) { return info.param.name; });

TEST(TimelineModelTest, NoRunMeansThePlanAndNoPlayhead)
{
    const timeline::Timetable timetable = timelinecases::Build(timelinecases::TwoRows().channels);
    TChannelStates states {};
    states.fill(csOn);
    // The clock of 5 and the lit channels must leave no trace when nothing runs: the result equals
    // a default RunState.
    const timeline::RunState run = timeline::RunStateOf(timetable, false, 5, states);
    EXPECT_EQ(run, timeline::RunState());
}

} // namespace
