// Which of a burst of the same message are said: the first, then once its
// window is over (or at the end) how many more came; other messages amid
// the burst are said as they come. Time is given, never waited for.
#include "cli/RepeatLimiter.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using cli::TRepeatLimiter;

namespace {

const TRepeatLimiter::TClock::time_point Start {};

// A message at a time (its key is the line itself), a look at the counts
// due at a time (no message), or the end (every count there is).
struct Event {
    QString Message;
    std::chrono::milliseconds At {0};
    enum { Take, Due, End } Kind = Take;
};

Event due(std::chrono::milliseconds at)
{
    return {{}, at, Event::Due};
}

const Event End {{}, {}, Event::End};

struct LimiterCase {
    std::string Name;
    std::vector<Event> Events;
    QStringList Said;
};

void PrintTo(const LimiterCase &c, std::ostream *os)
{
    *os << c.Name;
}

QStringList said(TRepeatLimiter &limiter, const std::vector<Event> &events)
{
    QStringList lines;
    for (const Event &event : events) {
        const auto at = Start + event.At;
        std::vector<QString> now;
        switch (event.Kind) {
        case Event::Take:
            now = limiter.Take(event.Message, event.Message, at);
            break;
        case Event::Due:
            now = limiter.Due(at);
            break;
        case Event::End:
            now = limiter.Rest();
            break;
        }
        lines.append(QStringList(now.begin(), now.end()));
    }
    return lines;
}

class RepeatLimiter : public ::testing::TestWithParam<LimiterCase> { };

TEST_P(RepeatLimiter, SaysTheFirstThenTheCountOnce)
{
    TRepeatLimiter limiter;
    EXPECT_EQ(said(limiter, GetParam().Events), GetParam().Said);
}

const QString A = u"qt.httpserver: WebSocket received"_s;
const QString B = u"qt.network.ssl: no certificate"_s;

INSTANTIATE_TEST_SUITE_P(Bursts, RepeatLimiter,
    ::testing::Values(LimiterCase {"Once", {{A, 0ms}, End}, {A}},
        LimiterCase {
            "RepeatsAreCountedAndToldAtTheEnd", {{A, 0ms}, {A, 1ms}, {A, 2ms}, End}, {A, u"… ещё 2 раза: "_s + A}},
        LimiterCase {"TheCountIsToldWhenTheWindowIsOverAndTheNextIsNew",
            {{A, 0ms}, {A, 100ms}, {A, 9999ms}, {A, 10000ms}, {A, 10001ms}, End},
            {A, u"… ещё 2 раза: "_s + A, A, u"… ещё 1 раз: "_s + A}},
        LimiterCase {"TheCountFallsDueWithoutAnotherMessage",
            {{A, 0ms}, {A, 5000ms}, due(9999ms), due(10000ms), due(60000ms), End}, {A, u"… ещё 1 раз: "_s + A}},
        LimiterCase {"NoCountWithoutARepeat", {{A, 0ms}, due(10000ms), {A, 10000ms}, End}, {A, A}},
        LimiterCase {"OthersAmidABurstAreSaid", {{A, 0ms}, {B, 1ms}, {A, 2ms}, {B, 3ms}, {A, 4ms}, End},
            {A, B, u"… ещё 2 раза: "_s + A, u"… ещё 1 раз: "_s + B}},
        LimiterCase {"EachWindowIsItsOwn", {{A, 0ms}, {B, 6000ms}, {A, 7000ms}, {B, 8000ms}, due(10000ms), End},
            {A, B, u"… ещё 1 раз: "_s + A, u"… ещё 1 раз: "_s + B}}),
    [](const auto &info) { return info.param.Name; });

TEST(RepeatLimiter, TellsWhenTheNextCountFallsDue)
{
    TRepeatLimiter limiter;
    limiter.Take(A, A, Start);
    EXPECT_FALSE(limiter.CountBegun());
    limiter.Take(B, B, Start + 3s);
    EXPECT_EQ(limiter.NextDue(), std::nullopt);
    limiter.Take(B, B, Start + 4s);
    EXPECT_TRUE(limiter.CountBegun());
    EXPECT_EQ(limiter.NextDue(), Start + 13s);
    limiter.Take(B, B, Start + 5s);
    EXPECT_FALSE(limiter.CountBegun()) << "the count had begun already";
    // A's count begins later but falls due sooner.
    limiter.Take(A, A, Start + 6s);
    EXPECT_TRUE(limiter.CountBegun());
    EXPECT_EQ(limiter.NextDue(), Start + 10s);
}

// Messages that differ in what changes from one to the next (a time in
// QT_MESSAGE_PATTERN) repeat all the same: the key is what is compared.
TEST(RepeatLimiter, TheKeyTellsMessagesApart)
{
    TRepeatLimiter limiter;
    EXPECT_EQ(limiter.Take(A, u"12:00:00 "_s + A, Start), std::vector<QString> {u"12:00:00 "_s + A});
    EXPECT_TRUE(limiter.Take(A, u"12:00:01 "_s + A, Start + 1s).empty());
    EXPECT_EQ(limiter.Rest(), std::vector<QString> {u"… ещё 1 раз: 12:00:00 "_s + A});
}

// Many different messages at once (a client that varies its requests)
// cost no more memory than MostMessages: the oldest's count is told to
// make room, and a message no longer followed is said again.
TEST(RepeatLimiter, FollowsAtMostSoManyMessages)
{
    TRepeatLimiter limiter;
    limiter.Take(A, A, Start);
    limiter.Take(A, A, Start);
    for (std::size_t other = 1; other < TRepeatLimiter::MostMessages; ++other) {
        const QString message = u"другое "_s + QString::number(other);
        ASSERT_EQ(limiter.Take(message, message, Start), std::vector<QString> {message});
    }
    EXPECT_EQ(limiter.Take(B, B, Start), (std::vector<QString> {u"… ещё 1 раз: "_s + A, B}));
    EXPECT_EQ(limiter.Take(A, A, Start), std::vector<QString> {A});
}

TEST(RepeatedLine, TheWordTakesTheNumbersForm)
{
    const std::vector<std::pair<std::size_t, QString>> cases {{1, u"1 раз"_s}, {2, u"2 раза"_s}, {4, u"4 раза"_s},
        {5, u"5 раз"_s}, {11, u"11 раз"_s}, {12, u"12 раз"_s}, {14, u"14 раз"_s}, {21, u"21 раз"_s}, {22, u"22 раза"_s},
        {111, u"111 раз"_s}, {112, u"112 раз"_s}, {1003, u"1003 раза"_s}, {100330, u"100330 раз"_s}};
    for (const auto &[repeats, words] : cases)
        EXPECT_EQ(cli::RepeatedLine(u"м"_s, repeats), u"… ещё "_s + words + u": м"_s) << repeats;
}

} // namespace
