#pragma once
// What the timeline shows: the timetable as the result list holds it, what
// the channel table says of each of its channels, and where a run stands.
// Times are whole seconds from the start of a run, in 64 bits as the builder
// adds them.
#include "channels/core/ChannelStates.h"
#include "channels/core/ResultRow.h"
#include "project/core/ProjectFormat.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace timeline {

struct Row {
    int channel = 0;
    std::int64_t start = 0;
    std::int64_t finish = 0;
    std::int64_t duration = 0;
    int startAfter = 0; // 0: the start of the timetable
    std::int64_t delay = 0;
    QString name {}; // the channel's name; empty without one
    friend bool operator==(const Row &, const Row &) = default;
};

struct Timetable {
    std::vector<Row> rows; // in the result list's order
    int notInTimetable = 0; // channels of the table that got no row

    bool empty() const { return rows.empty(); }
    // The row of a channel (each channel has one at most), or -1.
    int rowOfChannel(int channel) const;
    // The first and the last second the chart must show: 0 up to the largest
    // finish, wider only for the odd values of a hand-edited file.
    std::int64_t firstSecond() const;
    std::int64_t lastSecond() const;
};

// A bar takes the colour of its channel's lamp during a run, and the plan's
// colour otherwise.
enum class Lamp { Plan, NotYetOn, On, Finished };

struct RunState {
    bool running = false;
    std::int64_t playhead = 0; // the second the run has handled last
    std::vector<Lamp> lamps; // one per row while running
    friend bool operator==(const RunState &, const RunState &) = default;
};

// The timeline of a Build: the result list's rows in their order, each with
// its channel's start-after channel and delay from the channel table, and the
// channels of the table that got no row (inactive or unreachable).
Timetable TimetableOf(const std::vector<TResultRow> &rows, const std::vector<TChannelRecord> &channels);

// The run as the window holds it: its clock is the second the next tick
// handles (so the second handled last is one less, and -1 right after a
// cycle restart, when the next pass has not begun). A channel whose lamp is
// off has finished once its start second has been handled, even when it went
// off early by All off.
RunState RunStateOf(const Timetable &timetable, bool running, std::int32_t runClock, const TChannelStates &states);

enum class TimeFormat { Seconds, MinutesSeconds, HoursMinutesSeconds };
// One format for the whole axis, so that the labels read alike: seconds up to
// a minute, m:ss up to an hour, h:mm:ss beyond.
TimeFormat FormatForSpan(std::int64_t lastSecond);
// "45 с", "12:05", "346:40:00"; a negative second gets a minus sign.
QString FormatSecond(std::int64_t second, TimeFormat format);

// The row's label left of the chart: "5", or "5 Насос 2" when the channel has a name.
QString RowLabel(const Row &row);
// What a screen reader reads of a bar: "Канал 5: 12–20 с", "Канал 5 «Насос 2»: 12–20 с".
QString BarName(const Row &row);
// What a lamp means, for the screen reader during a run ("" for the plan).
QString LampText(Lamp lamp);
// The tool tip of a bar: channel, start, finish, duration, start-after, delay.
QString BarToolTip(const Row &row);
// The line under the chart.
QString NotInTimetableText(int count);

} // namespace timeline
