// The lines of a run in each form: text, jsonl, and either of them quiet;
// a second, the end with its reason and the stand-in for dropped lines.
#include "cli/RunLines.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <string>

using namespace Qt::StringLiterals;
using cli::TRunLineFormat;
using cli::TRunLineOptions;

namespace {

// Compares the lines printed for a run with whole expected strings. The four option sets pair a
// format with the quiet flag, and the case tables combine them with the steps, lit lamps or end
// reasons that cli::SecondLine, cli::EndLine and cli::DroppedLine turn into text. JSON lines are
// also parsed, so a malformed expected string cannot pass merely by matching.
const TRunLineOptions Text {TRunLineFormat::Text, false};
const TRunLineOptions QuietText {TRunLineFormat::Text, true};
const TRunLineOptions Jsonl {TRunLineFormat::Jsonl, false};
const TRunLineOptions QuietJsonl {TRunLineFormat::Jsonl, true};

TRunStep step(std::vector<int> on, std::vector<int> off, bool newPass = false)
{
    TRunStep s;
    s.SwitchedOn = std::move(on);
    s.SwitchedOff = std::move(off);
    s.PassRestarted = newPass;
    return s;
}

// The channel number itself is the index, with no shift by one, and it is not range-checked: a row
// may name only channels the array holds. The highest here is 104.
TChannelStates lampsOn(const std::vector<int> &on)
{
    TChannelStates lamps {};
    for (const int channel : on)
        lamps[static_cast<std::size_t>(channel)] = csOn;
    return lamps;
}

struct SecondCase {
    std::string name;
    TRunLineOptions options;
    std::int64_t second;
    TRunStep step;
    // No value means that no line is printed for the second, which is not the same as an empty
    // line.
    std::optional<QString> line;
    // Left out of the text rows, since only the JSON form lists the lit lamps.
    std::vector<int> lit {}; // every lamp on after the second
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SecondCase.
void PrintTo(const SecondCase &c, std::ostream *os)
{
    *os << c.name;
}

class Second : public ::testing::TestWithParam<SecondCase> { };

TEST_P(Second, LineOfAPlayedSecond)
{
    const SecondCase &c = GetParam();
    // The step and the lit lamps are handed over separately and neither is worked out from the
    // other, so a row has to state both.
    const std::optional<QString> line = cli::SecondLine(c.options, c.second, c.step, lampsOn(c.lit));
    EXPECT_EQ(line, c.line);
    // Every JSON line is one object that a JSON reader takes.
    if (line && c.options.Format == TRunLineFormat::Jsonl) {
        // A syntax error gives a null document, for which isObject() is false.
        EXPECT_TRUE(QJsonDocument::fromJson(line->toUtf8()).isObject()) << line->toStdString();
    }
}

// Quiet drops a second by its lack of change, not by dark lamps: QuietJsonlNothing has lamp 5 lit
// and still expects no line. A new pass counts as a change even when nothing is switched, as
// second 9 shows. The names become test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Forms, Second,
    ::testing::Values(SecondCase {"TextNothing", Text, 3, step({}, {}), u"Секунда 3"_s},
        SecondCase {"TextOnOff", Text, 5, step({2, 4}, {1}), u"Секунда 5: вкл 2, 4; выкл 1"_s},
        SecondCase {"TextNewPass", Text, 8, step({}, {2}, true), u"Секунда 8: выкл 2; новый проход"_s},
        SecondCase {"QuietNothing", QuietText, 3, step({}, {}), std::nullopt},
        SecondCase {"QuietChange", QuietText, 5, step({2}, {1}), u"Секунда 5: вкл 2; выкл 1"_s},
        SecondCase {"QuietNewPassAlone", QuietText, 9, step({}, {}, true), u"Секунда 9: новый проход"_s},
        SecondCase {"JsonlNothing", Jsonl, 3, step({}, {}),
            u"{\"second\": 3, \"switched_on\": [], \"switched_off\": [], \"new_pass\": false, \"on\": [5]}"_s, {5}},
        SecondCase {"JsonlOnOffNewPass", Jsonl, 8, step({1, 3}, {2}, true),
            u"{\"second\": 8, \"switched_on\": [1, 3], \"switched_off\": [2], \"new_pass\": true, \"on\": [1, 3, 6]}"_s,
            {1, 3, 6}},
        SecondCase {"QuietJsonlNothing", QuietJsonl, 3, step({}, {}), std::nullopt, {5}},
        SecondCase {"QuietJsonlChange", QuietJsonl, 0, step({104}, {}),
            u"{\"second\": 0, \"switched_on\": [104], \"switched_off\": [], \"new_pass\": false, \"on\": [104]}"_s,
            {104}}),
    [](const auto &info) { return info.param.name; });

struct EndCase {
    std::string name;
    TRunLineOptions options;
    std::vector<int> switchedOff;
    TRunEndReason reason;
    // Not optional, unlike the line of a second: the end is printed in the quiet forms too.
    QString line;
    // Comes last with a default so that rows ending without a signal can omit it.
    int signalNumber = 0;
};

void PrintTo(const EndCase &c, std::ostream *os)
{
    *os << c.name;
}

class End : public ::testing::TestWithParam<EndCase> { };

TEST_P(End, LastLineWithItsReason)
{
    const EndCase &c = GetParam();
    const QString line = cli::EndLine(c.options, TRunEnd {c.reason, c.signalNumber, {}, c.switchedOff});
    EXPECT_EQ(line, c.line);
    if (c.options.Format == TRunLineFormat::Jsonl) {
        // A missing key or a failed parse reads as false here, so both fail the check.
        EXPECT_TRUE(QJsonDocument::fromJson(line.toUtf8()).object().value(u"end"_s).toBool()) << line.toStdString();
    }
}

// The text form names neither reason nor signal: SIGTERM with 4 and 7 gives only the channels
// switched off. JSON gives the signal by name, and keeps an empty list where text drops that part.
INSTANTIATE_TEST_SUITE_P(Forms, End,
    ::testing::Values(EndCase {"TextFinished", Text, {}, TRunEndReason::PassEnded, u"Стоп"_s},
        EndCase {"QuietTextSignal", QuietText, {4, 7}, TRunEndReason::Signal, u"Стоп: выкл 4, 7"_s, SIGTERM},
        EndCase {"JsonlFinished", Jsonl, {}, TRunEndReason::PassEnded,
            u"{\"end\": true, \"reason\": \"pass_ended\", \"switched_off\": []}"_s},
        EndCase {"JsonlSignal", QuietJsonl, {2}, TRunEndReason::Signal,
            u"{\"end\": true, \"reason\": \"signal\", \"signal\": \"SIGINT\", \"switched_off\": [2]}"_s, SIGINT},
        EndCase {"JsonlFailure", Jsonl, {1, 2}, TRunEndReason::Failed,
            u"{\"end\": true, \"reason\": \"failure\", \"switched_off\": [1, 2]}"_s}),
    [](const auto &info) { return info.param.name; });

TEST(Dropped, StandsForTheLinesLostInEachForm)
{
    EXPECT_EQ(cli::DroppedLine(Text, 12), u"Пропущено строк: 12"_s);
    // Quiet does not silence the count of lost lines.
    EXPECT_EQ(cli::DroppedLine(QuietText, 1), u"Пропущено строк: 1"_s);
    EXPECT_EQ(cli::DroppedLine(Jsonl, 12), u"{\"dropped\": 12}"_s);
}

} // namespace
