#pragma once
// The connection to the broker, off the session's thread: libmosquitto
// (Debian's libmosquitto1) on a network thread of its own, and a sender on a
// Qt thread of its own that the front end hands its messages to in queued
// calls, so that nothing the broker does (a slow link, a broker gone, a DNS
// that hangs) holds up the thread that plays the seconds.
//
// The sender keeps the messages the broker has not been handed yet: the
// newest of each retained topic (an older one of the same topic is dropped)
// and the newest events, a bounded number; no more than MostInFlight are in
// the library at once. A lost connection forgets what was waiting, since a
// new one is told everything afresh (Connected), and the network thread
// connects again with a growing pause, 1 s to 30 s.
//
// The last will is PREFIX/availability "offline", retained; the end says it
// too, within CloseBound.
#include "mqtt/core/MqttOptions.h"
#include "mqtt/core/MqttTopics.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <vector>

class QThread;

namespace mqtt {

class TMqttSender;

class TMqttLink : public QObject {
    Q_OBJECT
public:
    static constexpr int MostInFlight = 64;
    static constexpr std::size_t MostEvents = 256;
    // Commands heard and not yet taken by the front end; more are dropped.
    static constexpr int MostHeard = 64;
    static constexpr std::chrono::milliseconds CloseBound {1500};

    // `subscriptions`: the filters heard, at every connection.
    TMqttLink(TMqttOptions options, QStringList subscriptions, QObject *parent = nullptr);
    ~TMqttLink() override; // Close()

    // Begins connecting; returns at once.
    void Open();
    // Hands messages to the sender; returns at once, from the owner's thread.
    void Send(std::vector<TMqttMessage> messages);
    // What is still waiting, then "offline", then the disconnect: bounded by CloseBound.
    void Close();
    // A command heard was taken: one more may come.
    void Taken();

signals:
    // A connection was made: the broker is to be told everything again.
    void Connected();
    // A message on one of the subscriptions.
    void Heard(const QString &topic, const QByteArray &payload);
    // What the user should know: the broker refused, the connection was lost.
    void Said(const QString &message);

private:
    std::unique_ptr<QThread> m_thread;
    TMqttSender *m_sender = nullptr; // lives on m_thread; deleted by Close()
    bool m_closed = false;
};

} // namespace mqtt
