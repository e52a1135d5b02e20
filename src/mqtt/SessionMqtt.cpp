/*
 * Ties a run session to an MQTT broker in both directions. Outwards, the link's Connected leads to
 * TellEverything and the remote's signals to Tell; both build their messages through State and
 * send them in one batch. Inwards, Hear sorts a message by its topic, Give turns the parsed
 * command into a call on m_remote or a delayed start, and whatever is not carried out ends in
 * Refuse. Events and refusals share the counter m_seq, and m_told holds which channel states were
 * already told.
 */
#include "mqtt/SessionMqtt.h"

#include "BuildSettings.h"
#include "mqtt/core/MqttDiscovery.h"
#include "remote/RemoteJson.h"

#include <QJsonObject>

using namespace Qt::StringLiterals;

// m_topics is built from m_options.Prefix, not from the parameter, which has been moved from by
// then; this relies on m_options being declared before m_topics. The session is kept by reference
// and must outlive this object.
TSessionMqtt::TSessionMqtt(TRunSession &session, TRemoteFrontEnd frontEnd, mqtt::TMqttOptions options,
    std::function<void(const QString &)> say, QObject *parent)
    : QObject(parent),
      m_session(session),
      m_remote(session, std::move(frontEnd)),
      m_options(std::move(options)),
      m_topics(m_options.Prefix)
{
    QStringList subscriptions;
    // The subscriptions follow the options: with neither Control nor Discovery the list stays
    // empty, and with Discovery alone only Home Assistant's status topic is in it.
    if (m_options.Control)
        subscriptions << m_topics.Command() << m_topics.ChannelSetFilter();
    if (m_options.Discovery)
        subscriptions << mqtt::DiscoveryStatus;
    m_link = std::make_unique<mqtt::TMqttLink>(m_options, subscriptions);
    connect(m_link.get(), &mqtt::TMqttLink::Connected, this, [this] { TellEverything(); });
    // `say` may be an empty function, and calling one would throw, hence the test on each message.
    connect(m_link.get(), &mqtt::TMqttLink::Said, this, [say = std::move(say)](const QString &message) {
        if (say)
            say(message);
    });
    connect(m_link.get(), &mqtt::TMqttLink::Heard, this,
        [this](const QString &topic, const QByteArray &payload) { Hear(topic, payload); });
    // The session may report a project change that leaves the channels alone. The configs go out
    // again only when the count or the names differ from those Discovery() last recorded.
    connect(&m_session, &TRunSession::ProjectChanged, this, [this] {
        // A channel renamed is a switch renamed in Home Assistant.
        if (m_options.Discovery && (m_discoveredCount != m_session.ChannelCount() || m_discoveredNames != Names()))
            m_link->Send(Discovery());
    });
    connect(&m_remote, &TRemoteRun::SecondPlayed, this, [this](const TRemoteChange &change) { Tell(change); });
    connect(&m_remote, &TRemoteRun::Changed, this, [this](const TRemoteChange &change) { Tell(change); });
    // Opened only after every signal is connected, so that the first Connected finds its handler.
    m_link->Open();
}

TSessionMqtt::~TSessionMqtt()
{
    // Closed while all the members are still there, since the handlers of the link's signals use
    // them.
    m_link->Close();
}

void TSessionMqtt::Hear(const QString &topic, const QByteArray &payload)
{
    // Counted off first, ahead of the early returns below: a message ignored has been taken as
    // well, and a path that skipped this would leave the sender's count of heard messages too
    // high.
    m_link->Taken();
    // Home Assistant is back and may have lost everything: told again.
    if (m_options.Discovery && mqtt::IsHomeAssistantBirth(topic, payload)) {
        TellEverything();
        return;
    }
    // Needed even though the command topics are not subscribed to without Control: the status
    // topic may still bring messages here that are not a birth.
    if (!m_options.Control)
        return;
    // ChannelOfSet gives 0 for a topic that is no channel's set topic; such a message is dropped
    // without an answer.
    if (topic == m_topics.Command())
        Give(mqtt::ParseCommand(payload));
    else if (const int channel = m_topics.ChannelOfSet(topic); channel != 0)
        Give(mqtt::ParseChannelSet(channel, payload));
}

void TSessionMqtt::Give(const mqtt::TMqttHeard &heard)
{
    if (!heard.Command) {
        Refuse(heard, heard.Error);
        return;
    }
    const mqtt::TMqttCommand &command = *heard.Command;
    // A command with a time goes to StartAt without a look at its Kind. At is in seconds and
    // StartAt takes milliseconds: 1700000000 becomes 1700000000000.
    if (command.At) {
        StartAt(heard, *command.At * 1000);
        return;
    }
    const bool callsOff
        = command.Kind == mqtt::TMqttCommandKind::Stop || command.Kind == mqtt::TMqttCommandKind::AllOff;
    // The flag is cleared only by Stop or AllOff, as && leaves the exchange undone for the other
    // kinds. With a start waiting and no run going, Stop ends here without a refusal; during a run
    // it goes on to stop the run, and AllOff goes on in either case.
    if (callsOff && std::exchange(m_startWaiting, false)) {
        m_startWait.reset();
        // What it called off was all there was to stop.
        if (command.Kind == mqtt::TMqttCommandKind::Stop && !m_session.Running())
            return;
    }
    TRemoteCommand given = TRemoteCommand::Stop;
    switch (command.Kind) {
    case mqtt::TMqttCommandKind::Start:
        given = TRemoteCommand::Start;
        break;
    case mqtt::TMqttCommandKind::Pause:
        given = TRemoteCommand::Pause;
        break;
    case mqtt::TMqttCommandKind::Stop:
        given = TRemoteCommand::Stop;
        break;
    case mqtt::TMqttCommandKind::AllOff:
        given = TRemoteCommand::AllOff;
        break;
    case mqtt::TMqttCommandKind::On:
        given = TRemoteCommand::ChannelOn;
        break;
    case mqtt::TMqttCommandKind::Off:
        given = TRemoteCommand::ChannelOff;
        break;
    }
    // An empty answer from Perform means the command was carried out; otherwise the text is the
    // reason to send back.
    if (const QString refusal = m_remote.Perform(given, command.Channel, 0); !refusal.isEmpty())
        Refuse(heard, refusal);
}

// `at` is in milliseconds of the wall clock. The start is checked twice: now, so that the sender
// hears of a refusal at once, and again by Perform when the time comes, since the session may have
// changed meanwhile.
void TSessionMqtt::StartAt(const mqtt::TMqttHeard &heard, std::int64_t at)
{
    if (const QString late = run::TooLateToStart(at, run::WallClockMilliseconds()); !late.isEmpty()) {
        Refuse(heard, late);
        return;
    }
    if (const QString refusal = m_remote.Refusal(TRemoteCommand::Start, 0, 0); !refusal.isEmpty()) {
        Refuse(heard, refusal);
        return;
    }
    // A later start "at" takes the place of one still waiting.
    m_startWaiting = true;
    // `heard` is captured by value because the caller's object is gone when the wait ends. The
    // flag is cleared before Perform, so that a later Stop acts on the run and not on a start
    // already given. The wait object itself stays in m_startWait until it is replaced or reset.
    m_startWait = std::make_unique<run::TStartWait>(at, [this, heard] {
        m_startWaiting = false;
        if (const QString refusal = m_remote.Perform(TRemoteCommand::Start, 0, 0); !refusal.isEmpty())
            Refuse(heard, refusal);
    });
}

void TSessionMqtt::Refuse(const mqtt::TMqttHeard &heard, const QString &error)
{
    // Numbered from the same counter as the events in Tell, so a subscriber sees one sequence on
    // the event topic. Not retained: a later subscriber should not get an old refusal.
    TJsonRecord record = mqtt::RefusalRecord(heard, error);
    record.Add(u"seq"_s, static_cast<qint64>(++m_seq));
    m_link->Send({{m_topics.Event(), remote::Compact(record.Object()), false}});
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
    // Goes through m_told, so the result depends on what was told before and belongs on the link,
    // not in a discarded call.
    for (mqtt::TMqttMessage &change : m_told.Changes(m_topics, status.On, status.ChannelCount))
        messages.push_back(std::move(change));
    return messages;
}

std::vector<mqtt::TMqttMessage> TSessionMqtt::Discovery()
{
    // Recorded together with the configs made from them; the ProjectChanged handler compares
    // against these two to decide whether to send again.
    m_discoveredCount = m_session.ChannelCount();
    m_discoveredNames = Names();
    const mqtt::TDiscoveryDevice device {mqtt::DiscoveryNodeId(m_options.ClientId),
        u"Каналы ("_s + m_options.ClientId + u')', QString::fromUtf8(LPT_VERSION)};
    return mqtt::DiscoveryConfigs(m_topics, device, m_discoveredCount, Names(), m_options.Control);
}

void TSessionMqtt::TellEverything()
{
    // Forgotten before State() is called, or channels that have not changed since the last telling
    // would be left out.
    m_told.Forget();
    // The configs before the states they read, as Home Assistant wants them.
    std::vector<mqtt::TMqttMessage> messages;
    if (m_options.Discovery)
        messages = Discovery();
    messages.push_back({m_topics.Availability(), mqtt::Online, true});
    for (mqtt::TMqttMessage &message : State())
        messages.push_back(std::move(message));
    m_link->Send(std::move(messages));
}

void TSessionMqtt::Tell(const TRemoteChange &change)
{
    // The state goes ahead of the event in the batch, so the retained state is sent before the
    // news of the change.
    std::vector<mqtt::TMqttMessage> messages = State();
    messages.push_back({m_topics.Event(), remote::Compact(remote::EventJson(m_remote, change, ++m_seq)), false});
    m_link->Send(std::move(messages));
}
