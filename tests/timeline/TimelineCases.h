#pragma once
// The timetables the timeline's tests draw, each given as its channel table
// and built by the program's own builder, so the rows stand in its order.
#include "timetable/core/TimelineModel.h"
#include "timetable/core/TimetableBuilder.h"

#include <string>
#include <vector>

namespace timelinecases {

struct Channel {
    int duration;
    int startAfter;
    int delay;
    int active = 1;
};

struct Case {
    std::string name;
    std::vector<Channel> channels;
};

// Channel 1: 0..5, channel 2 after it: 5..8.
inline Case TwoRows()
{
    return {"two_rows", {{5, 0, 0}, {3, 1, 0}}};
}

// 104 channels, each after the one before, at the longest duration and
// delay: the last finishes at 1,248,000 s.
inline Case LongestChain()
{
    Case c {"longest_chain", {}};
    for (int n = 1; n <= 104; ++n)
        c.channels.push_back({6000, n - 1, 6000});
    return c;
}

// Channel 1 lasts no time at 0, channel 2 no time three seconds after it,
// channel 3 beside them 0..4; channel 4 is switched off.
inline Case ZeroDurations()
{
    return {"zero_durations", {{0, 0, 0}, {0, 1, 3}, {4, 0, 0}, {2, 3, 0, 0}}};
}

// Siblings after channels 1 and 3: rows 1 (2..6), 3 (0..10), 2 (6..9),
// 4 (11..12), 5 (11..13).
inline Case TreeWithSiblings()
{
    return {"tree_with_siblings", {{4, 0, 2}, {3, 1, 0}, {10, 0, 0}, {1, 1, 5}, {2, 3, 1}}};
}

inline std::vector<Case> AllCases()
{
    return {TwoRows(), LongestChain(), ZeroDurations(), TreeWithSiblings()};
}

// The timetable the window is given for a channel table after a Build.
inline timeline::Timetable Build(const std::vector<Channel> &channels)
{
    class Table : public TChannelSource {
    public:
        explicit Table(const std::vector<Channel> &rows) : m_rows(rows) { }
        int ChannelCount() const override { return static_cast<int>(m_rows.size()); }
        bool Checked(int row) const override { return at(row).active != 0; }
        bool ActiveFlag(int row) const override { return at(row).active != 0; }
        std::int32_t Duration(int row) const override { return at(row).duration; }
        std::int32_t StartAfter(int row) const override { return at(row).startAfter; }
        std::int32_t Delay(int row) const override { return at(row).delay; }

    private:
        const Channel &at(int row) const { return m_rows[static_cast<std::size_t>(row)]; }
        const std::vector<Channel> &m_rows;
    };
    const Table table(channels);
    const timetable::TBuilt results = timetable::BuildTimetable(table);
    std::vector<TChannelRecord> records;
    for (const Channel &c : channels)
        records.push_back({static_cast<int>(records.size()) + 1, c.duration, c.startAfter, c.delay, c.active != 0});
    return timeline::TimetableOf(results.Rows, records);
}

} // namespace timelinecases
