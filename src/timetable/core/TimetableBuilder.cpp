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

namespace {

// Appends a row for each active channel that starts after `predecessor`, in
// table order, and returns their channels.
std::vector<int> scheduleSuccessors(const TChannelSource &channels, TBuilt &built,
    const std::function<void(const TResultRow &row)> &rowFound, std::int64_t predecessor, std::int64_t base)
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
        built.Rows.push_back(TResultRow {row + 1, start, start + duration, duration});
        if (rowFound)
            rowFound(built.Rows.back());
        scheduled.push_back(row + 1);
    }
    return scheduled;
}

// The finish of the channel's own row. A channel is scheduled only once its
// predecessor was, so it has one row at most.
std::int64_t finishOf(const TBuilt &built, int channel)
{
    for (const TResultRow &row : built.Rows)
        if (row.Channel == channel)
            return row.Finish;
    return 0;
}

} // namespace

TBuilt BuildTimetable(const TChannelSource &channels, const std::function<void(const TResultRow &row)> &rowFound)
{
    TBuilt built;
    int checked = 0;
    for (int row = 0; row < channels.ChannelCount(); ++row)
        if (channels.Checked(row))
            ++checked;
    if (checked == 0) {
        built.Result = NoActiveChannel;
        return built;
    }

    std::vector<int> queue = scheduleSuccessors(channels, built, rowFound, 0, 0);
    if (queue.empty()) {
        built.Result = NothingAfterZero;
        return built;
    }

    // The queue grows while it is walked; its end is tested before every step.
    for (std::size_t i = 0; i < queue.size(); ++i) {
        const int channel = queue[i];
        const std::vector<int> next = scheduleSuccessors(channels, built, rowFound, channel, finishOf(built, channel));
        queue.insert(queue.end(), next.begin(), next.end());
    }
    return built;
}

} // namespace timetable
