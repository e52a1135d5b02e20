// A run started at a second of the wall clock: the times --start-at takes,
// the second of lateness still kept and no more, and the wait, driven on the
// manual clock with a wall clock that follows it (or is stepped under it).
#include "run/core/StartAt.h"

#include "platform/MmTimer.h"

#include <QCoreApplication>
#include <QDateTime>

#include <gtest/gtest.h>

#include <string>

using namespace Qt::StringLiterals;

namespace {

constexpr std::int64_t Epoch = 1800000000000; // 2027-01-15 08:00:00 UTC
std::int64_t g_stepped = 0;

std::int64_t drivenWallClock()
{
    return Epoch + g_stepped + mmtimer::now().count();
}

struct ParseCase {
    std::string name;
    QString text;
    std::int64_t now;
    std::optional<std::int64_t> at;
};

void PrintTo(const ParseCase &c, std::ostream *os)
{
    *os << c.name;
}

class StartAtParse : public testing::TestWithParam<ParseCase> { };

TEST_P(StartAtParse, GivesTheMomentOrWhyNot)
{
    QString error;
    const std::optional<std::int64_t> at = run::ParseStartAt(GetParam().text, GetParam().now, error);
    EXPECT_EQ(at, GetParam().at);
    EXPECT_EQ(error.isEmpty(), at.has_value()) << error.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Times, StartAtParse,
    testing::Values(ParseCase {"Utc", u"2027-01-15T08:00:05Z"_s, Epoch, Epoch + 5000},
        ParseCase {"Offset", u"2027-01-15T11:00:05+03:00"_s, Epoch, Epoch + 5000},
        ParseCase {"Fraction", u"2027-01-15T08:00:05.250Z"_s, Epoch, Epoch + 5250},
        // "+SECONDS" meets the next whole second, whenever in a second it was given.
        ParseCase {"RelativeOnASecond", u"+10"_s, Epoch, Epoch + 10000},
        ParseCase {"RelativeWithinASecond", u"+10"_s, Epoch + 1, Epoch + 11000},
        ParseCase {"RelativeLateInASecond", u"+10"_s, Epoch + 999, Epoch + 11000},
        ParseCase {"RelativeZero", u"+0"_s, Epoch + 400, Epoch + 1000},
        ParseCase {"PastIsReadAndRefusedLater", u"2020-01-01T00:00:00Z"_s, Epoch, 1577836800000},
        ParseCase {"DateAlone", u"2027-01-15"_s, Epoch, std::nullopt},
        ParseCase {"TimeAlone", u"08:00:05"_s, Epoch, std::nullopt},
        ParseCase {"Words", u"soon"_s, Epoch, std::nullopt}, ParseCase {"Negative", u"-5"_s, Epoch, std::nullopt},
        ParseCase {"RelativeWithoutPlus", u"10"_s, Epoch, std::nullopt},
        ParseCase {"RelativePastAWeek", u"+604801"_s, Epoch, std::nullopt},
        ParseCase {"AbsolutePastAWeek", u"2027-01-23T08:00:00Z"_s, Epoch, std::nullopt}),
    [](const auto &info) { return info.param.name; });

TEST(StartAtLateness, ASecondLateIsKeptAndMoreIsRefused)
{
    EXPECT_TRUE(run::TooLateToStart(Epoch, Epoch - 5000).isEmpty());
    EXPECT_TRUE(run::TooLateToStart(Epoch, Epoch).isEmpty());
    EXPECT_TRUE(run::TooLateToStart(Epoch, Epoch + 1000).isEmpty());
    const QString late = run::TooLateToStart(Epoch, Epoch + 1001);
    EXPECT_TRUE(late.startsWith(u"Время старта "_s)) << late.toStdString();
    EXPECT_TRUE(late.endsWith(u"уже прошло (1.0 с назад): прогон не начат."_s)) << late.toStdString();
}

class StartWait : public testing::Test {
protected:
    void SetUp() override
    {
        mmtimer::useManualClock();
        g_stepped = 0;
        run::SetWallClock(&drivenWallClock);
    }
    void TearDown() override
    {
        run::SetWallClock(nullptr);
        mmtimer::useRealClock();
    }
    // Moves both clocks on, a millisecond at a time, handing each expiry over.
    void Advance(std::int64_t milliseconds)
    {
        for (std::int64_t n = 0; n < milliseconds; ++n) {
            mmtimer::advance(std::chrono::milliseconds(1));
            QCoreApplication::processEvents();
        }
    }
};

TEST_F(StartWait, IsDueAtTheMomentAndOnce)
{
    const std::int64_t at = drivenWallClock() + 2500;
    std::vector<std::int64_t> due;
    run::TStartWait wait(at, [&] { due.push_back(drivenWallClock()); });
    Advance(2499);
    EXPECT_TRUE(due.empty());
    Advance(1);
    EXPECT_EQ(due, std::vector<std::int64_t> {at});
    Advance(3000);
    EXPECT_EQ(due.size(), 1U);
}

TEST_F(StartWait, AMomentPastOrNowIsDueAtOnce)
{
    int due = 0;
    run::TStartWait wait(drivenWallClock() - 500, [&] { ++due; });
    EXPECT_EQ(due, 1);
}

TEST_F(StartWait, AWaitPastAMinuteReadsTheWallClockAgain)
{
    const std::int64_t at = drivenWallClock() + 3 * run::TStartWait::LongestArm;
    std::vector<std::int64_t> due;
    run::TStartWait wait(at, [&] { due.push_back(drivenWallClock()); });
    // The wall clock is stepped on by a minute and a half (chrony at boot):
    // the start stays on its second of the wall clock.
    g_stepped = run::TStartWait::LongestArm * 3 / 2;
    Advance(run::TStartWait::LongestArm * 3 / 2 - 1);
    EXPECT_TRUE(due.empty());
    Advance(1);
    EXPECT_EQ(due, std::vector<std::int64_t> {at});
}

TEST_F(StartWait, GoneBeforeTheMomentItIsNeverDue)
{
    int due = 0;
    {
        run::TStartWait wait(drivenWallClock() + 100, [&] { ++due; });
        Advance(50);
    }
    Advance(100);
    EXPECT_EQ(due, 0);
    EXPECT_EQ(mmtimer::liveEvents(), 0);
}

} // namespace
