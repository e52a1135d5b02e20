/*
 * Translates between the broker's topics and payloads and the controller's commands and channel
 * states; it sends nothing itself. Incoming text becomes a TMqttHeard with either a Command or an
 * Error, and keeps the word and channel so that RefusalRecord can name what was refused. Outgoing
 * channel states come from TChannelStatesTold, which remembers what it last told and returns
 * messages just for what differs, until Forget clears that memory.
 */
#include "mqtt/core/MqttTopics.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

using namespace Qt::StringLiterals;

namespace mqtt {

namespace {

// Longer than any command: the rest is not read.
constexpr qsizetype LongestCommand = 1024;

TMqttHeard unreadable(QString word, QString error)
{
    TMqttHeard heard;
    heard.Word = std::move(word);
    heard.Error = std::move(error);
    return heard;
}

} // namespace

int TTopics::ChannelOfSet(const QString &topic) const
{
    const QString head = m_prefix + u"/channel/";
    if (!topic.startsWith(head) || !topic.endsWith(u"/set"))
        return 0;
    // The 4 is the length of "/set". In PREFIX/channel/set one slash serves both head and tail, so
    // the length comes out as -1; mid then takes the rest, "set", which toInt refuses.
    const QStringView number = QStringView(topic).mid(head.size(), topic.size() - head.size() - 4);
    if (number.isEmpty() || number.size() > 3 || number.startsWith(u'0'))
        return 0;
    bool ok = false;
    const int channel = number.toInt(&ok);
    return ok && IsChannelNumber(channel) ? channel : 0;
}

// The new state is remembered as soon as its message is made, so the caller must send what is
// returned or call Forget. With channelCount 2 and `on` {2} after Forget, channel 1 gets OFF,
// channel 2 gets ON and those from 3 up get an empty payload. A channel above channelCount counts
// as removed even when `on` lists it.
std::vector<TMqttMessage> TChannelStatesTold::Changes(
    const TTopics &topics, const std::vector<int> &on, int channelCount)
{
    std::array<bool, MaxChannelNumber + 1> lit {};
    for (const int channel : on)
        if (IsChannelNumber(channel))
            lit[static_cast<std::size_t>(channel)] = true;
    std::vector<TMqttMessage> changes;
    for (int channel = 1; channel <= MaxChannelNumber; ++channel) {
        const auto n = static_cast<std::size_t>(channel);
        const TTold now = channel > channelCount ? TTold::Removed : lit[n] ? TTold::On : TTold::Off;
        if (m_told[n] == now)
            continue;
        m_told[n] = now;
        changes.push_back(
            {topics.ChannelState(channel), now == TTold::Removed ? QByteArray() : OnOff(now == TTold::On), true});
    }
    return changes;
}

// Unknown equals no state that Changes works out, so its next call tells all the channels, removed
// ones included.
void TChannelStatesTold::Forget()
{
    m_told.fill(TTold::Unknown);
}

TMqttHeard ParseCommand(const QByteArray &payload)
{
    if (payload.size() > LongestCommand)
        return unreadable({}, u"Команда длиннее %1 байт."_s.arg(LongestCommand));
    QJsonParseError parseError {};
    const QJsonDocument document = QJsonDocument::fromJson(payload, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return unreadable({}, u"Команда — объект JSON вида {\"command\": \"start\"}."_s);
    const QJsonObject object = document.object();
    // A missing or non-string "command" gives an empty word, which then fails the lookup as an
    // unknown command.
    const QString word = object.value(u"command"_s).toString();
    static const std::array<std::pair<QString, TMqttCommandKind>, 4> words {{
        {u"start"_s, TMqttCommandKind::Start},
        {u"pause"_s, TMqttCommandKind::Pause},
        {u"stop"_s, TMqttCommandKind::Stop},
        {u"all-off"_s, TMqttCommandKind::AllOff},
    }};
    const auto known = std::find_if(words.begin(), words.end(), [&](const auto &entry) { return entry.first == word; });
    if (known == words.end())
        return unreadable(word, u"Неизвестная команда: нужна start, pause, stop или all-off."_s);
    TMqttHeard heard;
    heard.Word = word;
    TMqttCommand command;
    command.Kind = known->second;
    if (object.contains(u"at"_s)) {
        const QJsonValue at = object.value(u"at"_s);
        const double seconds = at.toDouble(-1);
        if (command.Kind != TMqttCommandKind::Start)
            return unreadable(word, u"Время «at» бывает только у start."_s);
        // Whole seconds: the shows' seconds are whole, and a double holds them exactly.
        if (!at.isDouble() || seconds < 0 || seconds > 1e11 || std::floor(seconds) != seconds)
            return unreadable(word, u"«at» — целое число секунд от 1970-01-01 00:00 UTC."_s);
        // The range check comes before this cast because converting a double that does not fit the
        // integer is undefined. So 1700000000 passes, while 1.5, -1 and "at": null are refused
        // above.
        command.At = static_cast<std::int64_t>(seconds);
    }
    heard.Command = command;
    return heard;
}

// The payload must match byte for byte: "on" or "ON " is refused. The channel is not checked here,
// so it should be one that ChannelOfSet found, not its 0.
TMqttHeard ParseChannelSet(int channel, const QByteArray &payload)
{
    TMqttHeard heard;
    heard.Word = u"set"_s;
    heard.Channel = channel;
    if (payload != "ON" && payload != "OFF") {
        heard.Error = u"Канал включают ON и выключают OFF."_s;
        return heard;
    }
    heard.Command = TMqttCommand {payload == "ON" ? TMqttCommandKind::On : TMqttCommandKind::Off, channel, {}};
    return heard;
}

// Takes the error apart from heard.Error, so a command that parsed well can be refused for another
// reason too.
TJsonRecord RefusalRecord(const TMqttHeard &heard, const QString &error)
{
    TJsonRecord record;
    record.Add(u"command"_s, heard.Word);
    if (heard.Channel != 0)
        record.Add(u"channel"_s, heard.Channel);
    record.Add(u"error"_s, error);
    return record;
}

} // namespace mqtt
