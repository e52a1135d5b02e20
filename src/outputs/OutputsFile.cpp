#include "outputs/OutputsFile.h"

#include "channels/core/Channels.h"
#include "outputs/InputSections.h"
#include "outputs/ModuleHost.h"
#include "outputs/SectionReader.h"
#include "platform/IniFile.h"
#include "platform/PrivateProfile.h"
#include "platform/PrivateProfileFile.h"

#include <QRegularExpression>

#include <array>
#include <optional>

using namespace Qt::StringLiterals;

namespace outputs {

namespace {

const QString ChannelsKey = u"Channels"_s;
constexpr int LastCoilAddress = 65535;

TModuleSettings readModbusTcp(SectionReader &reader, const TChannelRange &channels)
{
    TModbusTcpSettings settings;
    readModbusAddress(reader, settings);
    settings.FirstCoil = reader.Integer(u"FirstCoil"_s, 0, 0, LastCoilAddress);
    if (channels.Count() > 0 && settings.FirstCoil + channels.Count() - 1 > LastCoilAddress)
        reader.Fail(u"FirstCoil"_s,
            u"катушки с %1 по %2 выходят за последний адрес %3"_s.arg(settings.FirstCoil)
                .arg(settings.FirstCoil + channels.Count() - 1)
                .arg(LastCoilAddress));
    return settings;
}

TModuleSettings readUsbHidRelay(SectionReader &reader, const TChannelRange &)
{
    TUsbHidRelaySettings settings;
    const QString serial = reader.Required(u"Serial"_s, u"не указан серийный номер платы"_s);
    static const QRegularExpression printable(u"^[\\x21-\\x7e]{%1}$"_s.arg(TUsbHidRelaySettings::SerialLength));
    if (!serial.isEmpty() && !printable.match(serial).hasMatch())
        reader.Fail(u"Serial"_s, u"серийный номер платы — пять латинских букв или цифр, а указано "_s + quoted(serial));
    settings.Serial = serial;
    return settings;
}

// The kinds a section may name, each with the keys it reads besides Kind
// and Channels. A new kind is one more entry here and its settings type.
struct KindEntry {
    QString Name;
    QStringList Keys;
    TModuleSettings (*Read)(SectionReader &, const TChannelRange &);
};

const std::array<KindEntry, 2> Kinds {{
    {u"modbus-tcp"_s, {u"Host"_s, u"Port"_s, u"Unit"_s, u"FirstCoil"_s}, readModbusTcp},
    {u"usb-hid-relay"_s, {u"Serial"_s}, readUsbHidRelay},
}};

QString kindNames()
{
    QStringList names;
    for (const KindEntry &kind : Kinds)
        names.append(kind.Name);
    return names.join(u", "_s);
}

TChannelRange readChannels(SectionReader &reader)
{
    const QString text = reader.Required(ChannelsKey, u"не указаны каналы модуля, например Channels=1-16"_s);
    if (reader.Failed())
        return {};
    static const QRegularExpression pattern(u"^([0-9]{1,9})(?:\\s*-\\s*([0-9]{1,9}))?$"_s);
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch()) {
        reader.Fail(
            ChannelsKey, u"неверное значение "_s + quoted(text) + u": нужны каналы через дефис, например 1-16"_s);
        return {};
    }
    TChannelRange range;
    range.First = match.captured(1).toInt();
    range.Last = match.hasCaptured(2) ? match.captured(2).toInt() : range.First;
    if (range.First > range.Last) {
        reader.Fail(ChannelsKey, u"неверное значение "_s + quoted(text) + u": первый канал больше последнего"_s);
        return {};
    }
    if (!IsChannelNumber(range.First) || !IsChannelNumber(range.Last)) {
        reader.Fail(ChannelsKey, u"каналы "_s + range.Text() + u" выходят за пределы 1-%1"_s.arg(MaxChannelNumber));
        return {};
    }
    return range;
}

// One module's section; nullopt with the reader's message on a fault.
std::optional<TOutputModule> readModule(SectionReader &reader)
{
    const QString kindName = reader.Required(KindKey, u"не указан вид модуля: "_s + kindNames());
    if (reader.Failed())
        return std::nullopt;
    const auto kind = std::find_if(Kinds.begin(), Kinds.end(),
        [&](const KindEntry &entry) { return entry.Name.compare(kindName, Qt::CaseInsensitive) == 0; });
    if (kind == Kinds.end()) {
        reader.Fail(KindKey, u"неизвестный вид "_s + quoted(kindName) + u"; известны "_s + kindNames());
        return std::nullopt;
    }
    if (!reader.OnlyKeys(kind->Name, QStringList {KindKey, ChannelsKey} + kind->Keys))
        return std::nullopt;
    TOutputModule module;
    module.Section = reader.Section();
    module.Channels = readChannels(reader);
    if (reader.Failed())
        return std::nullopt;
    module.Settings = kind->Read(reader, module.Channels);
    if (reader.Failed())
        return std::nullopt;
    return module;
}

// The outputs file is ours, written on today's machines: UTF-8, a byte-order
// mark allowed. Only bytes that are not valid UTF-8 are taken for the
// Windows-1251 of the projects, so a file saved by an old editor still reads.
// The profile layer reads a file without a mark as Windows-1251, so valid
// UTF-8 is given the mark it lacks.
lpt::profile::FileContents asUtf8First(QByteArray bytes)
{
    if (lpt::profile::detectEncoding(bytes) == lpt::profile::TextEncoding::Ansi && bytes.isValidUtf8())
        bytes.prepend(lpt::profile::byteOrderMark(lpt::profile::TextEncoding::Utf8Bom));
    return lpt::profile::FileContents {lpt::profile::FileState::Loaded, std::move(bytes)};
}

TOutputsFile malformed(const QString &message)
{
    TOutputsFile file;
    file.Outcome = TOutputsReadOutcome::Malformed;
    file.Message = message;
    return file;
}

TOutputsFile readDocument(const QString &fileName, const lpt::profile::PrivateProfile &document)
{
    TOutputsFile file;
    QStringList seen;
    for (const QString &section : document.sectionNames()) {
        // A header with nothing under it (a note, a module commented out)
        // maps no channels.
        if (!document.hasKeys(section))
            continue;
        SectionReader reader(fileName, document, section);
        if (seen.contains(section, Qt::CaseInsensitive)) {
            reader.Fail({}, u"раздел с таким именем уже есть в файле"_s);
            return malformed(reader.Message());
        }
        seen.append(section);
        // An input's section is read by the inputs' reader.
        if (const std::optional<QString> kindName = reader.Value(KindKey); kindName && IsInputKind(*kindName)) {
            std::optional<TInputSection> input = ReadInputSection(reader, *kindName);
            if (!input)
                return malformed(reader.Message());
            file.Inputs.push_back(std::move(*input));
            continue;
        }
        std::optional<TOutputModule> module = readModule(reader);
        if (!module)
            return malformed(reader.Message());
        for (const TOutputModule &earlier : file.Modules) {
            // One board cannot be two: the second section would never find it.
            const auto *board = std::get_if<TUsbHidRelaySettings>(&module->Settings);
            const auto *earlierBoard = std::get_if<TUsbHidRelaySettings>(&earlier.Settings);
            if (board && earlierBoard && board->Serial == earlierBoard->Serial) {
                reader.Fail(
                    u"Serial"_s, u"плата "_s + board->Serial + u" уже описана в разделе "_s + quoted(earlier.Section));
                return malformed(reader.Message());
            }
            if (earlier.Channels.Overlaps(module->Channels)) {
                reader.Fail(ChannelsKey,
                    u"каналы "_s + module->Channels.Text() + u" пересекаются с каналами "_s + earlier.Channels.Text()
                        + u" раздела "_s + quoted(earlier.Section));
                return malformed(reader.Message());
            }
        }
        file.Modules.push_back(std::move(*module));
    }
    if (file.Modules.empty())
        return malformed(u"Файл "_s + quoted(fileName) + u": в нём нет ни одного модуля."_s);
    file.Outcome = TOutputsReadOutcome::Loaded;
    return file;
}

} // namespace

QString TChannelRange::Text() const
{
    return QString::number(First) + u'-' + QString::number(Last);
}

QString TOutputModule::KindName() const
{
    return Kinds[Settings.index()].Name;
}

QString TOutputModule::Address() const
{
    if (const auto *modbus = std::get_if<TModbusTcpSettings>(&Settings))
        return HostBeforePort(modbus->Host) + u':' + QString::number(modbus->Port);
    return u"USB "_s + std::get<TUsbHidRelaySettings>(Settings).Serial;
}

TOutputsFile ReadOutputsFile(const QString &fileName)
{
    lpt::profile::FileContents contents = lpt::profile::readProfileFile(fileName);
    if (contents.state != lpt::profile::FileState::Loaded) {
        TOutputsFile file;
        file.Outcome = TOutputsReadOutcome::Unreadable;
        file.Message = lpt::profile::unreadableFileMessage(fileName, contents.problem);
        return file;
    }
    const TIniFile ini(fileName, asUtf8First(std::move(contents.bytes)));
    return readDocument(fileName, ini.Document());
}

TOutputsFile ReadOutputsBytes(const QString &fileName, const QByteArray &bytes)
{
    const TIniFile ini(fileName, asUtf8First(bytes));
    return readDocument(fileName, ini.Document());
}

QString CountedNoun(int n, const QString &one, const QString &few, const QString &many)
{
    const int lastTwo = n % 100;
    const int last = n % 10;
    const QString &form = (lastTwo >= 11 && lastTwo <= 14) ? many
        : last == 1                                        ? one
        : (last >= 2 && last <= 4)                         ? few
                                                           : many;
    return QString::number(n) + u' ' + form;
}

} // namespace outputs
