#pragma once
// The project file: INI text with the section "General", whose key "Number
// channel" gives the count, and one section "Channel N" per channel with the
// keys Duration, Start, Delay and Active, and Name when the channel has one
// (project/core/NamesFormat.h), with the section "Groups" when there are
// groups. Reading yields plain records with
// the outcome; writing puts the records back key by key, so that a file
// written by the old program comes out byte for byte as it would have.
#include "channels/core/ChannelNames.h"
#include "channels/core/Channels.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

class TIniFile;

// One channel of the table: row p holds channel p + 1.
struct TChannelRecord {
    int Number = 0;
    std::int32_t Duration = 0;
    std::int32_t StartAfter = 0;
    std::int32_t Delay = 0;
    bool Active = true;
    QString Name {}; // empty: the channel has none
    friend bool operator==(const TChannelRecord &, const TChannelRecord &) = default;
};

enum class TProjectReadOutcome {
    Loaded,
    NoGeneral, // no "General" with a key: not a project
    NoChannels, // the count is missing or outside 1..104
    Damaged, // a channel's value does not convert; the rows before it were read
};

struct TProjectRead {
    TProjectReadOutcome Outcome = TProjectReadOutcome::Loaded;
    // Loaded: every channel; Damaged: the channels read before the damage.
    std::vector<TChannelRecord> Channels;
    std::vector<TChannelGroup> Groups; // Loaded only
    // The names and groups the file has but the project could not take, a
    // line each; the rest loads without them.
    QStringList Refused;
};

namespace project {

// The table's defaults at start-up, before New sets others: what a key
// missing from a channel's section takes when the window or the runner reads
// a file.
constexpr std::int32_t StartupDefaultDuration = 1;
constexpr std::int32_t StartupDefaultDelay = 0;

// A key missing from a channel's section takes the default: the table's
// default duration and delay, and the previous channel for Start.
TProjectRead ReadProject(const TIniFile &ini, std::int32_t defaultDuration, std::int32_t defaultDelay);

// "Channel N": the section of channel n.
QString ChannelSection(int n);
// The keys a channel's section holds, in the order they are read and written.
QStringList ChannelKeys();

// Why channel n did not read (a file read as Damaged stops at the channel
// after the last one read): its first key, in reading order, whose value does
// not convert. nullopt when every value converts.
struct TChannelFault {
    QString Key;
    QString Value;
};
std::optional<TChannelFault> ChannelFault(
    const TIniFile &ini, int n, std::int32_t defaultDuration, std::int32_t defaultDelay);

// Writes the count and every channel's section into the INI object (the
// caller puts it on disk with UpdateFile). A channel's section is erased and
// written anew, so it moves to the end of the file. The groups follow.
void WriteProject(
    TIniFile &ini, const std::vector<TChannelRecord> &channels, const std::vector<TChannelGroup> &groups = {});

// Why the names and groups cannot go into this file, whose encoding may not
// be the one they were typed for (Save As over another project): the first
// that does not fit, "Канал 5: …"; empty when all do.
QString NamesWriteFault(
    const TIniFile &ini, const std::vector<TChannelRecord> &channels, const std::vector<TChannelGroup> &groups);

// What the session and every front end show of the project's channels.
TChannelNames NamesOf(const std::vector<TChannelRecord> &channels, const std::vector<TChannelGroup> &groups);

// The load's message for an outcome; empty for Loaded.
QString ReadOutcomeMessage(TProjectReadOutcome outcome);

} // namespace project
