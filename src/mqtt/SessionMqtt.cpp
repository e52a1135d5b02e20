#include "mqtt/SessionMqtt.h"

#include "remote/RemoteJson.h"

#include <QJsonObject>

using namespace Qt::StringLiterals;

TSessionMqtt::TSessionMqtt(TRunSession &session, TRemoteFrontEnd frontEnd, mqtt::TMqttOptions options,
    std::function<void(const QString &)> say, QObject *parent)
    : QObject(parent),
      m_session(session),
      m_remote(session, std::move(frontEnd)),
      m_options(std::move(options)),
      m_topics(m_options.Prefix)
{
    QStringList subscriptions;
    m_link = std::make_unique<mqtt::TMqttLink>(m_options, subscriptions);
    connect(m_link.get(), &mqtt::TMqttLink::Connected, this, [this] { TellEverything(); });
    connect(m_link.get(), &mqtt::TMqttLink::Said, this, [say = std::move(say)](const QString &message) {
        if (say)
            say(message);
    });
    connect(&m_remote, &TRemoteRun::SecondPlayed, this, [this](const TRemoteChange &change) { Tell(change); });
    connect(&m_remote, &TRemoteRun::Changed, this, [this](const TRemoteChange &change) { Tell(change); });
    m_link->Open();
}

TSessionMqtt::~TSessionMqtt()
{
    m_link->Close();
}

std::vector<mqtt::TMqttMessage> TSessionMqtt::State()
{
    const TRemoteStatus status = m_remote.Status();
    QJsonObject state = remote::StatusJson(m_remote);
    QJsonObject names;
    const std::vector<QString> given = Names();
    for (std::size_t n = 0; n < given.size(); ++n)
        if (!given[n].isEmpty())
            names.insert(QString::number(n + 1), given[n]);
    state.insert(u"names"_s, names);
    std::vector<mqtt::TMqttMessage> messages {{m_topics.State(), remote::Compact(state), true}};
    for (mqtt::TMqttMessage &change : m_told.Changes(m_topics, status.On, status.ChannelCount))
        messages.push_back(std::move(change));
    return messages;
}

void TSessionMqtt::TellEverything()
{
    m_told.Forget();
    std::vector<mqtt::TMqttMessage> messages {{m_topics.Availability(), mqtt::Online, true}};
    for (mqtt::TMqttMessage &message : State())
        messages.push_back(std::move(message));
    m_link->Send(std::move(messages));
}

void TSessionMqtt::Tell(const TRemoteChange &change)
{
    std::vector<mqtt::TMqttMessage> messages = State();
    messages.push_back({m_topics.Event(), remote::Compact(remote::EventJson(m_remote, change, ++m_seq)), false});
    m_link->Send(std::move(messages));
}
