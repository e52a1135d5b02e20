/*
 * Drives BuildTimetable with small in-memory channel tables and compares the rows it returns, and
 * those it reports while searching, with rows worked out by hand. A table goes in as a channel
 * source, build runs the search and turns both sets of rows into one comparable form, and the
 * tests check them with the result code. The expected numbers follow one rule: a channel starts at
 * its predecessor's finish plus its own delay and finishes its duration later, with 0 as
 * predecessor meaning second 0. Rows come predecessor first, level by level, not sorted by time.
 */
#include "timetable/core/TimetableBuilder.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

// The field order matters, since the tables below are filled by position: {4, 0, 2, true} runs 4
// seconds, follows 0, waits 2 and is active. startAfter holds a channel number counted from 1,
// while rows are indexed from 0, so channel n sits in rows[n - 1].
struct Channel {
    std::int32_t duration;
    std::int32_t startAfter;
    std::int32_t delay;
    bool active;
};

class Table : public TChannelSource {
public:
    explicit Table(std::vector<Channel> rows) : m_rows(std::move(rows)) { }
    int ChannelCount() const override { return static_cast<int>(m_rows.size()); }
    // Checked and ActiveFlag answer from the same field, so no table here can make the two
    // disagree. The row is not range-checked: it must lie in 0..ChannelCount() - 1.
    bool Checked(int row) const override { return m_rows[static_cast<std::size_t>(row)].active; }
    bool ActiveFlag(int row) const override { return m_rows[static_cast<std::size_t>(row)].active; }
    std::int32_t Duration(int row) const override { return m_rows[static_cast<std::size_t>(row)].duration; }
    std::int32_t StartAfter(int row) const override { return m_rows[static_cast<std::size_t>(row)].startAfter; }
    std::int32_t Delay(int row) const override { return m_rows[static_cast<std::size_t>(row)].delay; }

private:
    std::vector<Channel> m_rows;
};

struct ResultRow {
    QString caption;
    // 64 bits wide, because sums of 32-bit inputs are expected to come out exact.
    std::int64_t start, finish, duration;
    friend bool operator==(const ResultRow &, const ResultRow &) = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ResultRow; a failed comparison then prints readable rows instead of raw bytes.
void PrintTo(const ResultRow &r, std::ostream *os)
{
    *os << r.caption.toStdString() << " (" << r.start << ", " << r.finish << ", " << r.duration << ")";
}

ResultRow shown(const TResultRow &row)
{
    return {QString::number(row.Channel), row.Start, row.Finish, row.Duration};
}

// What a build made, as the result list shows it, and the rows heard one by
// one while the search went on.
struct Results {
    // The cases expect 1 for a built timetable, -1 when active channels exist but none of them
    // follows 0, and -2 when no channel is active or the table is empty.
    int result = 0;
    std::vector<ResultRow> rows;
    std::vector<ResultRow> heard;
};

Results build(const Table &table)
{
    Results results;
    const timetable::TBuilt built
        = timetable::BuildTimetable(table, [&](const TResultRow &row) { results.heard.push_back(shown(row)); });
    results.result = built.Result;
    for (const TResultRow &row : built.Rows)
        results.rows.push_back(shown(row));
    return results;
}

ResultRow R(int channel, std::int64_t start, std::int64_t finish, std::int64_t duration)
{
    return {QString::number(channel), start, finish, duration};
}

// The default startAfter of 0 would make the channel a head if it were active, so a search that
// ignored the flag would show an extra row.
Channel off(std::int32_t duration = 1, std::int32_t startAfter = 0)
{
    return {duration, startAfter, 0, false};
}

struct BuildCase {
    std::string name;
    std::vector<Channel> channels;
    int result;
    std::vector<ResultRow> rows;
};

void PrintTo(const BuildCase &c, std::ostream *os)
{
    *os << c.name;
}

class BuilderCases : public ::testing::TestWithParam<BuildCase> { };

TEST_P(BuilderCases, RowsInBreadthFirstOrder)
{
    const BuildCase &c = GetParam();
    const Table table(c.channels);
    const Results results = build(table);
    EXPECT_EQ(results.result, c.result);
    EXPECT_EQ(results.rows, c.rows);
    // Each row is heard the moment it is found, so the list can show it at once.
    EXPECT_EQ(results.heard, c.rows);
}

// Channels 1 and 3 head the two branches. Channel 1 runs 2..6, so channel 2 starts at 6 and
// channel 4 at 6 + 5 = 11; channel 3 ends at 10, so channel 5 starts at 10 + 1 = 11.
const std::vector<Channel> branching
    = {{4, 0, 2, true}, {3, 1, 0, true}, {10, 0, 0, true}, {1, 1, 5, true}, {2, 3, 1, true}};

std::vector<Channel> branchingWithout1()
{
    // auto drops the const, so this is a copy and the shared table keeps channel 1 active. With 1
    // off, its successors 2 and 4 are expected to vanish too.
    auto rows = branching;
    rows[0].active = false;
    return rows;
}

std::vector<Channel> sharedDigits()
{
    std::vector<Channel> rows(12, off());
    rows[9] = {5, 0, 0, true}; // channel 10 after 0
    rows[0] = {2, 10, 0, true}; // channel 1 after 10
    rows[11] = {1, 1, 0, true}; // channel 12 after 1
    return rows;
}

std::vector<Channel> beyondProject()
{
    std::vector<Channel> rows(10, Channel {1, 0, 0, true});
    // Channel 5 follows channel 104, which a table of ten rows does not have, so it is left out
    // and the other nine still get rows.
    rows[4].startAfter = 104;
    return rows;
}

// Channels that cannot be reached from 0, such as a ring or one that follows itself, are dropped
// without failing the build as long as another active channel follows 0.
INSTANTIATE_TEST_SUITE_P(Timetables, BuilderCases,
    ::testing::Values(BuildCase {"Chain", {{5, 0, 0, true}, {3, 1, 1, true}, {2, 2, 0, true}}, 1,
                          {R(1, 0, 5, 5), R(2, 6, 9, 3), R(3, 9, 11, 2)}},
        BuildCase {"Branching", branching, 1,
            {R(1, 2, 6, 4), R(3, 0, 10, 10), R(2, 6, 9, 3), R(4, 11, 12, 1), R(5, 11, 13, 2)}},
        BuildCase {"InactiveHead", branchingWithout1(), 1, {R(3, 0, 10, 10), R(5, 11, 13, 2)}},
        BuildCase {"Ring", {{1, 2, 0, true}, {1, 1, 0, true}, {4, 0, 0, true}}, 1, {R(3, 0, 4, 4)}},
        BuildCase {"SelfStart", {{1, 1, 0, true}, {2, 0, 0, true}}, 1, {R(2, 0, 2, 2)}},
        BuildCase {"BeyondProject", beyondProject(), 1,
            {R(1, 0, 1, 1), R(2, 0, 1, 1), R(3, 0, 1, 1), R(4, 0, 1, 1), R(6, 0, 1, 1), R(7, 0, 1, 1), R(8, 0, 1, 1),
                R(9, 0, 1, 1), R(10, 0, 1, 1)}},
        BuildCase {"SharedLeadingDigits", sharedDigits(), 1, {R(10, 0, 5, 5), R(1, 5, 7, 2), R(12, 7, 8, 1)}},
        BuildCase {"NoActiveChannel", {off(), off()}, -2, {}}, BuildCase {"EmptyTable", {}, -2, {}},
        BuildCase {"NoneAfterZero", {{1, 2, 0, true}, {1, 1, 0, true}, off(3, 0)}, -1, {}},
        BuildCase {"DelayZeroStartsAtZero", {{7, 0, 0, true}}, 1, {R(1, 0, 7, 7)}},
        BuildCase {"DelayZeroSuccessorStartsInTheFinishSecond", {{3, 0, 0, true}, {2, 1, 0, true}}, 1,
            {R(1, 0, 3, 3), R(2, 3, 5, 2)}},
        BuildCase {"HandEditedValuesAddUpIn64Bits",
            {{2147483647, 0, 2147483647, true}, {2147483647, 1, 2147483647, true}}, 1,
            {R(1, 2147483647, 4294967294, 2147483647), R(2, 6442450941, 8589934588, 2147483647)}},
        BuildCase {"NegativeHandEditedValues", {{-5, 0, -3, true}}, 1, {R(1, -3, -8, -5)}}),
    [](const auto &info) { return info.param.name; });

TEST(TimetableBuilder, BuildingTwiceGivesTheSameRows)
{
    const Table table(branching);
    const Results first = build(table);
    const Results second = build(table);
    ASSERT_EQ(first.result, 1);
    ASSERT_EQ(second.result, 1);
    EXPECT_EQ(first.rows, second.rows);
}

TEST(TimetableBuilder, LongestChainStaysExact)
{
    std::vector<Channel> rows;
    for (int i = 0; i < 104; ++i)
        rows.push_back({6000, i, 6000, true});
    const Table table(rows);
    const Results results = build(table);
    ASSERT_EQ(results.result, 1);
    ASSERT_EQ(results.rows.size(), 104u);
    // 104 links of 6000 delay plus 6000 duration: 104 * 12000 = 1248000.
    EXPECT_EQ(results.rows.back().finish, 1248000);
}

// The whole 32-bit range, 104 links deep, at both ends: exact in 64 bits.
TEST(TimetableBuilder, LongestChainAtTheEndsOfThe32BitRange)
{
    for (const std::int32_t value :
        {std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::min()}) {
        std::vector<Channel> rows;
        for (int i = 0; i < 104; ++i)
            rows.push_back({value, i, value, true});
        const Table table(rows);
        const Results results = build(table);
        ASSERT_EQ(results.result, 1);
        ASSERT_EQ(results.rows.size(), 104u);
        // Widened before multiplying, as 2 * value in 32 bits would overflow. Channel n starts at
        // (2n - 1) * v and finishes at 2n * v, hence 207 and 208 for the last one.
        const std::int64_t v = value;
        EXPECT_EQ(results.rows.front(), R(1, v, 2 * v, v));
        EXPECT_EQ(results.rows.back(), R(104, 207 * v, 208 * v, v));
    }
}

// Every visited channel's successors count from its own row's finish, not
// from a row whose number shares its digits (10, 1, 12), in the order of the
// visiting queue.
TEST(TimetableBuilder, VisitsReadTheFinishFromTheChannelsOwnRow)
{
    const Table table(sharedDigits());
    const Results results = build(table);
    ASSERT_EQ(results.result, 1);
    EXPECT_EQ(results.heard, (std::vector<ResultRow> {R(10, 0, 5, 5), R(1, 5, 7, 2), R(12, 7, 8, 1)}));
}

// A star: all 104 channels after channel 0 count from second 0, in table order.
TEST(TimetableBuilder, StarOfAllChannelsAfterZero)
{
    std::vector<Channel> rows;
    for (int i = 0; i < 104; ++i)
        rows.push_back({i + 1, 0, i % 5, true});
    // Delays cycle through 0..4, so order by start time would differ from table order. For i = 7,
    // channel 8 starts at 2 and finishes at 2 + 8 = 10.
    const Table table(rows);
    const Results results = build(table);
    ASSERT_EQ(results.result, 1);
    ASSERT_EQ(results.rows.size(), 104u);
    for (int i = 0; i < 104; ++i)
        EXPECT_EQ(results.rows[static_cast<std::size_t>(i)], R(i + 1, i % 5, i % 5 + i + 1, i + 1)) << i;
}

} // namespace
