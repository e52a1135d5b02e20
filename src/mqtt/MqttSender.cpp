/*
 * Keeps one libmosquitto client connected to the broker, publishes what it is handed and passes on
 * what it hears. Open, Take, Flush, Connection and Close run on the object's own thread, while
 * NetworkLoop connects and drives the library on another, and the library's callbacks post queued
 * calls back. So the waiting messages and m_inFlight belong to the object's thread, counters and
 * flags used by both are changed atomically, and m_stopping and m_networkDone are under m_mutex.
 * Open comes first; after Close the object may be deleted only if it returned true.
 */
#include "mqtt/MqttSender.h"

#include <QFile>
#include <QMetaObject>

#include <mosquitto.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

using namespace Qt::StringLiterals;

namespace mqtt {

namespace {

constexpr int KeepAliveSeconds = 30;
constexpr int LoopMilliseconds = 100;
// How long the network loop goes on writing after it is told to stop.
constexpr std::chrono::milliseconds DrainTime {1000};
constexpr std::chrono::milliseconds CloseStep {2};
constexpr std::chrono::seconds FirstPause {1};
constexpr std::chrono::seconds LongestPause {30};
constexpr int StateQos = 1; // retained states reach the broker once connected
constexpr int EventQos = 0; // a lost event is made good by the next second's

void initLibrary()
{
    // The library wants its init once, before its other calls, however many senders are opened.
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
}

// Cases 1 to 5 are the refusal codes of an MQTT 3.1.1 CONNACK; any other code gets the library's
// own text.
QString refusal(int result)
{
    switch (result) {
    case 1:
        return u"брокер не знает этой версии протокола"_s;
    case 2:
        return u"брокер не принял имя клиента (ClientId)"_s;
    case 3:
        return u"брокер недоступен"_s;
    case 4:
        return u"неверное имя пользователя или пароль"_s;
    case 5:
        return u"имя пользователя и пароль не приняты, или нет права подключаться"_s;
    default:
        return QString::fromUtf8(mosquitto_connack_string(result));
    }
}

} // namespace

TMqttSender::TMqttSender(
    TMqttOptions options, QStringList subscriptions, int mostInFlight, std::size_t mostEvents, int mostHeard)
    : m_options(std::move(options)),
      m_subscriptions(std::move(subscriptions)),
      m_mostInFlight(mostInFlight),
      m_mostEvents(mostEvents),
      m_mostHeard(mostHeard)
{ }

TMqttSender::~TMqttSender()
{
    // Not reached after a Close() that found the network thread still in the
    // library; before Open() or Close() there is none.
    if (m_network.joinable())
        m_network.detach();
    else if (m_mosquitto)
        mosquitto_destroy(m_mosquitto);
}

QString TMqttSender::Broker() const
{
    return m_options.Host + u':' + QString::number(m_options.Port);
}

void TMqttSender::Open()
{
    initLibrary();
    const QByteArray clientId = m_options.ClientId.toUtf8();
    // The true asks for a clean session: the broker keeps no subscriptions from one connection to
    // the next, so OnConnect makes them again. The this comes back to the callbacks as self.
    m_mosquitto = mosquitto_new(clientId.constData(), true, this);
    if (!m_mosquitto) {
        Say(u"MQTT: не удалось начать клиент: "_s + QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    // Tells the library that a thread of the program's own drives it, since messages are published
    // from another thread than the one in its loop.
    mosquitto_threaded_set(m_mosquitto, true);
    const QByteArray availability = TTopics(m_options.Prefix).Availability().toUtf8();
    // The will travels in the connect request, so it has to be set before the network thread
    // starts. The library copies the topic and payload, so the local byte arrays may go.
    mosquitto_will_set(
        m_mosquitto, availability.constData(), static_cast<int>(Offline.size()), Offline.constData(), StateQos, true);
    if (!m_options.Username.isEmpty()) {
        const QByteArray user = m_options.Username.toUtf8();
        const QByteArray password = m_options.Password.toUtf8();
        mosquitto_username_pw_set(
            m_mosquitto, user.constData(), m_options.Password.isEmpty() ? nullptr : password.constData());
    }
    if (m_options.Tls) {
        const QByteArray caFile = QFile::encodeName(m_options.CaFile);
        // Only the broker's certificate is checked, against CaFile; the null arguments mean that
        // no client certificate is sent.
        if (const int result = mosquitto_tls_set(m_mosquitto, caFile.constData(), nullptr, nullptr, nullptr, nullptr);
            result != MOSQ_ERR_SUCCESS) {
            Say(u"MQTT: TLS не настраивается (CAFile): "_s + QString::fromUtf8(mosquitto_strerror(result)));
            return;
        }
    }
    mosquitto_connect_callback_set(m_mosquitto, &TMqttSender::OnConnect);
    mosquitto_disconnect_callback_set(m_mosquitto, &TMqttSender::OnDisconnect);
    mosquitto_publish_callback_set(m_mosquitto, &TMqttSender::OnPublish);
    mosquitto_message_callback_set(m_mosquitto, &TMqttSender::OnMessage);
    m_network = std::thread([this] { NetworkLoop(); });
}

bool TMqttSender::Stopping()
{
    const std::lock_guard lock(m_mutex);
    return m_stopping;
}

// Sleeps for the pause or until Close wakes it, then doubles the pause for the next time: 1, 2, 4,
// 8, 16, 30 and then 30 s again.
void TMqttSender::WaitPause(std::chrono::seconds &pause)
{
    std::unique_lock lock(m_mutex);
    m_wake.wait_for(lock, pause, [this] { return m_stopping; });
    pause = std::min(pause * 2, LongestPause);
}

// Each turn of the outer loop is one connection: connect, run the library until it reports an
// error, say why, pause, try again. The inner loop comes back at least about every 100 ms, so a
// stop is soon noticed.
void TMqttSender::NetworkLoop()
{
    const QByteArray host = m_options.Host.toUtf8();
    auto pause = FirstPause;
    while (!Stopping()) {
        int result = mosquitto_connect_async(m_mosquitto, host.constData(), m_options.Port, KeepAliveSeconds);
        // Kept at once, before another call can change errno.
        const int connectErrno = errno;
        // Once told to end, what was queued last (the "offline", the
        // disconnect) is still written, for a while: the disconnect ends the loop.
        std::optional<std::chrono::steady_clock::time_point> drainEnd;
        while (result == MOSQ_ERR_SUCCESS) {
            // Set one time, at the first turn that sees the stop, so the drain lasts 1 s from then
            // and is not prolonged by later turns.
            if (!drainEnd && Stopping())
                drainEnd = std::chrono::steady_clock::now() + DrainTime;
            if (drainEnd && std::chrono::steady_clock::now() > *drainEnd)
                break;
            result = mosquitto_loop(m_mosquitto, LoopMilliseconds, 1);
        }
        if (Stopping())
            break;
        // A connection the broker accepted puts the pause back to 1 s; without that, one long
        // outage would slow down every later reconnect. The exchange clears the flag for the next
        // turn.
        if (m_reached.exchange(false))
            pause = FirstPause;
        // The broker's refusal was said already, and is the reason.
        if (m_refused.exchange(false)) {
            WaitPause(pause);
            continue;
        }
        const QString reason = result == MOSQ_ERR_ERRNO ? QString::fromLocal8Bit(std::strerror(connectErrno))
                                                        : QString::fromUtf8(mosquitto_strerror(result));
        const QString text = u"MQTT: нет связи с брокером %1 (%2); подключаюсь снова."_s.arg(Broker(), reason);
        // Say() and m_said belong to the object's thread, so the text is posted there.
        QMetaObject::invokeMethod(
            this, [this, text] { Say(text); }, Qt::QueuedConnection);
        WaitPause(pause);
    }
    // The last thing this thread does with the object: Close waits for the flag and then joins.
    // Setting it under the lock keeps the wake-up from being missed.
    const std::lock_guard lock(m_mutex);
    m_networkDone = true;
    m_wake.notify_all();
}

void TMqttSender::OnConnect(mosquitto *handle, void *self, int result)
{
    auto *sender = static_cast<TMqttSender *>(self);
    if (result != 0) {
        sender->m_refused = true;
        const QString text = u"MQTT: брокер %1 не принял подключение: %2."_s.arg(sender->Broker(), refusal(result));
        QMetaObject::invokeMethod(
            sender, [sender, text] { sender->Say(text); }, Qt::QueuedConnection);
        return;
    }
    sender->m_reached = true;
    // Done at every connection, on the network thread, before the front end is told of it.
    for (const QString &filter : sender->m_subscriptions)
        mosquitto_subscribe(handle, nullptr, filter.toUtf8().constData(), StateQos);
    QMetaObject::invokeMethod(
        sender, [sender] { sender->Connection(true); }, Qt::QueuedConnection);
}

void TMqttSender::OnDisconnect(mosquitto *, void *self, int)
{
    auto *sender = static_cast<TMqttSender *>(self);
    QMetaObject::invokeMethod(
        sender, [sender] { sender->Connection(false); }, Qt::QueuedConnection);
}

void TMqttSender::OnPublish(mosquitto *, void *self, int)
{
    auto *sender = static_cast<TMqttSender *>(self);
    // Lowered right here and not in the queued call: Close blocks the object's thread while it
    // waits for this count, so a queued call would not run in time. m_inFlight belongs to that
    // thread and is lowered there, and the free place is used at once by Flush.
    sender->m_unwritten.fetch_sub(1);
    QMetaObject::invokeMethod(
        sender,
        [sender] {
            // A call still queued when Connection() set the count to 0 must not take it below
            // that.
            sender->m_inFlight = std::max(0, sender->m_inFlight - 1);
            sender->Flush();
        },
        Qt::QueuedConnection);
}

void TMqttSender::OnMessage(mosquitto *, void *self, const mosquitto_message *message)
{
    auto *sender = static_cast<TMqttSender *>(self);
    // A broker that floods the commands never floods the session: the rest are dropped.
    if (sender->m_heard.fetch_add(1) >= sender->m_mostHeard) {
        sender->m_heard.fetch_sub(1);
        return;
    }
    // Topic and payload are copied, as the library frees the message after the callback. The
    // signal is emitted on the network thread, so receivers elsewhere need a queued connection.
    emit sender->Heard(QString::fromUtf8(message->topic),
        QByteArray(static_cast<const char *>(message->payload), message->payloadlen));
}

void TMqttSender::Say(const QString &message)
{
    // While the broker stays away every retry brings the same text, and it is said once.
    if (message == m_said)
        return;
    m_said = message;
    emit Said(message);
}

void TMqttSender::Connection(bool up)
{
    // A second report of the same state changes nothing: failing to connect again does not clear
    // or say anything anew.
    if (up == m_connected)
        return;
    m_connected = up;
    // Whatever waited was for the connection that is gone: the new one is told everything.
    m_inFlight = 0;
    m_unwritten = 0;
    m_retained.clear();
    m_events.clear();
    if (up) {
        // Forgotten at each connection, so that the next loss is said even in the same words.
        m_said.clear();
        emit Connected();
    } else {
        Say(u"MQTT: связь с брокером %1 потеряна; подключаюсь снова."_s.arg(Broker()));
    }
}

void TMqttSender::Take(std::vector<TMqttMessage> messages)
{
    // Dropped while there is no connection, since Connected() asks for everything afresh.
    if (!m_connected)
        return;
    for (TMqttMessage &message : messages) {
        if (!message.Retained) {
            m_events.push_back(std::move(message));
            // The oldest event makes room: with a limit of 256, the 257th pushes out the first.
            if (m_events.size() > m_mostEvents)
                m_events.pop_front();
            continue;
        }
        const auto same = std::find_if(m_retained.begin(), m_retained.end(),
            [&](const TMqttMessage &waiting) { return waiting.Topic == message.Topic; });
        // The newer payload takes the place of the older one, so the topic keeps its turn in the
        // queue.
        if (same != m_retained.end())
            same->Payload = std::move(message.Payload);
        else
            m_retained.push_back(std::move(message));
    }
    Flush();
}

bool TMqttSender::Publish(const TMqttMessage &message)
{
    const QByteArray topic = message.Topic.toUtf8();
    // Counted before the call, because the network thread may write the message and run OnPublish
    // before mosquitto_publish returns. A message the library does not take is uncounted again.
    m_unwritten.fetch_add(1);
    if (mosquitto_publish(m_mosquitto, nullptr, topic.constData(), static_cast<int>(message.Payload.size()),
            message.Payload.constData(), message.Retained ? StateQos : EventQos, message.Retained)
        == MOSQ_ERR_SUCCESS)
        return true;
    m_unwritten.fetch_sub(1);
    return false;
}

// With all set, as Close does, the limit on messages in flight is ignored. A message that Publish
// fails to hand over is not kept for another try.
void TMqttSender::Flush(bool all)
{
    // The retained states first, in the order they were first given: what a
    // late subscriber sees matters more than an event.
    std::size_t retained = 0;
    // With a limit of 64, 60 in flight and 10 states waiting, 4 go out, 6 stay and the events wait
    // for a later call.
    while (m_connected && retained < m_retained.size() && (all || m_inFlight < m_mostInFlight))
        if (Publish(m_retained[retained++]))
            ++m_inFlight;
    m_retained.erase(m_retained.begin(), m_retained.begin() + static_cast<std::ptrdiff_t>(retained));
    while (m_connected && !m_events.empty() && (all || m_inFlight < m_mostInFlight)) {
        if (Publish(m_events.front()))
            ++m_inFlight;
        m_events.pop_front();
    }
}

bool TMqttSender::Close(std::chrono::milliseconds bound)
{
    if (!m_mosquitto)
        return true;
    // The bound is shared out. With 1500 ms, the queued messages have until 750 ms and "offline"
    // until 1125 ms, which leaves at least 375 ms for the network thread to end.
    const auto end = std::chrono::steady_clock::now() + bound;
    if (m_connected) {
        // The last states and events are out before "offline": a disconnect
        // close behind an event would lose it.
        Flush(true);
        while (m_unwritten.load() > 0 && std::chrono::steady_clock::now() < end - bound / 2)
            std::this_thread::sleep_for(CloseStep);
        Publish({TTopics(m_options.Prefix).Availability(), Offline, true});
        while (m_unwritten.load() > 0 && std::chrono::steady_clock::now() < end - bound / 4)
            std::this_thread::sleep_for(CloseStep);
    }
    {
        const std::lock_guard lock(m_mutex);
        // Set under the lock, so a WaitPause about to sleep cannot miss it.
        m_stopping = true;
        m_wake.notify_all();
    }
    // The disconnect goes after everything queued, and wakes the network thread.
    mosquitto_disconnect(m_mosquitto);
    std::unique_lock lock(m_mutex);
    // False means that the network thread may still be inside the library and use this object, so
    // the caller must not delete it.
    if (!m_wake.wait_until(lock, end, [this] { return m_networkDone; }))
        return false;
    lock.unlock();
    m_network.join();
    return true;
}

} // namespace mqtt
