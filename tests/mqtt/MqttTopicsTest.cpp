// What the controller says and hears on the broker: the topics under its
// prefix, the channel states told once each (and removed when the project
// loses a channel), the commands read from their payloads, and the refusal.
#include "mqtt/core/MqttTopics.h"

#include <gtest/gtest.h>

#include <string>

using namespace Qt::StringLiterals;

namespace {

// Topics are built from one prefix, held in this constant, and checked in both directions: channel
// number to topic, and topic back to number. The channel state tests call Changes several times on
// one object, because each answer depends on what the earlier calls told, until Forget drops that
// memory. Payloads go through ParseCommand or ParseChannelSet, which give a command or none, and
// their result is what RefusalRecord turns into the JSON line of a refusal.
const mqtt::TTopics Topics(u"lpt-channels/hall"_s);

// Reduces messages to topic and payload, so that a test can compare a whole list at once, and
// checks on the way that each is retained. A broker keeps a retained message for later
// subscribers, and an empty retained payload removes the one it keeps.
std::vector<std::pair<QString, QByteArray>> told(const std::vector<mqtt::TMqttMessage> &messages)
{
    std::vector<std::pair<QString, QByteArray>> pairs;
    for (const mqtt::TMqttMessage &m : messages) {
        // EXPECT and not ASSERT: an ASSERT returns without a value, which does not compile in a
        // function that returns one.
        EXPECT_TRUE(m.Retained) << m.Topic.toStdString();
        pairs.emplace_back(m.Topic, m.Payload);
    }
    return pairs;
}

TEST(MqttTopics, AreUnderThePrefix)
{
    EXPECT_EQ(Topics.Availability(), u"lpt-channels/hall/availability"_s);
    EXPECT_EQ(Topics.State(), u"lpt-channels/hall/state"_s);
    EXPECT_EQ(Topics.Event(), u"lpt-channels/hall/event"_s);
    EXPECT_EQ(Topics.Command(), u"lpt-channels/hall/command"_s);
    EXPECT_EQ(Topics.ChannelState(7), u"lpt-channels/hall/channel/7/state"_s);
    EXPECT_EQ(Topics.ChannelSet(104), u"lpt-channels/hall/channel/104/set"_s);
    // The + stands for exactly one topic level, so one subscription hears the set topic of every
    // channel.
    EXPECT_EQ(Topics.ChannelSetFilter(), u"lpt-channels/hall/channel/+/set"_s);
}

TEST(MqttTopics, OnlyAChannelsOwnSetTopicNamesIt)
{
    EXPECT_EQ(Topics.ChannelOfSet(u"lpt-channels/hall/channel/1/set"_s), 1);
    EXPECT_EQ(Topics.ChannelOfSet(u"lpt-channels/hall/channel/104/set"_s), 104);
    // Zero means that the topic names no channel, since channels count from 1. Among the refused
    // ones, 105 is past the last number, 01 would be a second spelling of channel 1, and hall2
    // merely begins with the same letters as the prefix.
    for (const QString &topic : {u"lpt-channels/hall/channel/0/set"_s, u"lpt-channels/hall/channel/105/set"_s,
             u"lpt-channels/hall/channel/01/set"_s, u"lpt-channels/hall/channel/x/set"_s,
             u"lpt-channels/hall/channel//set"_s, u"lpt-channels/hall/channel/1/state"_s,
             u"lpt-channels/hall2/channel/1/set"_s, u"lpt-channels/hall/command"_s})
        EXPECT_EQ(Topics.ChannelOfSet(topic), 0) << topic.toStdString();
}

TEST(MqttChannelStatesTold, TheFirstTellingSaysEveryChannelAndRemovesTheRest)
{
    mqtt::TChannelStatesTold states;
    // The arguments are the channels that are on and the number of channels in the project: here
    // channel 2 of three.
    const auto first = told(states.Changes(Topics, {2}, 3));
    // One message for each possible number, in order, so entry n - 1 is channel n: three states,
    // then removals with an empty payload.
    ASSERT_EQ(first.size(), std::size_t {MaxChannelNumber});
    EXPECT_EQ(first[0], std::pair(u"lpt-channels/hall/channel/1/state"_s, QByteArray("OFF")));
    EXPECT_EQ(first[1], std::pair(u"lpt-channels/hall/channel/2/state"_s, QByteArray("ON")));
    EXPECT_EQ(first[2], std::pair(u"lpt-channels/hall/channel/3/state"_s, QByteArray("OFF")));
    // A channel of an earlier project, or of the last run of this program, is gone.
    EXPECT_EQ(first[3], std::pair(u"lpt-channels/hall/channel/4/state"_s, QByteArray()));
    EXPECT_EQ(first[103], std::pair(u"lpt-channels/hall/channel/104/state"_s, QByteArray()));
}

TEST(MqttChannelStatesTold, ThenOnlyTheChangedOnes)
{
    mqtt::TChannelStatesTold states;
    // The result is dropped; the call is made so that the object remembers what it told.
    states.Changes(Topics, {2}, 3);
    EXPECT_TRUE(states.Changes(Topics, {2}, 3).empty());
    // From {2} to {1, 3} all three channels flip, so all three are told again, in order of number.
    const auto second = told(states.Changes(Topics, {1, 3}, 3));
    const std::vector<std::pair<QString, QByteArray>> expected {
        {u"lpt-channels/hall/channel/1/state"_s, "ON"},
        {u"lpt-channels/hall/channel/2/state"_s, "OFF"},
        {u"lpt-channels/hall/channel/3/state"_s, "ON"},
    };
    EXPECT_EQ(second, expected);
    // Channels past the count are the project's no longer.
    const auto smaller = told(states.Changes(Topics, {1}, 1));
    // Channel 1 stays on and is not repeated. Channels 2 and 3 are removed whether they were off
    // or on, and those from 4 up were removed by the first call already.
    const std::vector<std::pair<QString, QByteArray>> removed {
        {u"lpt-channels/hall/channel/2/state"_s, {}},
        {u"lpt-channels/hall/channel/3/state"_s, {}},
    };
    EXPECT_EQ(smaller, removed);
}

TEST(MqttChannelStatesTold, ANewConnectionIsToldEverythingAgain)
{
    mqtt::TChannelStatesTold states;
    states.Changes(Topics, {2}, 3);
    // Without this the same state would give an empty answer, as in the test before. A new
    // connection needs the full list.
    states.Forget();
    EXPECT_EQ(states.Changes(Topics, {2}, 3).size(), std::size_t {MaxChannelNumber});
}

// One payload and what it should be read as. In rows with read false the kind and at are not
// looked at, and K::Stop merely fills the place.
struct CommandCase {
    std::string name;
    QByteArray payload;
    bool read;
    mqtt::TMqttCommandKind kind;
    std::optional<std::int64_t> at;
};

void PrintTo(const CommandCase &c, std::ostream *os)
{
    *os << c.name;
}

class MqttCommand : public testing::TestWithParam<CommandCase> { };

TEST_P(MqttCommand, IsReadFromItsPayload)
{
    const CommandCase &c = GetParam();
    const mqtt::TMqttHeard heard = mqtt::ParseCommand(c.payload);
    // An ASSERT, as the command is dereferenced below when the row expects one.
    ASSERT_EQ(heard.Command.has_value(), c.read) << heard.Error.toStdString();
    // The error text is empty exactly when a command was read, so a refusal has a reason to give.
    EXPECT_EQ(heard.Error.isEmpty(), c.read);
    if (c.read) {
        EXPECT_EQ(heard.Command->Kind, c.kind);
        // Both sides are optionals, so a start without a time must give an empty one and not zero.
        EXPECT_EQ(heard.Command->At, c.at);
    }
}

using K = mqtt::TMqttCommandKind;
// The time goes with start alone and must be a whole JSON number that is not negative: 5.5, the
// text "5" and -1 are refused, and so is a time given to stop. TooLong is well-formed JSON with a
// known command, padded past 2000 bytes.
INSTANTIATE_TEST_SUITE_P(Payloads, MqttCommand,
    testing::Values(CommandCase {"Start", R"({"command": "start"})", true, K::Start, {}},
        CommandCase {"StartAt", R"({"command": "start", "at": 1798761600})", true, K::Start, 1798761600},
        CommandCase {"Pause", R"({"command":"pause"})", true, K::Pause, {}},
        CommandCase {"Stop", R"({"command":"stop"})", true, K::Stop, {}},
        CommandCase {"AllOff", R"({"command":"all-off"})", true, K::AllOff, {}},
        CommandCase {"Unknown", R"({"command":"resume"})", false, K::Stop, {}},
        CommandCase {"NoCommand", R"({"at": 5})", false, K::Stop, {}},
        CommandCase {"NotJson", "start", false, K::Stop, {}}, CommandCase {"Array", R"(["start"])", false, K::Stop, {}},
        CommandCase {"AtOfStop", R"({"command":"stop","at":5})", false, K::Stop, {}},
        CommandCase {"AtFraction", R"({"command":"start","at":5.5})", false, K::Stop, {}},
        CommandCase {"AtText", R"({"command":"start","at":"5"})", false, K::Stop, {}},
        CommandCase {"AtNegative", R"({"command":"start","at":-1})", false, K::Stop, {}},
        CommandCase {
            "TooLong", QByteArray(R"({"command":"stop","x":")") + QByteArray(2000, 'x') + "\"}", false, K::Stop, {}}),
    [](const auto &info) { return info.param.name; });

TEST(MqttChannelSet, TakesOnAndOffAlone)
{
    const mqtt::TMqttHeard on = mqtt::ParseChannelSet(5, "ON");
    ASSERT_TRUE(on.Command);
    EXPECT_EQ(on.Command->Kind, K::On);
    EXPECT_EQ(on.Command->Channel, 5);
    const mqtt::TMqttHeard off = mqtt::ParseChannelSet(5, "OFF");
    ASSERT_TRUE(off.Command);
    EXPECT_EQ(off.Command->Kind, K::Off);
    // The match is exact: lower case, a digit, nothing at all and a trailing space are each
    // refused.
    for (const QByteArray &payload : {QByteArray("on"), QByteArray("1"), QByteArray(), QByteArray("ON ")}) {
        const mqtt::TMqttHeard heard = mqtt::ParseChannelSet(5, payload);
        EXPECT_FALSE(heard.Command) << payload.toStdString();
        // The channel is kept even when the payload is refused, so the refusal can still name it.
        EXPECT_EQ(heard.Channel, 5);
    }
}

TEST(MqttRefusal, NamesTheCommandAndSaysWhy)
{
    // The payload itself was read well here. The reason comes from the caller, as when the run
    // cannot carry the command out, and is copied into the record.
    EXPECT_EQ(mqtt::RefusalRecord(mqtt::ParseCommand(R"({"command":"pause"})"), u"Прогон не идёт."_s).Line(),
        uR"({"command": "pause", "error": "Прогон не идёт."})"_s);
    // A channel's refusal is named "set" with its number; whether ON or OFF was asked for is not
    // part of the record.
    EXPECT_EQ(mqtt::RefusalRecord(mqtt::ParseChannelSet(3, "ON"), u"Канал 3 неактивен."_s).Line(),
        uR"({"command": "set", "channel": 3, "error": "Канал 3 неактивен."})"_s);
}

} // namespace
