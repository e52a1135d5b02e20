#pragma once
// What this controller says and hears on the broker, under its prefix:
//   PREFIX/availability      "online" / "offline", retained (the last will)
//   PREFIX/state             the run now, retained JSON (the API's status)
//   PREFIX/channel/N/state   "ON" / "OFF", retained; empty once the project
//                            no longer has channel N
//   PREFIX/event             each second and each change, as the page's events
//   PREFIX/command           {"command": "start"|"pause"|"stop"|"all-off"}, and
//                            {"command": "start", "at": EPOCH_SECONDS}
//   PREFIX/channel/N/set     "ON" / "OFF"
// The last two are heard only with Control=1.
#include "channels/core/Channels.h"
#include "run/core/RunRecords.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace mqtt {

// One message to publish. Retained ones are the broker's picture of the
// controller: a newer one of a topic replaces an older one not yet sent.
struct TMqttMessage {
    QString Topic;
    QByteArray Payload;
    bool Retained = false;
};

class TTopics {
public:
    explicit TTopics(QString prefix) : m_prefix(std::move(prefix)) { }
    const QString &Prefix() const { return m_prefix; }
    QString Availability() const { return m_prefix + u"/availability"; }
    QString State() const { return m_prefix + u"/state"; }
    QString Event() const { return m_prefix + u"/event"; }
    QString Command() const { return m_prefix + u"/command"; }
    QString ChannelState(int channel) const { return m_prefix + u"/channel/" + QString::number(channel) + u"/state"; }
    QString ChannelSet(int channel) const { return m_prefix + u"/channel/" + QString::number(channel) + u"/set"; }
    // The filter that hears every channel's set.
    QString ChannelSetFilter() const { return m_prefix + u"/channel/+/set"; }
    // The channel of a PREFIX/channel/N/set topic; 0 for any other topic.
    int ChannelOfSet(const QString &topic) const;

private:
    QString m_prefix;
};

inline const QByteArray Online = QByteArrayLiteral("online");
inline const QByteArray Offline = QByteArrayLiteral("offline");
inline QByteArray OnOff(bool on)
{
    return on ? QByteArrayLiteral("ON") : QByteArrayLiteral("OFF");
}

// What the broker holds of each channel's state, as this controller last
// told it: a message for each channel whose state is new to the broker, and
// an empty one (the retained state removed) for a channel the project no
// longer has. Told nothing yet, or after Forget (a new connection, whose
// broker may have lost or kept anything), every channel is told.
class TChannelStatesTold {
public:
    std::vector<TMqttMessage> Changes(const TTopics &topics, const std::vector<int> &on, int channelCount);
    void Forget();

private:
    enum class TTold : unsigned char { Unknown, Off, On, Removed };
    std::array<TTold, MaxChannelNumber + 1> m_told {};
};

// A command heard, in the session's terms.
enum class TMqttCommandKind { Start, Pause, Stop, AllOff, On, Off };

struct TMqttCommand {
    TMqttCommandKind Kind = TMqttCommandKind::Stop;
    int Channel = 0; // On, Off
    std::optional<std::int64_t> At; // Start: the wall clock's second to start at
};

// A command as heard, and what is said back when it is refused: the word
// and the channel name the command in the refusal.
struct TMqttHeard {
    std::optional<TMqttCommand> Command;
    QString Word; // "start", "set"; empty when unreadable
    int Channel = 0;
    QString Error; // why the payload names no command
};

TMqttHeard ParseCommand(const QByteArray &payload);
TMqttHeard ParseChannelSet(int channel, const QByteArray &payload);

// The event that says a command was not given:
// {"command": WORD, "channel": N (a channel's set only), "error": TEXT}.
TJsonRecord RefusalRecord(const TMqttHeard &heard, const QString &error);

} // namespace mqtt
