#pragma once
// The sender behind TMqttLink (mqtt/MqttLink.h): on a Qt thread of its own,
// it keeps what is waiting and hands it to libmosquitto, whose network
// thread it runs; the library's callbacks come on that thread and are
// handed back here as queued calls.
#include "mqtt/core/MqttOptions.h"
#include "mqtt/core/MqttTopics.h"

#include <QObject>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

struct mosquitto;
struct mosquitto_message;

namespace mqtt {

class TMqttSender : public QObject {
    Q_OBJECT
public:
    TMqttSender(
        TMqttOptions options, QStringList subscriptions, int mostInFlight, std::size_t mostEvents, int mostHeard);
    ~TMqttSender() override;
    TMqttSender(const TMqttSender &) = delete;
    TMqttSender &operator=(const TMqttSender &) = delete;

    // On the sender's thread.
    void Open();
    void Take(std::vector<TMqttMessage> messages);
    // False when the network thread did not end within `bound` (a DNS that
    // never answers): it still reaches this object, which must then be left
    // to the end of the program.
    bool Close(std::chrono::milliseconds bound);
    // From any thread.
    void Taken() { m_heard.fetch_sub(1); }

signals:
    void Connected();
    void Heard(const QString &topic, const QByteArray &payload);
    void Said(const QString &message);

private:
    static void OnConnect(mosquitto *, void *self, int result);
    static void OnDisconnect(mosquitto *, void *self, int result);
    static void OnPublish(mosquitto *, void *self, int mid);
    static void OnMessage(mosquitto *, void *self, const mosquitto_message *message);

    void NetworkLoop(); // the network thread
    void WaitPause(std::chrono::seconds &pause); // and makes the next one longer
    bool Stopping();
    void Say(const QString &message); // once each time it changes
    void Connection(bool up);
    void Flush(bool all = false);
    bool Publish(const TMqttMessage &message);
    QString Broker() const;

    const TMqttOptions m_options;
    const QStringList m_subscriptions;
    const int m_mostInFlight;
    const std::size_t m_mostEvents;
    const int m_mostHeard;
    mosquitto *m_mosquitto = nullptr;

    // The network thread's: how it is told to end, and that it has.
    std::thread m_network;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    bool m_networkDone = false;
    std::atomic<bool> m_reached {false}; // a connection was accepted since the last pause
    std::atomic<bool> m_refused {false}; // the broker refused the last connection
    std::atomic<int> m_heard {0};
    std::atomic<int> m_unwritten {0}; // handed to the library, not yet written (QoS 0) or acknowledged

    // The sender thread's.
    bool m_connected = false;
    int m_inFlight = 0;
    std::vector<TMqttMessage> m_retained; // one per topic, in the order first given
    std::deque<TMqttMessage> m_events;
    QString m_said;
};

} // namespace mqtt
