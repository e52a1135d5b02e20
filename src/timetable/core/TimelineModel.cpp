/*
 * Joins the result rows with the channel table into one timetable, derives the state of a run from
 * it, and words both for display. TimetableOf makes the rows that the other functions read;
 * RunStateOf adds a playhead and one lamp per row, in row order. The text functions share
 * FormatForSpan and FormatSecond, so a length of time is split into minutes and hours in one way.
 */
#include "timetable/core/TimelineModel.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace timeline {

// A linear search that returns the index of the first match, or -1.
int Timetable::rowOfChannel(int channel) const
{
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].channel == channel)
            return static_cast<int>(i);
    return -1;
}

std::int64_t Timetable::firstSecond() const
{
    // Starting from 0 keeps second 0 within the span even if every row starts later, and gives 0
    // for an empty timetable.
    std::int64_t first = 0;
    for (const Row &row : rows)
        first = std::min({first, row.start, row.finish});
    return first;
}

std::int64_t Timetable::lastSecond() const
{
    // Starts and finishes are both compared, so a row that finishes before it starts still lies
    // within the span.
    std::int64_t last = 0;
    for (const Row &row : rows)
        last = std::max({last, row.start, row.finish});
    return last;
}

Timetable TimetableOf(const std::vector<TResultRow> &rows, const std::vector<TChannelRecord> &channels)
{
    Timetable timetable;
    timetable.rows.reserve(rows.size());
    for (const TResultRow &r : rows) {
        // A row whose channel number lies outside the table keeps these defaults: no name,
        // predecessor 0 and delay 0.
        Row row {r.Channel, r.Start, r.Finish, r.Duration, 0, 0, QString()};
        // Row p of the table holds channel p + 1.
        if (r.Channel >= 1 && static_cast<std::size_t>(r.Channel) <= channels.size()) {
            const TChannelRecord &channel = channels[static_cast<std::size_t>(r.Channel - 1)];
            row.startAfter = channel.StartAfter;
            row.delay = channel.Delay;
            row.name = channel.Name;
        }
        timetable.rows.push_back(row);
    }
    // Each channel of the table has one row at most.
    timetable.notInTimetable = std::max(0, static_cast<int>(channels.size()) - static_cast<int>(rows.size()));
    return timetable;
}

RunState RunStateOf(const Timetable &timetable, bool running, std::int32_t runClock, const TChannelStates &states)
{
    RunState state;
    // When nothing runs, the state keeps its defaults and has no lamps, so check running before
    // indexing them by row.
    if (!running)
        return state;
    state.running = true;
    // The clock stands one past the last second handled: at runClock 5, a channel that is off
    // counts as finished if it starts at 4, but as not yet on if it starts at 5.
    const std::int64_t handled = static_cast<std::int64_t>(runClock) - 1;
    // Right after a cycle restart the next pass begins at second 0.
    state.playhead = std::max<std::int64_t>(handled, 0);
    state.lamps.reserve(timetable.rows.size());
    for (const Row &row : timetable.rows) {
        // The number is checked before it indexes the states, and an actual "on" outranks what the
        // start time would suggest.
        const bool on = IsChannelNumber(row.channel) && states[static_cast<std::size_t>(row.channel)] == csOn;
        if (on)
            state.lamps.push_back(Lamp::On);
        else
            state.lamps.push_back(row.start <= handled ? Lamp::Finished : Lamp::NotYetOn);
    }
    return state;
}

// The limits are exclusive: 59 stays in seconds, 60 turns to minutes, 3600 to hours. Negative
// values count as seconds, so pass a magnitude.
TimeFormat FormatForSpan(std::int64_t lastSecond)
{
    if (lastSecond < 60)
        return TimeFormat::Seconds;
    if (lastSecond < 3600)
        return TimeFormat::MinutesSeconds;
    return TimeFormat::HoursMinutesSeconds;
}

QString FormatSecond(std::int64_t second, TimeFormat format)
{
    // The sign is taken off first, so that division and remainder work on a magnitude: -75 becomes
    // "-1:15", not a minus in each part.
    const QString sign = second < 0 ? u"-"_s : QString();
    // The magnitude of the most negative 64-bit value does not fit; no chart reaches it.
    const std::int64_t s = second < 0 ? -std::max(second, -INT64_MAX) : second;
    auto two = [](std::int64_t v) { return QString::number(v).rightJustified(2, u'0'); };
    switch (format) {
    case TimeFormat::Seconds:
        return sign + QString::number(s) + u" с"_s;
    case TimeFormat::MinutesSeconds:
        // Minutes are not wrapped at 60: 3725 in this format reads "62:05", and with hours
        // "1:02:05".
        return sign + QString::number(s / 60) + u':' + two(s % 60);
    case TimeFormat::HoursMinutesSeconds:
        break;
    }
    return sign + QString::number(s / 3600) + u':' + two(s / 60 % 60) + u':' + two(s % 60);
}

namespace {

QString quotedName(const Row &row)
{
    // The leading space belongs to the result, so callers can append it directly and an unnamed
    // channel leaves no gap.
    return row.name.isEmpty() ? QString() : QString(u" «"_s + row.name + u"»"_s);
}

} // namespace

QString RowLabel(const Row &row)
{
    return row.name.isEmpty() ? QString::number(row.channel) : QString::number(row.channel) + u' ' + row.name;
}

QString BarName(const Row &row)
{
    return u"Канал "_s + QString::number(row.channel) + quotedName(row) + u": "_s + QString::number(row.start)
        + u'\u2013' + QString::number(row.finish) + u" с"_s;
}

QString LampText(Lamp lamp)
{
    // There is no default case, so a compiler can warn of an unhandled new lamp; Plan gives an
    // empty text.
    switch (lamp) {
    case Lamp::NotYetOn:
        return u"ещё не включался"_s;
    case Lamp::On:
        return u"включён"_s;
    case Lamp::Finished:
        return u"отработал"_s;
    case Lamp::Plan:
        break;
    }
    return QString();
}

namespace {
// Seconds as the result list shows them, with the clock form beside long ones.
QString secondsText(std::int64_t seconds)
{
    QString text = QString::number(seconds) + u" с"_s;
    // The format follows the magnitude, so 45 stays plain while 90 gains "(1:30)" and -90 gains
    // "(-1:30)".
    const TimeFormat format = FormatForSpan(seconds < 0 ? -seconds : seconds);
    if (format != TimeFormat::Seconds)
        text += u" ("_s + FormatSecond(seconds, format) + u')';
    return text;
}
} // namespace

QString BarToolTip(const Row &row)
{
    // Predecessor 0 stands for the start of the timetable, not for a channel, so it is spelled
    // out.
    const QString after = row.startAfter == 0 ? u"0 (начало расписания)"_s : QString::number(row.startAfter);
    return u"Канал "_s + QString::number(row.channel) + quotedName(row) + u"\nСтарт: "_s + secondsText(row.start)
        + u"\nФиниш: "_s + secondsText(row.finish) + u"\nДлительность: "_s + secondsText(row.duration)
        + u"\nПосле канала: "_s + after + u"\nЗадержка: "_s + secondsText(row.delay);
}

QString NotInTimetableText(int count)
{
    // A negative count is shown as 0.
    return u"Каналов вне расписания (неактивных или недостижимых): "_s + QString::number(std::max(count, 0));
}

} // namespace timeline
