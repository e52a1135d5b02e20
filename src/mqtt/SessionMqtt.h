#pragma once
// The run session on an MQTT broker: a front end like the page's, over the
// session alone (TSessionRemote, so that a command heard is given and
// refused exactly as the page's and the window's are), whose network is on
// threads of its own (TMqttLink). It follows the session's signals and tells
// the broker: the state retained after each second and change, each
// channel's state when it changes, and each second and change as the page's
// events, with their field names. Every connection is told everything
// afresh from the session's own state, never from what was told before.
//
// With Control=1 it hears PREFIX/command and PREFIX/channel/N/set and gives
// each as the page gives its commands (from afar: a Stop ends as
// "remote_stop"); a command refused, or one it cannot read, is answered on
// PREFIX/event with the reason. Without Control nothing is heard. A start
// "at" a second of the wall clock waits for it (run/core/StartAt.h) and is
// then given as any Start; Stop and All off call a waiting start off.
//
// With Discovery=homeassistant the discovery configs (mqtt/core/MqttDiscovery.h)
// go first at each connection, again with every state when Home Assistant
// says it is back, and again when the project's channels change.
#include "mqtt/MqttLink.h"
#include "mqtt/core/MqttOptions.h"
#include "mqtt/core/MqttTopics.h"
#include "remote/SessionRemote.h"
#include "run/core/StartAt.h"

#include <QObject>

#include <functional>
#include <memory>

class TSessionMqtt : public QObject {
public:
    // `say` takes what the user should know of the broker (one line, no password).
    TSessionMqtt(TRunSession &session, TRemoteFrontEnd frontEnd, mqtt::TMqttOptions options,
        std::function<void(const QString &)> say, QObject *parent = nullptr);
    ~TSessionMqtt() override; // "offline" said, within TMqttLink::CloseBound

    // The channels' names as the session holds them (entry n - 1: channel n), empty where none.
    std::vector<QString> Names() const { return m_session.Names().Names; }

private:
    void Hear(const QString &topic, const QByteArray &payload);
    void Give(const mqtt::TMqttHeard &heard);
    void Refuse(const mqtt::TMqttHeard &heard, const QString &error);
    void StartAt(const mqtt::TMqttHeard &heard, std::int64_t at);
    void TellEverything();
    std::vector<mqtt::TMqttMessage> Discovery();
    void Tell(const TRemoteChange &change);
    std::vector<mqtt::TMqttMessage> State();

    TRunSession &m_session;
    TSessionRemote m_remote;
    mqtt::TMqttOptions m_options;
    mqtt::TTopics m_topics;
    mqtt::TChannelStatesTold m_told;
    std::uint64_t m_seq = 0;
    int m_discoveredCount = -1; // the channel count the configs were made for
    std::vector<QString> m_discoveredNames; // and the names
    std::unique_ptr<run::TStartWait> m_startWait; // a start "at", waiting or given
    bool m_startWaiting = false;
    // Last: its thread ends before what it reports to.
    std::unique_ptr<mqtt::TMqttLink> m_link;
};
