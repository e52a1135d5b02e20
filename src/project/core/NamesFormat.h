#pragma once
// Channel names and groups in the project file. A name is the key Name of
// its channel's section, written only when the channel has one; groups are
// the section "Groups", a key a group: "Насосы=1-8,12", written only when
// there are groups. Both are text in the file's own encoding, as the rest of
// it; the old program's reader passes them by.
#include "channels/core/ChannelNames.h"
#include "platform/PrivateProfileCodec.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <vector>

class TIniFile;

namespace project {

constexpr int MaxNameLength = 40; // characters

// Why a name may not be given in a file of this encoding, in the words the
// user reads where the name is typed; empty when it may. The name is taken
// as it will be kept: without blanks around it (NormalName).
QString NameFault(const QString &name, lpt::profile::TextEncoding encoding);
// A group's name is a key of the file besides: it may not hold '=' nor begin
// with '[' or ';'.
QString GroupNameFault(const QString &name, lpt::profile::TextEncoding encoding);
QString NormalName(const QString &typed);

// "1-8,12" (blanks allowed around the parts): the channels in ascending
// order, each once; nullopt when a part is not a channel or a range of
// channels 1..MaxChannelNumber.
std::optional<std::vector<int>> ParseChannelList(QStringView text);
// The shortest such text of ascending channels: "1-8,12".
QString ChannelListText(const std::vector<int> &channels);

// Channel n's name; empty when it has none, or when the file's name cannot
// be taken (then `refused` gets a line saying why).
QString ReadChannelName(const TIniFile &ini, int n, QStringList &refused);
// Into channel n's section, freshly written: only a name that is not empty.
void WriteChannelName(TIniFile &ini, int n, const QString &name);

// The groups in file order; one the project cannot take (a name or a list
// that does not read) is left out and said in `refused`.
std::vector<TChannelGroup> ReadGroups(const TIniFile &ini, QStringList &refused);
// "Groups" is written anew when there are groups; a file that has the
// section while the project has none loses it.
void WriteGroups(TIniFile &ini, const std::vector<TChannelGroup> &groups);

} // namespace project
