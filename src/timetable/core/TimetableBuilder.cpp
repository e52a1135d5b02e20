/*
 * Computes start and finish seconds by following the start-after links outwards from channel 0.
 * ScheduleSuccessors appends a row for each active channel that follows a given one and returns
 * those channels, which BuildTimetable queues and walks in turn. The sink doubles as working
 * memory: a predecessor's finish is read back from it by caption, so a row must be appended before
 * its channel is walked.
 */
#include "timetable/core/TimetableBuilder.h"

using namespace Qt::StringLiterals;

namespace timetable {

QString BuildFailureMessage(int result)
{
    if (result == NoActiveChannel)
        return u"Все каналы выключены."_s;
    if (result == NothingAfterZero)
        return u"Хотя бы один канал должен запускаться после 0 канала."_s;
    return {};
}

std::vector<int> ScheduleSuccessors(
    const TChannelSource &channels, TResultSink &results, std::int64_t predecessor, std::int64_t base)
{
    std::vector<int> scheduled;
    const int count = channels.ChannelCount();
    for (int row = 0; row < count; ++row) {
        if (!channels.ActiveFlag(row))
            continue;
        const std::int64_t delay = channels.Delay(row);
        const std::int64_t duration = channels.Duration(row);
        if (channels.StartAfter(row) != predecessor)
            continue;
        // base is at most 104 sums of two 32-bit values: far inside 64 bits.
        const std::int64_t start = base + delay;
        results.Append(row + 1, start, start + duration, duration);
        results.Repaint();
        scheduled.push_back(row + 1);
    }
    return scheduled;
}

int BuildTimetable(const TChannelSource &channels, TResultSink &results)
{
    int checked = 0;
    for (int row = 0; row < channels.ChannelCount(); ++row)
        if (channels.Checked(row))
            ++checked;
    // Returning before Clear leaves the earlier results in place; NothingAfterZero comes after it.
    if (checked == 0)
        return NoActiveChannel;

    results.Clear();
    std::vector<int> queue = ScheduleSuccessors(channels, results, 0, 0);
    if (queue.empty())
        return NothingAfterZero;

    // The queue grows while it is walked; its end is tested before every step.
    for (std::size_t i = 0; i < queue.size(); ++i) {
        // A channel names one predecessor, so it is queued once at most and the walk ends, even if
        // unreached channels form a loop.
        const int channel = queue[i];
        const std::int64_t finish = results.FinishOfCaption(QString::number(channel)).value_or(0);
        const std::vector<int> next = ScheduleSuccessors(channels, results, channel, finish);
        queue.insert(queue.end(), next.begin(), next.end());
    }
    return Built;
}

} // namespace timetable
