/*
 * Builds the retained discovery messages that make the controller's channels, sensors and buttons
 * appear in Home Assistant. DiscoveryConfigs gathers a list of entities, each with a JSON config
 * or an empty one, and turns every entry into a message at the end. The channel, sensor and button
 * builders start from the shared part made by entity() and add their own topics. Nothing is
 * remembered between calls, so each call also sends removals for whatever might be left from an
 * earlier project or Control setting.
 */
#include "mqtt/core/MqttDiscovery.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <array>

using namespace Qt::StringLiterals;

namespace mqtt {

namespace {

// One discovery message in the making: Component and Object go into its topic, Config into its
// payload.
struct TEntity {
    QString Component;
    QString Object;
    QJsonObject Config; // empty: removed
};

// For example homeassistant/switch/lpt-channels-pc/channel_1/config. A removal has to name exactly
// the topic the config was sent to, so both are made here.
QString configTopic(const TDiscoveryDevice &device, const QString &component, const QString &object)
{
    return DiscoveryPrefix + u'/' + component + u'/' + device.NodeId + u'/' + object + u"/config";
}

// What every entity of the device shares: the device, its availability, a unique id.
QJsonObject entity(const TTopics &topics, const TDiscoveryDevice &device, const QString &object, const QString &name)
{
    // Prefixed with the node id, so that channel_1 of two controllers with different node ids does
    // not clash. Home Assistant knows an entity by its unique_id, so changing this form would make
    // new entities of the old ones.
    const QString id = device.NodeId + u'_' + object;
    return {
        {u"name"_s, name},
        {u"unique_id"_s, id},
        {u"object_id"_s, id},
        {u"availability_topic"_s, topics.Availability()},
        {u"payload_available"_s, QString::fromLatin1(Online)},
        {u"payload_not_available"_s, QString::fromLatin1(Offline)},
        {u"device"_s,
            QJsonObject {
                {u"identifiers"_s, QJsonArray {device.NodeId}},
                {u"name"_s, device.Name},
                {u"manufacturer"_s, u"lpt-channels"_s},
                {u"model"_s, u"lpt-channels"_s},
                {u"sw_version"_s, device.Version},
            }},
    };
}

// Makes a switch's config with `control` and a binary_sensor's without it; the caller has to put
// it under the matching component.
QJsonObject channelEntity(
    const TTopics &topics, const TDiscoveryDevice &device, int channel, const QString &name, bool control)
{
    const QString object = u"channel_"_s + QString::number(channel);
    QJsonObject config = entity(topics, device, object, name.isEmpty() ? u"Канал %1"_s.arg(channel) : name);
    config.insert(u"state_topic"_s, topics.ChannelState(channel));
    config.insert(u"payload_on"_s, QString::fromLatin1(OnOff(true)));
    config.insert(u"payload_off"_s, QString::fromLatin1(OnOff(false)));
    // For a switch, payload_on and payload_off are what Home Assistant sends, and state_on and
    // state_off what it reads from the state topic; a binary_sensor reads payload_on and
    // payload_off.
    if (control) {
        config.insert(u"command_topic"_s, topics.ChannelSet(channel));
        config.insert(u"state_on"_s, QString::fromLatin1(OnOff(true)));
        config.insert(u"state_off"_s, QString::fromLatin1(OnOff(false)));
        // Home Assistant then shows the new position only when the state topic reports it, so a
        // refused command does not look carried out.
        config.insert(u"optimistic"_s, false);
    }
    return config;
}

// Both sensors read the one state topic, each picking its own member: "second" gives the template
// {{ value_json.second }}. `member` must be a name in the JSON that is published there.
QJsonObject sensor(const TTopics &topics, const TDiscoveryDevice &device, const QString &object, const QString &name,
    const QString &member)
{
    QJsonObject config = entity(topics, device, object, name);
    config.insert(u"state_topic"_s, topics.State());
    config.insert(u"value_template"_s, QString(u"{{ value_json."_s + member + u" }}"_s));
    return config;
}

QJsonObject button(const TTopics &topics, const TDiscoveryDevice &device, const QString &object, const QString &name,
    const QString &word)
{
    QJsonObject config = entity(topics, device, object, name);
    config.insert(u"command_topic"_s, topics.Command());
    // The press sends the same JSON a user could publish on the command topic, such as
    // {"command":"all-off"}.
    config.insert(u"payload_press"_s,
        QString::fromUtf8(QJsonDocument(QJsonObject {{u"command"_s, word}}).toJson(QJsonDocument::Compact)));
    return config;
}

} // namespace

QString DiscoveryNodeId(const QString &clientId)
{
    // "lpt-channels-my.host" becomes "lpt-channels-my_host". Different client ids may end up the
    // same: "a.b" and "a_b" both give "a_b".
    QString node = clientId;
    node.replace(QRegularExpression(u"[^A-Za-z0-9_-]"_s), u"_"_s);
    return node;
}

std::vector<TMqttMessage> DiscoveryConfigs(const TTopics &topics, const TDiscoveryDevice &device, int channelCount,
    const std::vector<QString> &names, bool control)
{
    const QString channelKind = control ? u"switch"_s : u"binary_sensor"_s;
    const QString otherKind = control ? u"binary_sensor"_s : u"switch"_s;
    std::vector<TEntity> entities;
    // Runs to the highest channel number, not to channelCount, to clear channels a larger project
    // had. With control and channelCount 2, channel 1 gets a switch config and an empty
    // binary_sensor, and channel 3 gets both empty.
    for (int channel = 1; channel <= MaxChannelNumber; ++channel) {
        const QString object = u"channel_"_s + QString::number(channel);
        const auto n = static_cast<std::size_t>(channel - 1);
        // `names` may be shorter than channelCount; a channel past its end gets the default name.
        if (channel <= channelCount)
            entities.push_back({channelKind, object,
                channelEntity(topics, device, channel, n < names.size() ? names[n] : QString(), control)});
        else
            entities.push_back({channelKind, object, {}});
        entities.push_back({otherKind, object, {}});
    }
    entities.push_back({u"sensor"_s, u"state"_s, sensor(topics, device, u"state"_s, u"Состояние"_s, u"state"_s)});
    entities.push_back({u"sensor"_s, u"second"_s, sensor(topics, device, u"second"_s, u"Секунда"_s, u"second"_s)});
    // Object, shown name and command word. The object is part of the topic and the id, the word is
    // what the command parser gets, hence all_off beside all-off.
    const std::array<std::array<QString, 3>, 3> buttons {{
        {u"start"_s, u"Старт"_s, u"start"_s},
        {u"stop"_s, u"Стоп"_s, u"stop"_s},
        {u"all_off"_s, u"Выключить всё"_s, u"all-off"_s},
    }};
    for (const auto &[object, name, word] : buttons)
        entities.push_back({u"button"_s, object, control ? button(topics, device, object, name, word) : QJsonObject()});

    std::vector<TMqttMessage> messages;
    messages.reserve(entities.size());
    // An empty retained payload makes the broker drop the retained message. The empty config is
    // tested for because toJson would write it as "{}", which is not an empty payload.
    for (const TEntity &e : entities)
        messages.push_back({configTopic(device, e.Component, e.Object),
            e.Config.isEmpty() ? QByteArray() : QJsonDocument(e.Config).toJson(QJsonDocument::Compact), true});
    return messages;
}

bool IsHomeAssistantBirth(const QString &topic, const QByteArray &payload)
{
    // The same topic also carries "offline" when Home Assistant goes away, so the payload has to
    // match too.
    return topic == DiscoveryStatus && payload == Online;
}

} // namespace mqtt
