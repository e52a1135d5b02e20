/*
 * Checks, reads and writes the names of channels and the groups of channels. Reading trims a name,
 * tests it against the file's encoding, and either takes it or adds a line to `refused`, so a bad
 * name or group does not stop the load. Writing tests nothing, so names must have passed NameFault
 * or GroupNameFault before. Channel names live in the channels' own sections, while groups share
 * one section with their names as keys.
 */
#include "project/core/NamesFormat.h"

#include "platform/IniFile.h"
#include "platform/StrToInt.h"
#include "project/core/ProjectFormat.h"

#include <algorithm>
#include <set>

using namespace Qt::StringLiterals;

namespace {

const QString NameKey = u"Name"_s;
const QString GroupsSection = u"Groups"_s;

QString quoted(const QString &text)
{
    return u"«"_s + text + u"»"_s;
}

bool isControl(uint c)
{
    // Tab and line feed are in the control category; U+2028 and U+2029 have categories of their
    // own and need the two further tests.
    const QChar::Category category = QChar::category(c);
    return category == QChar::Other_Control || category == QChar::Separator_Line
        || category == QChar::Separator_Paragraph;
}

// The characters of the name that Windows-1251 does not hold, each once.
QString notInAnsi(const QString &name)
{
    QString missing;
    // Goes by code points, so that a surrogate pair is tested and reported as one character. One
    // that comes back changed from encoding and decoding is not in the code page.
    for (const uint c : name.toUcs4()) {
        const char32_t codePoint = c;
        const QString one = QString::fromUcs4(&codePoint, 1);
        if (lpt::profile::decodeAnsi(lpt::profile::encodeAnsi(one)) != one && !missing.contains(one))
            missing += one;
    }
    return missing;
}

// A value the file reads without one pair of matching quotes around it: a
// name that has such a pair keeps it through one more.
QString valueOfName(const QString &name)
{
    // 'A' in apostrophes is written as "'A'", and reading takes off only the outer pair. A lone
    // quote mark has no pair and goes as it is.
    if (name.size() >= 2 && name.front() == name.back() && (name.front() == u'"' || name.front() == u'\''))
        return u'"' + name + u'"';
    return name;
}

std::optional<int> channelOf(QStringView text)
{
    // Trimming each number by itself lets "1 - 8" read as 1 to 8.
    const auto value = TryStrToInt(text.trimmed().toString());
    if (!value || !IsChannelNumber(*value))
        return std::nullopt;
    return *value;
}

} // namespace

namespace project {

QString NormalName(const QString &typed)
{
    return typed.trimmed();
}

QString NameFault(const QString &name, lpt::profile::TextEncoding encoding)
{
    // Counts code points, not UTF-16 units: an emoji of one code point outside the basic plane
    // counts as one character, though QString's size is two.
    if (name.toUcs4().size() > MaxNameLength)
        return u"Имя длиннее %1 знаков."_s.arg(MaxNameLength);
    const QList<uint> codePoints = name.toUcs4();
    if (std::any_of(codePoints.begin(), codePoints.end(), isControl))
        return u"Имя должно быть одной строкой, без управляющих знаков."_s;
    if (encoding == lpt::profile::TextEncoding::Ansi) {
        if (const QString missing = notInAnsi(name); !missing.isEmpty())
            return u"Файл проекта в кодировке Windows-1251, в ней нет знаков "_s + quoted(missing) + u'.';
    }
    return QString();
}

QString GroupNameFault(const QString &name, lpt::profile::TextEncoding encoding)
{
    if (name.isEmpty())
        return u"У группы нет имени."_s;
    // In INI text "=" ends the key, "[" opens a section and ";" a comment, so such a name would
    // not read back as the same key.
    if (name.contains(u'=') || name.startsWith(u'[') || name.startsWith(u';'))
        return u"Имя группы не может содержать «=» и начинаться с «[» или «;»."_s;
    return NameFault(name, encoding);
}

std::optional<std::vector<int>> ParseChannelList(QStringView text)
{
    // The set sorts the channels and drops repeats: "3,1-4" gives 1, 2, 3, 4.
    std::set<int> channels;
    for (const QStringView part : text.split(u',')) {
        const qsizetype dash = part.indexOf(u'-', 1); // past a sign
        const auto first = channelOf(dash < 0 ? part : part.left(dash));
        // A single number is a range from itself to itself.
        const auto last = dash < 0 ? first : channelOf(part.mid(dash + 1));
        // One bad part, or a range that runs backwards such as "8-1", refuses the whole list.
        if (!first || !last || *last < *first)
            return std::nullopt;
        for (int n = *first; n <= *last; ++n)
            channels.insert(n);
    }
    return std::vector<int>(channels.begin(), channels.end());
}

QString ChannelListText(const std::vector<int> &channels)
{
    QStringList parts;
    // Each pass takes the longest run of consecutive numbers, from i to j. For 1, 2, 3, 7 the
    // first pass stops at j = 2 and gives "1-3", the second gives "7". Only neighbours are
    // compared, so the input must be ascending without repeats.
    for (std::size_t i = 0; i < channels.size();) {
        std::size_t j = i;
        while (j + 1 < channels.size() && channels[j + 1] == channels[j] + 1)
            ++j;
        parts.append(
            j == i ? QString::number(channels[i]) : QString::number(channels[i]) + u'-' + QString::number(channels[j]));
        i = j + 1;
    }
    return parts.join(u',');
}

QString ReadChannelName(const TIniFile &ini, int n, QStringList &refused)
{
    QString name = NormalName(ini.ReadString(ChannelSection(n), NameKey, QString()));
    // A channel without the key gives an empty name, which has no fault, so no line is added for
    // it.
    if (const QString fault = NameFault(name, ini.Document().encoding()); !fault.isEmpty()) {
        refused.append(u"Канал %1: имя не взято. "_s.arg(n) + fault);
        return QString();
    }
    return name;
}

void WriteChannelName(TIniFile &ini, int n, const QString &name)
{
    // An empty name leaves an older key untouched, so the caller erases the section first.
    if (!name.isEmpty())
        ini.WriteString(ChannelSection(n), NameKey, valueOfName(name));
}

std::vector<TChannelGroup> ReadGroups(const TIniFile &ini, QStringList &refused)
{
    std::vector<TChannelGroup> groups;
    const lpt::profile::TextEncoding encoding = ini.Document().encoding();
    for (const QString &key : ini.Document().keyNames(GroupsSection)) {
        const QString name = NormalName(key);
        // Looked up by the key as the file has it, not by the trimmed name.
        const QString text = ini.ReadString(GroupsSection, key, QString());
        QString fault = GroupNameFault(name, encoding);
        const auto channels = ParseChannelList(text);
        if (fault.isEmpty() && !channels)
            fault = u"Каналы "_s + quoted(text)
                + u" не читаются: нужны номера 1–%1 или их промежутки, через запятую."_s.arg(MaxChannelNumber);
        // Compared only with groups already taken: of two names that differ in case alone the
        // first stays, and a refused group does not block a later one of the same name.
        if (fault.isEmpty() && std::any_of(groups.begin(), groups.end(), [&](const TChannelGroup &group) {
                return group.Name.compare(name, Qt::CaseInsensitive) == 0;
            }))
            fault = u"Такая группа уже есть."_s;
        if (!fault.isEmpty()) {
            refused.append(u"Группа "_s + quoted(name) + u" не взята. "_s + fault);
            continue;
        }
        groups.push_back(TChannelGroup {name, *channels});
    }
    return groups;
}

void WriteGroups(TIniFile &ini, const std::vector<TChannelGroup> &groups)
{
    // Without the erasure, the key of a renamed or deleted group would stay in the file and be
    // read again.
    if (ini.SectionExists(GroupsSection))
        ini.EraseSection(GroupsSection);
    for (const TChannelGroup &group : groups)
        ini.WriteString(GroupsSection, group.Name, ChannelListText(group.Channels));
}

} // namespace project
