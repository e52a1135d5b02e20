/*
 * Reads the outputs file into modules and inputs, or into one message saying why it cannot be
 * used. The bytes are first settled as UTF-8 or Windows-1251, then readDocument goes through the
 * sections: each is read by the function its Kind selects from a table, and each module is
 * compared with those before it for shared boards, coils, lines and channels. Inputs are checked
 * against the rest only after all sections are read. Functions report faults through the
 * SectionReader and return whatever they have, so a caller must ask Failed before using a result.
 */
#include "outputs/OutputsFile.h"

#include "channels/core/Channels.h"
#include "outputs/InputSections.h"
#include "outputs/ModuleHost.h"
#include "outputs/SectionReader.h"
#include "platform/IniFile.h"
#include "platform/PrivateProfile.h"
#include "platform/PrivateProfileFile.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <optional>

using namespace Qt::StringLiterals;

namespace outputs {

namespace {

const QString ChannelsKey = u"Channels"_s;
constexpr int LastCoilAddress = 65535;
// A chip's line numbers are the kernel's offsets; no chip has more.
constexpr int LastLineNumber = 65535;

// The first coil (or register) of a Modbus bank, the whole bank within the addresses.
int readFirstCoil(SectionReader &reader, const TChannelRange &channels)
{
    // The last coil counts too: FirstCoil=65530 with 16 channels would end at 65545, past 65535,
    // and is refused, while 65520 ends exactly at 65535.
    const int first = reader.Integer(u"FirstCoil"_s, 0, 0, LastCoilAddress);
    if (channels.Count() > 0 && first + channels.Count() - 1 > LastCoilAddress)
        reader.Fail(u"FirstCoil"_s,
            u"катушки с %1 по %2 выходят за последний адрес %3"_s.arg(first)
                .arg(first + channels.Count() - 1)
                .arg(LastCoilAddress));
    return first;
}

TModuleSettings readModbusTcp(SectionReader &reader, const TChannelRange &channels)
{
    TModbusTcpSettings settings;
    readModbusAddress(reader, settings);
    settings.FirstCoil = readFirstCoil(reader, channels);
    return settings;
}

TModuleSettings readUsbHidRelay(SectionReader &reader, const TChannelRange &)
{
    TUsbHidRelaySettings settings;
    const QString serial = reader.Required(u"Serial"_s, u"не указан серийный номер платы"_s);
    // Printable ASCII without the space, exactly SerialLength characters. An empty serial is not
    // matched, for Required has already reported the missing key.
    static const QRegularExpression printable(u"^[\\x21-\\x7e]{%1}$"_s.arg(TUsbHidRelaySettings::SerialLength));
    if (!serial.isEmpty() && !printable.match(serial).hasMatch())
        reader.Fail(u"Serial"_s, u"серийный номер платы — пять латинских букв или цифр, а указано "_s + quoted(serial));
    settings.Serial = serial;
    return settings;
}

TModuleSettings readModbusRtu(SectionReader &reader, const TChannelRange &channels)
{
    TModbusRtuSettings settings;
    readRtuLine(reader, settings);
    // The choice is cast straight to the enum, so the words must stand in the order of TRegisters.
    settings.Registers
        = static_cast<TModbusRtuSettings::TRegisters>(chosen(reader, u"Registers"_s, {u"coils"_s, u"holding"_s}, 0));
    settings.FirstCoil = readFirstCoil(reader, channels);
    return settings;
}

// Shared by the output and input checks. The fault is put on the section being checked, and the
// message names the earlier one with both sets of line settings.
void failOtherLine(
    SectionReader &reader, const TModbusRtuSettings &bus, const TModbusRtuSettings &earlier, const QString &section)
{
    reader.Fail(u"Device"_s,
        u"шина "_s + bus.Device + u" описана в разделе "_s + quoted(section) + u" с настройками "_s + earlier.LineText()
            + u", а здесь "_s + bus.LineText() + u"; у всех плат одной шины настройки одни"_s);
}

// An input on a bus: the bus is one line, read by the inputs alone. The
// outputs' bus has a master of its own (RtuBus.h), and a bus has one.
void checkInputBus(SectionReader &reader, const TInputSection &input, const TOutputsFile &file)
{
    const auto *bus = std::get_if<TModbusRtuInputSettings>(&input.Settings);
    if (!bus)
        return;
    // Every output module is looked at, wherever it stands in the file, since this runs after all
    // of them are read.
    for (const TOutputModule &module : file.Modules) {
        const auto *outputs = std::get_if<TModbusRtuSettings>(&module.Settings);
        if (outputs && outputs->Device == bus->Bus.Device) {
            reader.Fail(u"Device"_s,
                u"на шине "_s + bus->Bus.Device + u" выходы раздела "_s + quoted(module.Section)
                    + u"; входы читаются только на шине без выходов"_s);
            return;
        }
    }
    // Stops at the input itself, found by its address, so each pair of inputs is compared once and
    // the later section gets the message. Inputs may share a bus when their line settings agree.
    for (const TInputSection &earlier : file.Inputs) {
        if (&earlier == &input)
            return;
        const auto *earlierBus = std::get_if<TModbusRtuInputSettings>(&earlier.Settings);
        if (earlierBus && earlierBus->Bus.Device == bus->Bus.Device && !bus->Bus.SameLine(earlierBus->Bus)) {
            failOtherLine(reader, bus->Bus, earlierBus->Bus, earlier.Section);
            return;
        }
    }
}

// A GPIO line is one request's: an output's, or one input's.
void checkInputLine(SectionReader &reader, const TInputSection &input, const TOutputsFile &file)
{
    const auto *line = std::get_if<TGpioInputSettings>(&input.Settings);
    if (!line)
        return;
    // The section that already has the line; empty while none is found. An output is looked for
    // first, and once one holds the line the inputs are not searched.
    QString holder;
    for (const TOutputModule &module : file.Modules) {
        const auto *lines = std::get_if<TGpioSettings>(&module.Settings);
        if (lines && lines->Chip == line->Chip
            && std::find(lines->Lines.begin(), lines->Lines.end(), line->Line) != lines->Lines.end())
            holder = module.Section;
    }
    for (const TInputSection &earlier : file.Inputs) {
        // The input is recognised by address, so it must be the element of file.Inputs itself: a
        // copy would find its own line already taken.
        if (&earlier == &input || !holder.isEmpty())
            break;
        const auto *other = std::get_if<TGpioInputSettings>(&earlier.Settings);
        if (other && other->Chip == line->Chip && other->Line == line->Line)
            holder = earlier.Section;
    }
    if (!holder.isEmpty())
        reader.Fail(u"Line"_s,
            u"линия %1 микросхемы %2 уже описана в разделе "_s.arg(line->Line).arg(line->Chip) + quoted(holder));
}

// Sections that name one bus: its line is one, and no two of them drive
// the same coil of one board.
void checkSameBus(SectionReader &reader, const TOutputModule &module, const TOutputModule &earlier)
{
    // Only two modbus-rtu sections with the same Device have anything to compare here.
    const auto *bus = std::get_if<TModbusRtuSettings>(&module.Settings);
    const auto *earlierBus = std::get_if<TModbusRtuSettings>(&earlier.Settings);
    if (!bus || !earlierBus || bus->Device != earlierBus->Device)
        return;
    if (!bus->SameLine(*earlierBus)) {
        failOtherLine(reader, *bus, *earlierBus, earlier.Section);
        return;
    }
    // TChannelRange serves for coil numbers here, for its Overlaps and Text. Eight channels from
    // FirstCoil=0 take 0-7: a section from 8 on the same board is fine, one from 4 overlaps.
    const TChannelRange coils {bus->FirstCoil, bus->FirstCoil + module.Channels.Count() - 1};
    const TChannelRange earlierCoils {earlierBus->FirstCoil, earlierBus->FirstCoil + earlier.Channels.Count() - 1};
    // Coils and holding registers are numbered apart, so the same numbers on one board clash only
    // when both sections use the same Registers.
    if (bus->Unit == earlierBus->Unit && bus->Registers == earlierBus->Registers && coils.Overlaps(earlierCoils))
        reader.Fail(u"FirstCoil"_s,
            u"плата %1 на шине "_s.arg(bus->Unit) + bus->Device + u": выходы "_s + coils.Text()
                + u" пересекаются с выходами "_s + earlierCoils.Text() + u" раздела "_s + quoted(earlier.Section));
}

// "0-7", "17,27,22", "0-3, 8": each line once, no more than a request takes.
std::vector<int> readLines(SectionReader &reader, const TChannelRange &channels)
{
    const QString key = u"Lines"_s;
    const QString text = reader.Required(key, u"не указаны линии, например Lines=0-7 или Lines=17,27,22"_s);
    if (reader.Failed())
        return {};
    // At most five digits, so toInt cannot overflow; a number such as 99999 passes here and is
    // refused by the range check. An empty item, as in "1,,2", does not match and is a fault.
    static const QRegularExpression item(u"^\\s*([0-9]{1,5})(?:\\s*-\\s*([0-9]{1,5}))?\\s*$"_s);
    const QString bad = u"неверное значение "_s + quoted(text) + u": "_s;
    std::vector<int> lines;
    for (const QString &part : text.split(u',')) {
        const QRegularExpressionMatch match = item.match(part);
        if (!match.hasMatch()) {
            reader.Fail(key, bad + u"нужны номера линий через запятую или дефис, например 0-7 или 17,27,22"_s);
            return {};
        }
        const int first = match.captured(1).toInt();
        // A number alone is a run of one: "8" gives first and last 8.
        const int last = match.hasCaptured(2) ? match.captured(2).toInt() : first;
        if (first > last || last > LastLineNumber) {
            reader.Fail(key,
                bad
                    + u"линии %1-%2 — не диапазон от меньшей к большей до %3"_s.arg(first).arg(last).arg(
                        LastLineNumber));
            return {};
        }
        // The list may grow to one more than MaxLines and no further. That is enough for the check
        // after the loops to see the excess, and keeps "0-65535" from filling the list and
        // searching it for every line.
        for (int line = first; line <= last && static_cast<int>(lines.size()) <= TGpioSettings::MaxLines; ++line) {
            if (std::find(lines.begin(), lines.end(), line) != lines.end()) {
                reader.Fail(key, bad + u"линия %1 названа дважды"_s.arg(line));
                return {};
            }
            lines.push_back(line);
        }
    }
    // Has to come before the comparison with the channels: the list was cut short, so its size
    // would be a wrong count to put in that message.
    if (static_cast<int>(lines.size()) > TGpioSettings::MaxLines) {
        reader.Fail(key, bad + u"в одном разделе не больше %1 линий"_s.arg(TGpioSettings::MaxLines));
        return {};
    }
    if (channels.Count() > 0 && static_cast<int>(lines.size()) != channels.Count())
        reader.Fail(key,
            u"линий %1, а каналов %2 (%3): нужно по линии на канал"_s.arg(lines.size())
                .arg(channels.Count())
                .arg(channels.Text()));
    // The lines keep the order in which the file names them; they are not sorted.
    return lines;
}

TModuleSettings readGpio(SectionReader &reader, const TChannelRange &channels)
{
    TGpioSettings settings;
    settings.Chip = readGpioChip(reader);
    // Lines are read only when no fault stands so far. ActiveLow is read either way, and
    // readModule drops the settings if anything failed.
    if (!reader.Failed())
        settings.Lines = readLines(reader, channels);
    settings.ActiveLow = reader.Integer(u"ActiveLow"_s, 0, 0, 1) == 1;
    return settings;
}

// The kinds a section may name, each with the keys it reads besides Kind
// and Channels. A new kind is one more entry here and its settings type.
struct KindEntry {
    // Compared without regard to case; this spelling is the one KindName and the messages give.
    QString Name;
    QStringList Keys;
    TModuleSettings (*Read)(SectionReader &, const TChannelRange &);
};

// The rows follow the order of the types in TModuleSettings, because KindName uses the variant's
// index as the row.
const std::array<KindEntry, 4> Kinds {{
    {u"modbus-tcp"_s, {u"Host"_s, u"Port"_s, u"Unit"_s, u"FirstCoil"_s}, readModbusTcp},
    {u"usb-hid-relay"_s, {u"Serial"_s}, readUsbHidRelay},
    {u"modbus-rtu"_s, {u"Device"_s, u"Baud"_s, u"Parity"_s, u"StopBits"_s, u"Unit"_s, u"FirstCoil"_s, u"Registers"_s},
        readModbusRtu},
    {u"gpio"_s, {u"Chip"_s, u"Lines"_s, u"ActiveLow"_s}, readGpio},
}};

// A line of a chip held by an earlier section too: the second request
// would find it busy.
std::optional<int> sharedLine(const TOutputModule &module, const TOutputModule &earlier)
{
    const auto *lines = std::get_if<TGpioSettings>(&module.Settings);
    const auto *earlierLines = std::get_if<TGpioSettings>(&earlier.Settings);
    if (!lines || !earlierLines || lines->Chip != earlierLines->Chip)
        return std::nullopt;
    // The first shared line in the later section's order: 17,27,22 against 22,27 gives 27. One is
    // enough for the message.
    for (const int line : lines->Lines)
        if (std::find(earlierLines->Lines.begin(), earlierLines->Lines.end(), line) != earlierLines->Lines.end())
            return line;
    return std::nullopt;
}

QString kindNames()
{
    QStringList names;
    for (const KindEntry &kind : Kinds)
        names.append(kind.Name);
    return names.join(u", "_s);
}

// Returns a default range on a fault, which the caller tells from a real one by Failed.
TChannelRange readChannels(SectionReader &reader)
{
    const QString text = reader.Required(ChannelsKey, u"не указаны каналы модуля, например Channels=1-16"_s);
    if (reader.Failed())
        return {};
    // Nine digits at most, so both numbers fit an int and the limits can be checked afterwards.
    // The spaces allowed are those around the hyphen.
    static const QRegularExpression pattern(u"^([0-9]{1,9})(?:\\s*-\\s*([0-9]{1,9}))?$"_s);
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch()) {
        reader.Fail(
            ChannelsKey, u"неверное значение "_s + quoted(text) + u": нужны каналы через дефис, например 1-16"_s);
        return {};
    }
    TChannelRange range;
    range.First = match.captured(1).toInt();
    // "Channels=5" is the range 5-5.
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
    // Input kinds never get here, for readDocument hands their sections to ReadInputSection; the
    // names listed in the messages are the output kinds alone.
    const QString kindName = reader.Required(KindKey, u"не указан вид модуля: "_s + kindNames());
    if (reader.Failed())
        return std::nullopt;
    const auto kind = std::find_if(Kinds.begin(), Kinds.end(),
        [&](const KindEntry &entry) { return entry.Name.compare(kindName, Qt::CaseInsensitive) == 0; });
    if (kind == Kinds.end()) {
        reader.Fail(KindKey, u"неизвестный вид "_s + quoted(kindName) + u"; известны "_s + kindNames());
        return std::nullopt;
    }
    // Unlisted keys are looked for before any value is read, with the kind's own keys added to the
    // two that every module has.
    if (!reader.OnlyKeys(kind->Name, QStringList {KindKey, ChannelsKey} + kind->Keys))
        return std::nullopt;
    TOutputModule module;
    module.Section = reader.Section();
    // The channels come before the settings because the kinds' readers check their coils or lines
    // against the number of channels.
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
    // "Реле" in Windows-1251 starts with D0 E5, which is not valid UTF-8, so those bytes stay as
    // they are; in UTF-8 it starts with D0 A0 and gets the mark. Plain ASCII is valid UTF-8 and
    // gets it too, with no change to its text.
    if (lpt::profile::detectEncoding(bytes) == lpt::profile::TextEncoding::Ansi && bytes.isValidUtf8())
        bytes.prepend(lpt::profile::byteOrderMark(lpt::profile::TextEncoding::Utf8Bom));
    return lpt::profile::FileContents {lpt::profile::FileState::Loaded, std::move(bytes)};
}

// Starts from a fresh TOutputsFile, so none of the sections read before the fault reach the
// caller.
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
        // Names that differ only in case count as one: [Relay] and [RELAY] are refused. Sections
        // without keys were skipped above and are not remembered.
        if (seen.contains(section, Qt::CaseInsensitive)) {
            reader.Fail({}, u"раздел с таким именем уже есть в файле"_s);
            return malformed(reader.Message());
        }
        seen.append(section);
        // An input's section is read by the inputs' reader.
        if (const std::optional<QString> kindName = reader.Value(KindKey); kindName && IsInputKind(*kindName)) {
            // Only the section itself is checked at this point; clashes with other sections wait
            // for the last loop.
            std::optional<TInputSection> input = ReadInputSection(reader, *kindName);
            if (!input)
                return malformed(reader.Message());
            file.Inputs.push_back(std::move(*input));
            continue;
        }
        std::optional<TOutputModule> module = readModule(reader);
        if (!module)
            return malformed(reader.Message());
        // The new module is added only after this loop, so it is never compared with itself, each
        // pair is checked once, and a clash is reported on the later section.
        for (const TOutputModule &earlier : file.Modules) {
            // One board cannot be two: the second section would never find it.
            const auto *board = std::get_if<TUsbHidRelaySettings>(&module->Settings);
            const auto *earlierBoard = std::get_if<TUsbHidRelaySettings>(&earlier.Settings);
            if (board && earlierBoard && board->Serial == earlierBoard->Serial) {
                reader.Fail(
                    u"Serial"_s, u"плата "_s + board->Serial + u" уже описана в разделе "_s + quoted(earlier.Section));
                return malformed(reader.Message());
            }
            checkSameBus(reader, *module, earlier);
            if (reader.Failed())
                return malformed(reader.Message());
            if (const std::optional<int> line = sharedLine(*module, earlier)) {
                reader.Fail(u"Lines"_s,
                    u"линия %1 микросхемы %2 уже описана в разделе "_s.arg(*line).arg(
                        std::get<TGpioSettings>(module->Settings).Chip)
                        + quoted(earlier.Section));
                return malformed(reader.Message());
            }
            // Overlapping by a single channel is enough: 1-16 and 16-20 clash over 16.
            if (earlier.Channels.Overlaps(module->Channels)) {
                reader.Fail(ChannelsKey,
                    u"каналы "_s + module->Channels.Text() + u" пересекаются с каналами "_s + earlier.Channels.Text()
                        + u" раздела "_s + quoted(earlier.Section));
                return malformed(reader.Message());
            }
        }
        file.Modules.push_back(std::move(*module));
    }
    // A file with inputs alone is refused as well.
    if (file.Modules.empty())
        return malformed(u"Файл "_s + quoted(fileName) + u": в нём нет ни одного модуля."_s);
    // A second pass, because an input may stand above the output section that uses its bus or
    // line. It goes by reference, as the checks know the input by its address, and a reader is
    // made anew for each so that the message names the right section.
    for (const TInputSection &input : file.Inputs) {
        SectionReader reader(fileName, document, input.Section);
        checkInputBus(reader, input, file);
        checkInputLine(reader, input, file);
        if (reader.Failed())
            return malformed(reader.Message());
    }
    // Set last, once every check has passed.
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
    if (const auto *bus = std::get_if<TModbusRtuSettings>(&Settings))
        return bus->Device + u' ' + bus->LineText() + u", unit "_s + QString::number(bus->Unit);
    // Lines given as "0-3, 8" appear here as "0-3,8".
    if (const auto *gpio = std::get_if<TGpioSettings>(&Settings))
        return gpio->Chip + u" линии "_s + LinesText(gpio->Lines);
    // What is left must be a USB board: a new kind without a branch above would make std::get
    // throw std::bad_variant_access.
    return u"USB "_s + std::get<TUsbHidRelaySettings>(Settings).Serial;
}

QString TModbusRtuSettings::LineText() const
{
    // Indexed by the Parity enum, so the letters must keep its order. 9600 baud with no parity and
    // one stop bit reads "9600 8N1".
    static const std::array<QChar, 3> parities {u'N', u'E', u'O'};
    return QString::number(Baud) + u" 8"_s + parities[static_cast<std::size_t>(Parity)] + QString::number(StopBits);
}

// Joins only neighbours that rise by one and keeps the given order: {0,1,2,3,8} gives "0-3,8",
// {17,27,22} stays "17,27,22" and {3,2,1} stays "3,2,1". An empty list gives an empty text.
QString LinesText(const std::vector<int> &lines)
{
    QStringList runs;
    for (std::size_t i = 0; i < lines.size();) {
        std::size_t end = i;
        while (end + 1 < lines.size() && lines[end + 1] == lines[end] + 1)
            ++end;
        runs.append(end > i ? u"%1-%2"_s.arg(lines[i]).arg(lines[end]) : QString::number(lines[i]));
        // Goes on past the whole run; end is at least i, so the loop moves forward each time.
        i = end + 1;
    }
    return runs.join(u","_s);
}

TOutputsFile ReadOutputsFile(const QString &fileName)
{
    lpt::profile::FileContents contents = lpt::profile::readProfileFile(fileName);
    // A file that could not be read is told apart from one whose contents are wrong: Unreadable
    // here, Malformed from readDocument.
    if (contents.state != lpt::profile::FileState::Loaded) {
        TOutputsFile file;
        file.Outcome = TOutputsReadOutcome::Unreadable;
        file.Message = lpt::profile::unreadableFileMessage(fileName, contents.problem);
        return file;
    }
    const TIniFile ini(fileName, asUtf8First(std::move(contents.bytes)));
    return readDocument(fileName, ini.Document());
}

// Takes the same path as ReadOutputsFile once the bytes are there, so the outcome is Loaded or
// Malformed, never Unreadable.
TOutputsFile ReadOutputsBytes(const QString &fileName, const QByteArray &bytes)
{
    const TIniFile ini(fileName, asUtf8First(bytes));
    return readDocument(fileName, ini.Document());
}

// Chooses the Russian form that goes with a number, and puts the number before it.
QString CountedNoun(int n, const QString &one, const QString &few, const QString &many)
{
    const int lastTwo = n % 100;
    const int last = n % 10;
    // 11 to 14 are tested first, since their last digit alone would mislead: 1 and 21 take `one`,
    // 2 and 24 take `few`, while 0, 5, 11 and 112 take `many`.
    const QString &form = (lastTwo >= 11 && lastTwo <= 14) ? many
        : last == 1                                        ? one
        : (last >= 2 && last <= 4)                         ? few
                                                           : many;
    return QString::number(n) + u' ' + form;
}

} // namespace outputs
