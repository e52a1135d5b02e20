#pragma once
// Turns the channel table into the timetable: breadth-first from channel 0,
// every active channel reached through a chain of active channels gets its
// start second, finish second and duration. The table's values are 32-bit
// (hand-edited files may use the whole range); sums are taken in 64 bits, so
// they add up exactly and cannot overflow: a chain has at most 104 links.
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// What the builder reads of the channel table (row i holds channel i + 1).
class TChannelSource {
public:
    virtual ~TChannelSource() = default;
    virtual int ChannelCount() const = 0;
    virtual bool Checked(int row) const = 0; // the row's check box
    virtual bool ActiveFlag(int row) const = 0; // the active flag kept beside the table
    virtual std::int32_t Duration(int row) const = 0;
    virtual std::int32_t StartAfter(int row) const = 0;
    virtual std::int32_t Delay(int row) const = 0;
};

// What the builder needs of the result list, which is the timetable's only store.
class TResultSink {
public:
    virtual ~TResultSink() = default;
    virtual void Clear() = 0;
    virtual void Append(int channel, std::int64_t start, std::int64_t finish, std::int64_t duration) = 0;
    // Sub-item 1 (the finish) of the row whose caption is exactly `caption`.
    virtual std::optional<std::int64_t> FinishOfCaption(const QString &caption) const = 0;
    virtual void Repaint() = 0;
};

namespace timetable {
constexpr int NoActiveChannel = -2;
constexpr int NothingAfterZero = -1;
constexpr int Built = 1;

int BuildTimetable(const TChannelSource &channels, TResultSink &results);
// The Build command's message for a failed build; empty for Built.
QString BuildFailureMessage(int result);
std::vector<int> ScheduleSuccessors(
    const TChannelSource &channels, TResultSink &results, std::int64_t predecessor, std::int64_t base);
} // namespace timetable
