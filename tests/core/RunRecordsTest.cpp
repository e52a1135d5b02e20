// The encoder of what the front ends print about a run: each record's
// members, their order and values, the word of every ending, and the line
// and the object made of one record saying the same.
#include "run/core/RunRecords.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <csignal>
#include <string>

using namespace Qt::StringLiterals;

namespace {

TRunStep step(std::vector<int> on, std::vector<int> off, bool newPass)
{
    TRunStep s;
    s.SwitchedOn = std::move(on);
    s.SwitchedOff = std::move(off);
    s.PassRestarted = newPass;
    return s;
}

TRunEnd ending(TRunEndReason reason, int signalNumber, const QString &message, std::vector<int> off)
{
    return TRunEnd {reason, signalNumber, message, std::move(off)};
}

struct RecordCase {
    std::string name;
    TJsonRecord record;
    QString line;
};

void PrintTo(const RecordCase &c, std::ostream *os)
{
    *os << c.name;
}

class Records : public ::testing::TestWithParam<RecordCase> { };

TEST_P(Records, LineInOrderAndObjectAlike)
{
    const RecordCase &c = GetParam();
    EXPECT_EQ(c.record.Line(), c.line);
    // The line a JSON reader takes is the object the web is sent.
    const QJsonDocument read = QJsonDocument::fromJson(c.record.Line().toUtf8());
    ASSERT_TRUE(read.isObject()) << c.record.Line().toStdString();
    EXPECT_EQ(read.object(), c.record.Object());
}

INSTANTIATE_TEST_SUITE_P(Rules, Records,
    ::testing::Values(
        RecordCase {"QuietSecond", run::SecondRecord(7, step({}, {}, false), {}),
            u"{\"second\": 7, \"switched_on\": [], \"switched_off\": [], \"new_pass\": false, \"on\": []}"_s},
        // The change in row order, the lamps on ascending, whatever the change.
        RecordCase {"SecondWithChangeAndLamps", run::SecondRecord(12, step({9, 2}, {4}, true), {2, 5, 9}),
            u"{\"second\": 12, \"switched_on\": [9, 2], \"switched_off\": [4], \"new_pass\": true, \"on\": [2, 5, 9]}"_s},
        RecordCase {"BigSecond", run::SecondRecord(4000000000LL, step({104}, {}, false), {104}),
            u"{\"second\": 4000000000, \"switched_on\": [104], \"switched_off\": [], \"new_pass\": false, \"on\": [104]}"_s},
        RecordCase {"Row", run::RowRecord({3, 10, 25, 15}),
            u"{\"channel\": 3, \"start\": 10, \"finish\": 25, \"duration\": 15}"_s},
        RecordCase {"PassEnded", run::EndRecord(ending(TRunEndReason::PassEnded, 0, {}, {})),
            u"{\"end\": true, \"reason\": \"pass_ended\", \"switched_off\": []}"_s},
        RecordCase {"Stop", run::EndRecord(ending(TRunEndReason::Stopped, 0, {}, {1, 4})),
            u"{\"end\": true, \"reason\": \"stop\", \"switched_off\": [1, 4]}"_s},
        RecordCase {"RemoteStop", run::EndRecord(ending(TRunEndReason::RemoteStopped, 0, {}, {2})),
            u"{\"end\": true, \"reason\": \"remote_stop\", \"switched_off\": [2]}"_s},
        RecordCase {"AllOff", run::EndRecord(ending(TRunEndReason::AllOff, 0, {}, {5})),
            u"{\"end\": true, \"reason\": \"all_off\", \"switched_off\": [5]}"_s},
        RecordCase {"Signal", run::EndRecord(ending(TRunEndReason::Signal, SIGTERM, {}, {})),
            u"{\"end\": true, \"reason\": \"signal\", \"signal\": \"SIGTERM\", \"switched_off\": []}"_s},
        RecordCase {"SignalWithoutAName", run::EndRecord(ending(TRunEndReason::Signal, SIGUSR1, {}, {})),
            u"{\"end\": true, \"reason\": \"signal\", \"signal\": \"%1\", \"switched_off\": []}"_s.arg(SIGUSR1)},
        // What the session said goes with the word, quotes and all.
        RecordCase {"OutputsFailed",
            run::EndRecord(ending(TRunEndReason::OutputsFailed, 0, u"Модуль «2» не отвечает: \"тайм-аут\""_s, {3})),
            u"{\"end\": true, \"reason\": \"outputs_failed\", \"message\": \"Модуль «2» не отвечает: "
            u"\\\"тайм-аут\\\"\", "
            u"\"switched_off\": [3]}"_s},
        RecordCase {"Failure", run::EndRecord(ending(TRunEndReason::Failed, 0, u"нет памяти"_s, {})),
            u"{\"end\": true, \"reason\": \"failure\", \"message\": \"нет памяти\", \"switched_off\": []}"_s},
        // A Stop whose outputs did not all confirm keeps its word and says so.
        RecordCase {"StopNotConfirmed",
            run::EndRecord(ending(TRunEndReason::Stopped, 0, u"Не все выходы подтвердили выключение."_s, {})),
            u"{\"end\": true, \"reason\": \"stop\", \"message\": \"Не все выходы подтвердили выключение.\", "
            u"\"switched_off\": []}"_s},
        // An ending told with the last second's change: its switching off wins, in its place.
        RecordCase {"SecondAndEnding",
            run::SecondRecord(8, step({}, {}, false), {})
                .Add(run::EndRecord(ending(TRunEndReason::Stopped, 0, {}, {2}))),
            u"{\"second\": 8, \"switched_on\": [], \"switched_off\": [2], \"new_pass\": false, \"on\": [], "
            u"\"end\": true, \"reason\": \"stop\"}"_s}),
    [](const auto &info) { return info.param.name; });

// Every ending has a word of its own.
TEST(EndReasonWords, EachReasonItsOwn)
{
    const std::vector<TRunEndReason> reasons {TRunEndReason::PassEnded, TRunEndReason::Stopped,
        TRunEndReason::RemoteStopped, TRunEndReason::AllOff, TRunEndReason::Signal, TRunEndReason::OutputsFailed,
        TRunEndReason::Failed};
    QStringList words;
    for (const TRunEndReason reason : reasons)
        words << run::EndReasonWord(reason);
    words.removeDuplicates();
    EXPECT_EQ(words.size(), static_cast<qsizetype>(reasons.size())) << words.join(u' ').toStdString();
}

TEST(ChannelsOn, OnlyLampsOnAscendingWithoutTheCounter)
{
    TChannelStates lamps {};
    lamps[0] = csOn; // the run's finished counter, whatever its value, is no channel
    lamps[1] = csOn;
    lamps[2] = csInactive;
    lamps[7] = csOn;
    lamps[104] = csOn;
    EXPECT_EQ(run::ChannelsOn(lamps), (std::vector<int> {1, 7, 104}));
}

} // namespace
