#pragma once
// Home Assistant's discovery (Discovery=homeassistant): the controller is a
// device, and its parts are entities under
// homeassistant/COMPONENT/NODE/OBJECT/config, retained:
//   a switch per channel of the project (with Control=1; a binary_sensor
//   without it, since nothing would hear its commands), named by the
//   channel's name where the project has one; a sensor for the run's state
//   and one for its second; with Control=1 a button each for Start, Stop
//   and All off. Every entity is available while PREFIX/availability says
//   "online". A channel the project no longer has, and the entity of the
//   other Control, are removed: an empty retained config.
// The configs go out at each connection and again when Home Assistant says
// it is back (homeassistant/status "online"): it may have lost them.
#include "mqtt/core/MqttTopics.h"

#include <QString>

#include <vector>

namespace mqtt {

inline const QString DiscoveryPrefix = QStringLiteral("homeassistant");
inline const QString DiscoveryStatus = QStringLiteral("homeassistant/status");

struct TDiscoveryDevice {
    QString NodeId; // the client id, as a topic level Home Assistant takes
    QString Name; // shown for the device
    QString Version;
};

// The client id with every character Home Assistant's node ids do not take
// ([a-zA-Z0-9_-]) as '_'.
QString DiscoveryNodeId(const QString &clientId);

// Every config, `names[n - 1]` naming channel n (empty: "Канал n").
std::vector<TMqttMessage> DiscoveryConfigs(const TTopics &topics, const TDiscoveryDevice &device, int channelCount,
    const std::vector<QString> &names, bool control);

bool IsHomeAssistantBirth(const QString &topic, const QByteArray &payload);

} // namespace mqtt
