#include "mqtt/MqttLink.h"

#include "mqtt/MqttSender.h"

#include <QMetaObject>
#include <QThread>

namespace mqtt {

TMqttLink::TMqttLink(TMqttOptions options, QStringList subscriptions, QObject *parent)
    : QObject(parent), m_thread(std::make_unique<QThread>())
{
    m_thread->setObjectName(QStringLiteral("mqtt"));
    m_sender = new TMqttSender(std::move(options), std::move(subscriptions), MostInFlight, MostEvents, MostHeard);
    m_sender->moveToThread(m_thread.get());
    connect(m_sender, &TMqttSender::Connected, this, &TMqttLink::Connected, Qt::QueuedConnection);
    connect(m_sender, &TMqttSender::Heard, this, &TMqttLink::Heard, Qt::QueuedConnection);
    connect(m_sender, &TMqttSender::Said, this, &TMqttLink::Said, Qt::QueuedConnection);
    m_thread->start();
}

TMqttLink::~TMqttLink()
{
    Close();
}

void TMqttLink::Open()
{
    QMetaObject::invokeMethod(
        m_sender, [sender = m_sender] { sender->Open(); }, Qt::QueuedConnection);
}

void TMqttLink::Send(std::vector<TMqttMessage> messages)
{
    if (m_closed || messages.empty())
        return;
    QMetaObject::invokeMethod(
        m_sender, [sender = m_sender, messages = std::move(messages)]() mutable { sender->Take(std::move(messages)); },
        Qt::QueuedConnection);
}

void TMqttLink::Close()
{
    if (std::exchange(m_closed, true))
        return;
    // The one wait on the sender, at the end: bounded by CloseBound.
    bool closed = false;
    QMetaObject::invokeMethod(
        m_sender, [sender = m_sender, &closed] { closed = sender->Close(CloseBound); }, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    // A network thread still inside the library keeps the sender it calls
    // back: both are left to the end of the program.
    if (closed)
        delete m_sender;
    m_sender = nullptr;
}

void TMqttLink::Taken()
{
    if (m_sender)
        m_sender->Taken();
}

} // namespace mqtt
