/*
 * Turns one input section of the outputs file into a TInputSection, and gives an input's kind and
 * place back as text. A table ties each kind's name to its keys and to the function that reads
 * them: ReadInputSection finds the entry, has the section's keys checked against it, reads the
 * keys common to all inputs and leaves the rest to the entry's function. Faults go to the
 * SectionReader, so the small readers carry on after one, and their result is dropped once the
 * reader has failed.
 */
#include "outputs/InputSections.h"

#include "outputs/SectionReader.h"

#include <array>

namespace outputs {

namespace {

constexpr int LastInputAddress = 65535;

// Input and Register, as a module's input and a bus board's say them.
template<typename Settings> void readModbusInput(SectionReader &reader, Settings &settings)
{
    // Absence is checked apart because 0 is a real input number and also the default handed to
    // Integer: without this, a forgotten key would quietly mean input 0.
    if (!reader.Value(u"Input"_s))
        reader.Fail(u"Input"_s, u"не указан номер входа модуля, например Input=0"_s);
    settings.Input = reader.Integer(u"Input"_s, 0, 0, LastInputAddress);
    const QString kind = reader.Value(u"Register"_s).value_or(u"input"_s);
    settings.Coil = kind.compare(u"coil"_s, Qt::CaseInsensitive) == 0;
    // A missing key has already become "input", so only a word that is neither is refused:
    // Register=COIL sets Coil, while Register=holding fails.
    if (!settings.Coil && kind.compare(u"input"_s, Qt::CaseInsensitive) != 0)
        reader.Fail(u"Register"_s, u"неверное значение "_s + quoted(kind) + u": бывают input и coil"_s);
}

TInputSettings readModbusTcpInput(SectionReader &reader)
{
    TModbusTcpInputSettings settings;
    readModbusAddress(reader, settings);
    readModbusInput(reader, settings);
    return settings;
}

TInputSettings readModbusRtuInput(SectionReader &reader)
{
    TModbusRtuInputSettings settings;
    readRtuLine(reader, settings.Bus);
    readModbusInput(reader, settings);
    return settings;
}

QString inputText(bool coil, int input)
{
    return (coil ? u", катушка "_s : u", вход "_s) + QString::number(input);
}

TInputSettings readGpioInput(SectionReader &reader)
{
    TGpioInputSettings settings;
    settings.Chip = readGpioChip(reader);
    if (!reader.Value(u"Line"_s))
        reader.Fail(u"Line"_s, u"не указана линия микросхемы, например Line=5"_s);
    settings.Line = reader.Integer(u"Line"_s, 0, 0, LastInputAddress);
    return settings;
}

// The input kinds, each with the keys it reads besides Kind, Action and
// ActiveLow. A new kind is one more entry here, its settings type and its reader.
struct InputKindEntry {
    QString Name;
    QStringList Keys;
    TInputSettings (*Read)(SectionReader &);
};

// In the order of TInputSettings' types.
const std::array<InputKindEntry, 3> InputKinds {{
    {u"modbus-tcp-input"_s, {u"Host"_s, u"Port"_s, u"Unit"_s, u"Input"_s, u"Register"_s}, readModbusTcpInput},
    {u"gpio-input"_s, {u"Chip"_s, u"Line"_s}, readGpioInput},
    {u"modbus-rtu-input"_s, {u"Device"_s, u"Baud"_s, u"Parity"_s, u"StopBits"_s, u"Unit"_s, u"Input"_s, u"Register"_s},
        readModbusRtuInput},
}};

// Matched without regard to case. The order here is also the order in which a fault's message
// lists the names.
const std::array<std::pair<QString, TInputAction>, 5> Actions {{
    {u"start"_s, TInputAction::Start},
    {u"pause"_s, TInputAction::Pause},
    {u"stop"_s, TInputAction::Stop},
    {u"all-off"_s, TInputAction::AllOff},
    {u"emergency-stop"_s, TInputAction::EmergencyStop},
}};

const InputKindEntry *findKind(const QString &kindName)
{
    for (const InputKindEntry &kind : InputKinds)
        if (kind.Name.compare(kindName, Qt::CaseInsensitive) == 0)
            return &kind;
    return nullptr;
}

QString actionNames()
{
    QStringList names;
    for (const auto &[name, action] : Actions)
        names.append(name);
    return names.join(u", "_s);
}

} // namespace

bool IsInputKind(const QString &kindName)
{
    return findKind(kindName) != nullptr;
}

QStringList InputKindNames()
{
    QStringList names;
    for (const InputKindEntry &kind : InputKinds)
        names.append(kind.Name);
    return names;
}

std::optional<TInputSection> ReadInputSection(SectionReader &reader, const QString &kindName)
{
    // The caller asks IsInputKind first: an unknown kind returns nullopt here with no message set.
    const InputKindEntry *kind = findKind(kindName);
    if (!kind || !reader.OnlyKeys(kind->Name, QStringList {KindKey, u"Action"_s, u"ActiveLow"_s} + kind->Keys))
        return std::nullopt;
    TInputSection input;
    input.Section = reader.Section();
    const QString action = reader.Required(u"Action"_s, u"не указано, что делает вход: "_s + actionNames());
    if (reader.Failed())
        return std::nullopt;
    const auto found = std::find_if(Actions.begin(), Actions.end(),
        [&](const auto &entry) { return entry.first.compare(action, Qt::CaseInsensitive) == 0; });
    if (found == Actions.end()) {
        reader.Fail(u"Action"_s, u"неверное значение "_s + quoted(action) + u"; бывают "_s + actionNames());
        return std::nullopt;
    }
    input.Action = found->second;
    input.ActiveLow = reader.Integer(u"ActiveLow"_s, 0, 0, 1) == 1;
    // Comes after the common keys; a fault in ActiveLow or in the kind's own keys is caught by the
    // one test below.
    input.Settings = kind->Read(reader);
    if (reader.Failed())
        return std::nullopt;
    return input;
}

// The variant's index picks the table row, so a row out of step with TInputSettings would still
// compile and give the wrong name.
QString TInputSection::KindName() const
{
    return InputKinds[Settings.index()].Name;
}

QString TInputSection::Where() const
{
    // One overload for each settings type: a new kind without one does not compile. Host ::1, port
    // 502 and coil 3 read as "[::1]:502, катушка 3".
    struct TWhere {
        QString operator()(const TModbusTcpInputSettings &modbus) const
        {
            return HostBeforePort(modbus.Host) + u':' + QString::number(modbus.Port)
                + inputText(modbus.Coil, modbus.Input);
        }
        QString operator()(const TModbusRtuInputSettings &bus) const
        {
            return bus.Bus.Device + u' ' + bus.Bus.LineText() + u", unit "_s + QString::number(bus.Bus.Unit)
                + inputText(bus.Coil, bus.Input);
        }
        QString operator()(const TGpioInputSettings &gpio) const
        {
            return gpio.Chip + u" линия "_s + QString::number(gpio.Line);
        }
    };
    return std::visit(TWhere {}, Settings);
}

} // namespace outputs
