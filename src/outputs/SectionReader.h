#pragma once
// One section of the outputs file being read, for the readers of its
// modules and of its inputs: its values, and the first fault found in it,
// told with the file, the section and the key.
#include "outputs/ModuleHost.h"
#include "outputs/OutputsFile.h"
#include "platform/PrivateProfile.h"

#include <QRegularExpression>

#include <optional>

namespace outputs {

using namespace Qt::StringLiterals;

inline const QString KindKey = QStringLiteral("Kind");

inline QString quoted(const QString &text)
{
    return u"«"_s + text + u"»"_s;
}

// One section being read: its values, and the first fault found in it,
// told with the file, the section and the key.
class SectionReader {
public:
    SectionReader(const QString &fileName, const lpt::profile::PrivateProfile &document, const QString &section)
        : m_fileName(fileName), m_document(document), m_section(section)
    { }

    const QString &Section() const { return m_section; }
    bool Failed() const { return !m_message.isEmpty(); }
    const QString &Message() const { return m_message; }

    std::optional<QString> Value(const QString &key) const { return m_document.value(m_section, key); }

    void Fail(const QString &key, const QString &reason)
    {
        if (Failed())
            return;
        m_message = u"Файл "_s + quoted(m_fileName) + u", раздел "_s + quoted(m_section);
        if (!key.isEmpty())
            m_message += u", ключ "_s + quoted(key);
        m_message += u": "_s + reason + u'.';
    }

    // The key's text; a missing or empty one is the fault `missing`.
    QString Required(const QString &key, const QString &missing)
    {
        const std::optional<QString> value = Value(key);
        if (!value || value->isEmpty()) {
            Fail(key, missing);
            return {};
        }
        return *value;
    }

    // Every key of the section is one of `keys`, and none is given twice.
    // A key the kind does not read is most likely a misspelt one that would
    // silently leave its default in force; a key given twice would have its
    // second value silently ignored.
    bool OnlyKeys(const QString &kindName, const QStringList &keys)
    {
        QStringList seen;
        for (const QString &key : m_document.keyNames(m_section)) {
            if (!keys.contains(key, Qt::CaseInsensitive)) {
                Fail(key, u"неизвестный ключ для вида "_s + kindName + u"; бывают "_s + keys.join(u", "_s));
                return false;
            }
            if (seen.contains(key, Qt::CaseInsensitive)) {
                Fail(key, u"ключ с таким именем уже есть в разделе"_s);
                return false;
            }
            seen.append(key);
        }
        return true;
    }

    // A decimal number within [low, high]; `def` when the key is missing.
    int Integer(const QString &key, int def, int low, int high)
    {
        const std::optional<QString> value = Value(key);
        if (!value)
            return def;
        static const QRegularExpression digits(u"^[0-9]{1,9}$"_s);
        const int number = digits.match(*value).hasMatch() ? value->toInt() : -1;
        if (number < low || number > high) {
            Fail(key,
                u"неверное значение "_s + quoted(*value) + u": нужно целое число от %1 до %2"_s.arg(low).arg(high));
            return def;
        }
        return number;
    }

private:
    const QString &m_fileName;
    const lpt::profile::PrivateProfile &m_document;
    QString m_section;
    QString m_message;
};

// Host, Port and Unit, as a module's section and an input's say them.
template<typename Settings> void readModbusAddress(SectionReader &reader, Settings &settings)
{
    const QString host = reader.Required(u"Host"_s, u"не указан адрес модуля (имя или IP-адрес)"_s);
    const THostParse parsed = ParseModuleHost(host);
    if (!host.isEmpty() && !parsed.Fault.isEmpty())
        reader.Fail(u"Host"_s, parsed.Fault);
    settings.Host = parsed.Host;
    settings.Port = reader.Integer(u"Port"_s, TModbusTcpSettings::DefaultPort, 1, 65535);
    settings.Unit = reader.Integer(u"Unit"_s, TModbusTcpSettings::DefaultUnit, 0, 255);
}

// One of `names` (any case), its index; the fault names them all.
inline int chosen(SectionReader &reader, const QString &key, const QStringList &names, int def)
{
    const std::optional<QString> value = reader.Value(key);
    if (!value)
        return def;
    for (int i = 0; i < names.size(); ++i)
        if (names[i].compare(*value, Qt::CaseInsensitive) == 0)
            return i;
    reader.Fail(key, u"неверное значение "_s + quoted(*value) + u": бывает "_s + names.join(u", "_s));
    return def;
}

// Device, Baud, Parity, StopBits and Unit, as a bus's board and an input on the bus say them.
inline void readRtuLine(SectionReader &reader, TModbusRtuSettings &settings)
{
    static const QStringList bauds {
        u"1200"_s, u"2400"_s, u"4800"_s, u"9600"_s, u"19200"_s, u"38400"_s, u"57600"_s, u"115200"_s};
    settings.Device = reader.Required(u"Device"_s, u"не указано устройство шины, например Device=/dev/ttyUSB0"_s);
    settings.Baud = bauds[chosen(reader, u"Baud"_s, bauds, static_cast<int>(bauds.indexOf(u"9600"_s)))].toInt();
    settings.Parity
        = static_cast<TModbusRtuSettings::TParity>(chosen(reader, u"Parity"_s, {u"none"_s, u"even"_s, u"odd"_s}, 0));
    settings.StopBits = 1 + chosen(reader, u"StopBits"_s, {u"1"_s, u"2"_s}, 0);
    settings.Unit = reader.Integer(u"Unit"_s, TModbusRtuSettings::DefaultUnit, 1, 247);
}

// Chip, as a GPIO section and a GPIO input's say it: a name, a /dev path or a label.
inline QString readGpioChip(SectionReader &reader)
{
    QString chip = reader.Required(u"Chip"_s, u"не указана микросхема GPIO, например Chip=gpiochip0"_s);
    if (!chip.isEmpty() && chip.contains(u'/') && !chip.startsWith(u"/dev/"_s))
        reader.Fail(u"Chip"_s,
            u"микросхема — имя (gpiochip0), путь в /dev (/dev/gpiochip0) или метка, а указано "_s + quoted(chip));
    return chip;
}

} // namespace outputs
