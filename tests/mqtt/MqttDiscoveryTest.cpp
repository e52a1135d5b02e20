// Home Assistant's discovery configs: one entity per channel of the
// project and none past it, the run's sensors, the buttons only where
// commands are heard, every entity of one device and available by the
// controller's availability.
#include "mqtt/core/MqttDiscovery.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <map>

using namespace Qt::StringLiterals;

namespace {

const mqtt::TTopics Topics(u"lpt-channels/hall"_s);
// The first value is the node id that appears in the discovery topics and unique ids below; the
// state and command topics come from the base topic above instead.
const mqtt::TDiscoveryDevice Device {u"lpt-channels-hall"_s, u"Каналы hall"_s, u"1.0"_s};

// Indexes the messages by topic and checks on the way that each is retained, so that a Home
// Assistant started later still receives it, and that no topic comes twice. An empty payload,
// which removes an entity in MQTT discovery, parses to an empty object; isEmpty() in the tests
// therefore stands for removed.
std::map<QString, QJsonObject> configs(int count, const std::vector<QString> &names, bool control)
{
    std::map<QString, QJsonObject> byTopic;
    for (const mqtt::TMqttMessage &m : mqtt::DiscoveryConfigs(Topics, Device, count, names, control)) {
        EXPECT_TRUE(m.Retained);
        EXPECT_TRUE(byTopic.emplace(m.Topic, QJsonDocument::fromJson(m.Payload).object()).second) << "told once";
    }
    return byTopic;
}

TEST(MqttDiscovery, ASwitchPerChannelNamedByTheProject)
{
    // Two channels but one name, so channel 2 has to fall back to its default.
    const auto all = configs(2, {u"Занавес"_s}, true);
    // at() throws when the topic is missing, so a config that was not sent at all fails the test
    // and is not mistaken for a removed one.
    const QJsonObject first = all.at(u"homeassistant/switch/lpt-channels-hall/channel_1/config"_s);
    EXPECT_EQ(first.value(u"name"_s).toString(), u"Занавес"_s);
    EXPECT_EQ(first.value(u"state_topic"_s).toString(), u"lpt-channels/hall/channel/1/state"_s);
    EXPECT_EQ(first.value(u"command_topic"_s).toString(), u"lpt-channels/hall/channel/1/set"_s);
    EXPECT_EQ(first.value(u"payload_on"_s).toString(), u"ON"_s);
    EXPECT_EQ(first.value(u"payload_off"_s).toString(), u"OFF"_s);
    EXPECT_EQ(first.value(u"unique_id"_s).toString(), u"lpt-channels-hall_channel_1"_s);
    const QJsonObject second = all.at(u"homeassistant/switch/lpt-channels-hall/channel_2/config"_s);
    EXPECT_EQ(second.value(u"name"_s).toString(), u"Канал 2"_s) << "no name in the project";
    // Past the project's channels, and the other kind: removed.
    EXPECT_TRUE(all.at(u"homeassistant/switch/lpt-channels-hall/channel_3/config"_s).isEmpty());
    // The removals reach up to channel 104, the most a project can hold. Configs are retained, so
    // those of a larger earlier project would otherwise stay with the broker.
    EXPECT_TRUE(all.at(u"homeassistant/switch/lpt-channels-hall/channel_104/config"_s).isEmpty());
    EXPECT_TRUE(all.at(u"homeassistant/binary_sensor/lpt-channels-hall/channel_1/config"_s).isEmpty());
}

TEST(MqttDiscovery, EveryEntityIsOfTheDeviceAndItsAvailability)
{
    int entities = 0;
    for (const auto &[topic, config] : configs(3, {}, true)) {
        // Removals carry no fields to check and must not count as entities.
        if (config.isEmpty())
            continue;
        ++entities;
        EXPECT_EQ(config.value(u"availability_topic"_s).toString(), u"lpt-channels/hall/availability"_s);
        EXPECT_EQ(config.value(u"payload_available"_s).toString(), u"online"_s);
        EXPECT_EQ(config.value(u"payload_not_available"_s).toString(), u"offline"_s);
        EXPECT_EQ(config.value(u"device"_s).toObject().value(u"identifiers"_s).toArray().first().toString(),
            u"lpt-channels-hall"_s)
            << topic.toStdString();
        EXPECT_TRUE(config.value(u"unique_id"_s).toString().startsWith(u"lpt-channels-hall_"_s));
    }
    EXPECT_EQ(entities, 3 + 2 + 3) << "channels, sensors, buttons";
}

TEST(MqttDiscovery, TheRunsSensorsAndButtons)
{
    const auto all = configs(1, {}, true);
    const QJsonObject state = all.at(u"homeassistant/sensor/lpt-channels-hall/state/config"_s);
    EXPECT_EQ(state.value(u"state_topic"_s).toString(), u"lpt-channels/hall/state"_s);
    // The template picks one field out of the JSON published for the run.
    EXPECT_EQ(state.value(u"value_template"_s).toString(), u"{{ value_json.state }}"_s);
    const QJsonObject second = all.at(u"homeassistant/sensor/lpt-channels-hall/second/config"_s);
    EXPECT_EQ(second.value(u"value_template"_s).toString(), u"{{ value_json.second }}"_s);
    // Maps the object id in the topic to the payload the button sends. The spelling differs for
    // one of them: all_off in the topic, all-off in the command.
    const std::map<QString, QString> presses {
        {u"start"_s, uR"({"command":"start"})"_s},
        {u"stop"_s, uR"({"command":"stop"})"_s},
        {u"all_off"_s, uR"({"command":"all-off"})"_s},
    };
    for (const auto &[object, press] : presses) {
        const QJsonObject button = all.at(u"homeassistant/button/lpt-channels-hall/"_s + object + u"/config"_s);
        EXPECT_EQ(button.value(u"command_topic"_s).toString(), u"lpt-channels/hall/command"_s);
        EXPECT_EQ(button.value(u"payload_press"_s).toString(), press);
    }
}

TEST(MqttDiscovery, WithoutControlNothingOffersACommand)
{
    const auto all = configs(2, {}, false);
    EXPECT_TRUE(all.at(u"homeassistant/switch/lpt-channels-hall/channel_1/config"_s).isEmpty());
    // Without control a channel becomes a binary sensor on the same state topic, and its switch is
    // sent empty, so one retained from a time with control disappears.
    const QJsonObject sensor = all.at(u"homeassistant/binary_sensor/lpt-channels-hall/channel_1/config"_s);
    EXPECT_EQ(sensor.value(u"state_topic"_s).toString(), u"lpt-channels/hall/channel/1/state"_s);
    for (const auto &[topic, config] : all)
        EXPECT_FALSE(config.contains(u"command_topic"_s)) << topic.toStdString();
    EXPECT_TRUE(all.at(u"homeassistant/button/lpt-channels-hall/start/config"_s).isEmpty());
}

TEST(MqttDiscovery, NodeIdsAndTheBirth)
{
    // The id forms a single topic level, so a slash in it would split the topic; the space, the
    // dot and the slash each become an underscore.
    EXPECT_EQ(mqtt::DiscoveryNodeId(u"lpt channels.hall/1"_s), u"lpt_channels_hall_1"_s);
    // Topic and payload must both match: the going-offline message on the same topic is no birth,
    // and neither is "online" on another topic.
    EXPECT_TRUE(mqtt::IsHomeAssistantBirth(u"homeassistant/status"_s, "online"));
    EXPECT_FALSE(mqtt::IsHomeAssistantBirth(u"homeassistant/status"_s, "offline"));
    EXPECT_FALSE(mqtt::IsHomeAssistantBirth(u"lpt-channels/hall/status"_s, "online"));
}

} // namespace
