/*
 * Turns the INI sections of a project into channel records and groups, and back. ReadProject
 * checks the section General and the count, then reads the channels by number up to the first that
 * does not convert, and reads groups only when every channel did. numberTexts serves both this
 * reading and ChannelFault, so that the fault reported is the one that stopped the load.
 * WriteProject tests no names, so NamesWriteFault has to be asked before it.
 */
#include "project/core/ProjectFormat.h"

#include "platform/IniFile.h"
#include "platform/StrToInt.h"
#include "project/core/NamesFormat.h"

#include <algorithm>
#include <array>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

const QString General = u"General"_s;
const QString NumberChannel = u"Number channel"_s;
const QString Duration = u"Duration"_s;
const QString Start = u"Start"_s;
const QString Delay = u"Delay"_s;
const QString Active = u"Active"_s;

QString channelSection(int n)
{
    return u"Channel "_s + QString::number(n);
}

// The texts of Duration, Start and Delay, defaults filled in, in that order.
std::array<QString, 3> numberTexts(const TIniFile &ini, int n, std::int32_t defaultDuration, std::int32_t defaultDelay)
{
    const QString section = channelSection(n);
    // Without its keys, channel 5 takes the default duration, Start 4 and the default delay;
    // channel 1 gets Start 0.
    return {ini.ReadString(section, Duration, QString::number(defaultDuration)),
        ini.ReadString(section, Start, QString::number(n - 1)),
        ini.ReadString(section, Delay, QString::number(defaultDelay))};
}

// Duration, Start and Delay must convert; Active is an integer that reads as
// its default (active) when it does not.
std::optional<TChannelRecord> readChannel(
    const TIniFile &ini, int n, std::int32_t defaultDuration, std::int32_t defaultDelay, QStringList &refused)
{
    const QString section = channelSection(n);
    const std::array<QString, 3> texts = numberTexts(ini, n, defaultDuration, defaultDelay);
    const auto duration = TryStrToInt(texts[0]);
    const auto startAfter = TryStrToInt(texts[1]);
    const auto delay = TryStrToInt(texts[2]);
    // Tests whether the texts converted, not their values: a 0 passes.
    if (!duration || !startAfter || !delay)
        return std::nullopt;
    // Any number but 0 counts as active, and is written back as 1.
    const bool active = ini.ReadInteger(section, Active, 1) != 0;
    // The name is read only after the numbers have converted, so a damaged channel adds no line
    // about its name. A refused name leaves the channel in place without one.
    return TChannelRecord {n, *duration, *startAfter, *delay, active, project::ReadChannelName(ini, n, refused)};
}

} // namespace

namespace project {

TProjectRead ReadProject(const TIniFile &ini, std::int32_t defaultDuration, std::int32_t defaultDelay)
{
    TProjectRead read;
    const std::int32_t count = ini.ReadInteger(General, NumberChannel, -1);
    // Tested before the count: without the section the count is -1 too, and the outcome would be
    // NoChannels.
    if (!ini.SectionExists(General)) {
        read.Outcome = TProjectReadOutcome::NoGeneral;
        return read;
    }
    // A missing count is -1 and ends here. The upper bound also keeps a huge number in the file
    // from reaching reserve.
    if (count < 1 || count > MaxChannelNumber) {
        read.Outcome = TProjectReadOutcome::NoChannels;
        return read;
    }
    try {
        // Inside the try, so that a failed allocation becomes Damaged instead of leaving the
        // function as an exception.
        read.Channels.reserve(static_cast<std::size_t>(count));
        for (int n = 1; n <= count; ++n) {
            std::optional<TChannelRecord> channel = readChannel(ini, n, defaultDuration, defaultDelay, read.Refused);
            if (!channel) {
                // Damage in channel 4 leaves three records, so the number to give ChannelFault is
                // the size of Channels plus one.
                read.Outcome = TProjectReadOutcome::Damaged;
                break;
            }
            read.Channels.push_back(*channel);
        }
        // The outcome is Loaded from the start and changes here only if the loop broke off.
        if (read.Outcome == TProjectReadOutcome::Loaded)
            read.Groups = ReadGroups(ini, read.Refused);
    } catch (const std::exception &) {
        // Any other failure while the sections are read (memory) is a damaged
        // file too; the channels read so far stay.
        read.Outcome = TProjectReadOutcome::Damaged;
    }
    return read;
}

QString ChannelSection(int n)
{
    // Lets the name functions use the section name built here, so that Name lands beside the
    // channel's other keys.
    return channelSection(n);
}

QStringList ChannelKeys()
{
    // Name is spelled out because its constant is local to NamesFormat.cpp; the two must stay the
    // same.
    return {Duration, Start, Delay, Active, u"Name"_s};
}

std::optional<TChannelFault> ChannelFault(
    const TIniFile &ini, int n, std::int32_t defaultDuration, std::int32_t defaultDelay)
{
    // Must keep the order of numberTexts, since index k pairs a key with its text: Duration "5"
    // and Start "x" give the fault Start, "x". Active is left out because a bad value there does
    // not stop the load.
    const std::array<QString, 3> keys {Duration, Start, Delay};
    const std::array<QString, 3> texts = numberTexts(ini, n, defaultDuration, defaultDelay);
    for (std::size_t k = 0; k < keys.size(); ++k)
        if (!TryStrToInt(texts[k]))
            return TChannelFault {keys[k], texts[k]};
    return std::nullopt;
}

void WriteProject(TIniFile &ini, const std::vector<TChannelRecord> &channels, const std::vector<TChannelGroup> &groups)
{
    // The count is the number of records, while sections go by Number, and reading walks from 1 to
    // the count. The records must therefore be numbered from 1 without gaps: 1, 2, 4 would write a
    // count of 3, and channel 4 would not be read.
    ini.WriteString(General, NumberChannel, QString::number(channels.size()));
    for (const TChannelRecord &channel : channels) {
        const QString section = channelSection(channel.Number);
        // Erasing also drops the old Name of a channel that has lost its name, as WriteChannelName
        // writes nothing for an empty one.
        if (ini.SectionExists(section))
            ini.EraseSection(section);
        ini.WriteString(section, Duration, QString::number(channel.Duration));
        ini.WriteString(section, Start, QString::number(channel.StartAfter));
        ini.WriteString(section, Delay, QString::number(channel.Delay));
        ini.WriteString(section, Active, channel.Active ? u"1"_s : u"0"_s);
        WriteChannelName(ini, channel.Number, channel.Name);
    }
    WriteGroups(ini, groups);
}

QString NamesWriteFault(
    const TIniFile &ini, const std::vector<TChannelRecord> &channels, const std::vector<TChannelGroup> &groups)
{
    const lpt::profile::TextEncoding encoding = ini.Document().encoding();
    // Channels are tested before groups, and the first fault ends the search. An empty name passes
    // for a channel but not for a group.
    for (const TChannelRecord &channel : channels)
        if (QString fault = NameFault(channel.Name, encoding); !fault.isEmpty())
            return u"Канал %1: "_s.arg(channel.Number) + fault;
    for (const TChannelGroup &group : groups)
        if (QString fault = GroupNameFault(group.Name, encoding); !fault.isEmpty())
            return u"Группа «"_s + group.Name + u"»: "_s + fault;
    return QString();
}

TChannelNames NamesOf(const std::vector<TChannelRecord> &channels, const std::vector<TChannelGroup> &groups)
{
    // The list of names is all or nothing: if only channel 2 of three has a name, it holds an
    // empty text, the name and an empty text, so that positions still match the channels.
    TChannelNames names;
    // Only a project with a name holds a list of them, so that it compares
    // equal to one from before names.
    if (std::any_of(channels.begin(), channels.end(), [](const TChannelRecord &c) { return !c.Name.isEmpty(); }))
        for (const TChannelRecord &channel : channels)
            names.Names.push_back(channel.Name);
    names.Groups = groups;
    return names;
}

QString ReadOutcomeMessage(TProjectReadOutcome outcome)
{
    // Without a default label, a compiler that checks switches over enums can point here when an
    // outcome is added.
    switch (outcome) {
    case TProjectReadOutcome::NoGeneral:
        return u"Файл повреждён. Отсутствует информация об количестве каналов."_s;
    case TProjectReadOutcome::NoChannels:
        return u"Отсутствуют каналы."_s;
    case TProjectReadOutcome::Damaged:
        return u"Файл повреждён."_s;
    case TProjectReadOutcome::Loaded:
        break;
    }
    return QString();
}

} // namespace project
