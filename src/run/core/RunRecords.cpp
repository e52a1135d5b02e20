/*
 * Turns seconds, rows, endings and project names of a run into JSON members, held in a vector so
 * that they keep the order they were added in. A builder fills a record through chained Add calls;
 * the caller then takes it either as a text line in that order or as a QJsonObject, which sorts by
 * key. Text is produced by two helpers that call each other for nested values. Nothing here keeps
 * state between calls.
 */
#include "run/core/RunRecords.h"

#include <QJsonDocument>
#include <QStringList>

#include <algorithm>
#include <csignal>

using namespace Qt::StringLiterals;

namespace {

// Declared ahead because lineOfMembers and lineOf call each other.
QString lineOf(const QJsonValue &value);

QString lineOfMembers(const std::vector<std::pair<QString, QJsonValue>> &members)
{
    QStringList parts;
    // The key goes through lineOf as well, which quotes and escapes it like any string value.
    for (const auto &[key, value] : members)
        parts.append(lineOf(key) + u": "_s + lineOf(value));
    return u'{' + parts.join(u", "_s) + u'}';
}

// Qt's own writer for what it has to escape; the blanks after commas and
// colons are ours, as the lines have always had them.
QString lineOf(const QJsonValue &value)
{
    if (value.isArray()) {
        QStringList parts;
        for (const auto &element : value.toArray())
            parts.append(lineOf(element));
        return u'[' + parts.join(u", "_s) + u']';
    }
    if (value.isObject()) {
        std::vector<std::pair<QString, QJsonValue>> members;
        const QJsonObject object = value.toObject();
        // QJsonObject iterates in key order, so a nested object prints sorted; only the members of
        // the outermost record keep their insertion order.
        for (auto it = object.begin(); it != object.end(); ++it)
            members.emplace_back(it.key(), it.value());
        return lineOfMembers(members);
    }
    // A QJsonDocument holds an array or an object, not a bare scalar, so the value is wrapped in
    // an array and the two brackets are cut off again: true becomes [true], then true.
    const QByteArray inArray = QJsonDocument(QJsonArray {value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(inArray.mid(1, inArray.size() - 2));
}

} // namespace

TJsonRecord &TJsonRecord::Add(const QString &key, const QJsonValue &value)
{
    const auto found
        = std::find_if(m_members.begin(), m_members.end(), [&](const auto &member) { return member.first == key; });
    // Replacing in place keeps keys unique and the order fixed by the first Add.
    if (found != m_members.end())
        found->second = value;
    else
        m_members.emplace_back(key, value);
    return *this;
}

TJsonRecord &TJsonRecord::Add(const TJsonRecord &other)
{
    for (const auto &[key, value] : other.m_members)
        Add(key, value);
    return *this;
}

QJsonObject TJsonRecord::Object() const
{
    QJsonObject object;
    for (const auto &[key, value] : m_members)
        object.insert(key, value);
    return object;
}

QString TJsonRecord::Line() const
{
    return lineOfMembers(m_members);
}

namespace run {

std::vector<int> ChannelsOn(const TChannelStates &lamps)
{
    std::vector<int> on;
    // Channel numbers index the lamps directly from 1, and the bound is the highest channel
    // number, not the project's channel count.
    for (int channel = 1; channel <= MaxChannelNumber; ++channel)
        if (lamps[static_cast<std::size_t>(channel)] == csOn)
            on.push_back(channel);
    return on;
}

QJsonArray ChannelArray(const std::vector<int> &channels)
{
    QJsonArray array;
    for (const int channel : channels)
        array.append(channel);
    return array;
}

TJsonRecord SecondRecord(std::int64_t second, const TRunStep &step, const std::vector<int> &on)
{
    TJsonRecord record;
    // The cast picks QJsonValue's qint64 constructor; where std::int64_t is long, the call would
    // otherwise be ambiguous.
    record.Add(u"second"_s, static_cast<qint64>(second))
        .Add(u"switched_on"_s, ChannelArray(step.SwitchedOn))
        .Add(u"switched_off"_s, ChannelArray(step.SwitchedOff))
        .Add(u"new_pass"_s, step.PassRestarted)
        .Add(u"on"_s, ChannelArray(on));
    return record;
}

TJsonRecord RowRecord(const TResultRow &row)
{
    TJsonRecord record;
    record.Add(u"channel"_s, row.Channel)
        .Add(u"start"_s, static_cast<qint64>(row.Start))
        .Add(u"finish"_s, static_cast<qint64>(row.Finish))
        .Add(u"duration"_s, static_cast<qint64>(row.Duration));
    return record;
}

TJsonRecord EndRecord(const TRunEnd &end)
{
    TJsonRecord record;
    record.Add(u"end"_s, true).Add(u"reason"_s, EndReasonWord(end.Reason));
    // SignalNumber means something for this reason only; other endings leave the member out.
    if (end.Reason == TRunEndReason::Signal)
        record.Add(u"signal"_s, SignalName(end.SignalNumber));
    // Tested apart from the reason, since even a pass that ended normally carries a message when
    // the switch-off was unconfirmed.
    if (!end.Message.isEmpty())
        record.Add(u"message"_s, end.Message);
    record.Add(u"switched_off"_s, ChannelArray(end.SwitchedOff));
    return record;
}

QJsonObject NamesObject(const TChannelNames &names)
{
    QJsonObject object;
    // Names are stored from index 0 and channels count from 1: index 4 gives key "5".
    for (std::size_t i = 0; i < names.Names.size(); ++i)
        if (!names.Names[i].isEmpty())
            object.insert(QString::number(i + 1), names.Names[i]);
    return object;
}

QJsonArray GroupsArray(const std::vector<TChannelGroup> &groups)
{
    QJsonArray array;
    for (const TChannelGroup &group : groups)
        array.append(GroupRecord(group).Object());
    return array;
}

TJsonRecord GroupRecord(const TChannelGroup &group)
{
    TJsonRecord record;
    record.Add(u"name"_s, group.Name).Add(u"channels"_s, ChannelArray(group.Channels));
    return record;
}

TJsonRecord NamesRecord(const TChannelNames &names)
{
    TJsonRecord record;
    if (names.HasNames())
        record.Add(u"names"_s, NamesObject(names));
    if (!names.Groups.empty())
        record.Add(u"groups"_s, GroupsArray(names.Groups));
    return record;
}

TJsonRecord NamedRowRecord(const TResultRow &row, const TChannelNames &names)
{
    if (!names.HasNames())
        return RowRecord(row);
    TJsonRecord record;
    record.Add(u"channel"_s, row.Channel).Add(u"name"_s, names.Name(row.Channel));
    // RowRecord brings "channel" again, which only refreshes the first member, so the order
    // becomes channel, name, start, finish, duration.
    return record.Add(RowRecord(row));
}

QString EndReasonWord(TRunEndReason reason)
{
    // Without a default label, compilers can warn when a new reason has no case; Failed and any
    // value outside the enumeration reach the return below.
    switch (reason) {
    case TRunEndReason::PassEnded:
        return u"pass_ended"_s;
    case TRunEndReason::Stopped:
        return u"stop"_s;
    case TRunEndReason::RemoteStopped:
        return u"remote_stop"_s;
    case TRunEndReason::AllOff:
        return u"all_off"_s;
    case TRunEndReason::Signal:
        return u"signal"_s;
    case TRunEndReason::OutputsFailed:
        return u"outputs_failed"_s;
    case TRunEndReason::EmergencyStop:
        return u"emergency_stop"_s;
    case TRunEndReason::Failed:
        break;
    }
    return u"failure"_s;
}

QString SignalName(int signalNumber)
{
    switch (signalNumber) {
    case SIGHUP:
        return u"SIGHUP"_s;
    case SIGINT:
        return u"SIGINT"_s;
    case SIGTERM:
        return u"SIGTERM"_s;
    case SIGQUIT:
        return u"SIGQUIT"_s;
    default:
        // Still a string, so "signal" has one JSON type whichever signal came.
        return QString::number(signalNumber);
    }
}

} // namespace run
