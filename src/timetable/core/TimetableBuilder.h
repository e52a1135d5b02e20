#pragma once
// Turns the channel table into the timetable: breadth-first from channel 0,
// every active channel reached through a chain of active channels gets its
// start second, finish second and duration. The table's values are 32-bit
// (hand-edited files may use the whole range); sums are taken in 64 bits, so
// they add up exactly and cannot overflow: a chain has at most 104 links.
#include "channels/core/ResultRow.h"

#include <QString>

#include <cstdint>
#include <functional>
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

namespace timetable {
constexpr int NoActiveChannel = -2;
constexpr int NothingAfterZero = -1;
constexpr int Built = 1;

// What a build made: Built with its rows in breadth-first order, or one of
// the failures with no rows.
struct TBuilt {
    int Result = Built;
    std::vector<TResultRow> Rows;
};

// `rowFound`, when given, hears of each row the moment the search finds it,
// in the order of the rows (the window shows them one by one).
TBuilt BuildTimetable(const TChannelSource &channels, const std::function<void(const TResultRow &row)> &rowFound = {});
// The Build command's message for a failed build; empty for Built.
QString BuildFailureMessage(int result);
} // namespace timetable
