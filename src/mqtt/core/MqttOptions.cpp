/*
 * Reads the [MQTT] section of an options file into TMqttOptions, or gives the one message that
 * says why it cannot be used. ReadMqttOptions loads the file and passes its bytes to
 * ReadMqttOptionsBytes, which parses them; readDocument then rejects a missing section and unknown
 * keys before readKeys checks the values. All faults go through OptionsReader, which keeps the
 * first, so the order of the checks decides what the user is told. Options are returned only when
 * nothing failed.
 */
#include "mqtt/core/MqttOptions.h"

#include "platform/IniFile.h"
#include "platform/PrivateProfileFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace mqtt {

namespace {

const QString Section = u"MQTT"_s;
// A key that readKeys reads must be listed here too, or readDocument refuses any file that uses
// it.
const std::array<QString, 10> Keys {u"Host"_s, u"Port"_s, u"TLS"_s, u"CAFile"_s, u"ClientId"_s, u"Prefix"_s,
    u"Username"_s, u"PasswordFile"_s, u"Discovery"_s, u"Control"_s};
// MQTT 3.1.1 lets a broker refuse longer client ids; Mosquitto takes more,
// but a clustered broker may not.
constexpr int LongestClientId = 64;
// In bytes, and for the whole file, not just for its first line.
constexpr int LongestPassword = 4096;

QString quoted(const QString &text)
{
    return u"«"_s + text + u"»"_s;
}

// The section's keys as read, and the first fault, said with the file and the key.
class OptionsReader {
public:
    // Keeps references only: the file name and the document must outlive the reader.
    OptionsReader(const QString &fileName, const lpt::profile::PrivateProfile &document)
        : m_fileName(fileName), m_document(document)
    { }

    bool Failed() const { return !m_message.isEmpty(); }
    const QString &Message() const { return m_message; }
    std::optional<QString> Value(const QString &key) const { return m_document.value(Section, key); }

    // Only the first fault is kept, as later ones may merely follow from it. An empty key leaves
    // the key out of the message, for faults of the section as a whole.
    void Fail(const QString &key, const QString &reason)
    {
        if (Failed())
            return;
        m_message = u"Файл MQTT "_s + quoted(m_fileName);
        if (!key.isEmpty())
            m_message += u", ключ "_s + quoted(key);
        m_message += u": "_s + reason + u'.';
    }

    // The default stands in for a missing key only; a key given with an empty value stays empty,
    // and the caller has to check for that.
    QString Text(const QString &key, const QString &def = {}) const { return Value(key).value_or(def); }

    // "0" or "1"; `def` when the key is missing.
    bool Flag(const QString &key)
    {
        const QString value = Text(key, u"0"_s);
        if (value != u"0" && value != u"1")
            Fail(key, u"нужно 0 или 1, а указано "_s + quoted(value));
        return value == u"1";
    }

    int Integer(const QString &key, int def, int low, int high)
    {
        const std::optional<QString> value = Value(key);
        if (!value)
            return def;
        // Nine digits at most, so toInt cannot overflow: 999999999 still fits an int. Anything
        // else, such as "-5" or "80a", becomes -1, which is refused as long as `low` is not
        // negative.
        static const QRegularExpression digits(u"^[0-9]{1,9}$"_s);
        const int number = digits.match(*value).hasMatch() ? value->toInt() : -1;
        if (number < low || number > high)
            Fail(key, u"нужно целое число от %1 до %2, а указано %3"_s.arg(low).arg(high).arg(quoted(*value)));
        // Returned even when out of range; the caller must look at Failed() before using it.
        return number;
    }

    // A file named relative to the options file's folder.
    QString FileName(const QString &key) const
    {
        // With the options in /etc/lpt/mqtt.ini, "ca.pem" gives /etc/lpt/ca.pem, and an absolute
        // path stays as it is. An empty value is passed through, because resolving it would give
        // the folder itself and look like a file given.
        const QString given = Text(key);
        return given.isEmpty() ? given : QFileInfo(m_fileName).dir().absoluteFilePath(given);
    }

private:
    const QString &m_fileName;
    const lpt::profile::PrivateProfile &m_document;
    QString m_message;
};

// A topic level of the host's name: what MQTT's filters would read as
// wild cards or levels is left out.
QString topicSafe(const QString &text)
{
    QString safe = text;
    safe.remove(QRegularExpression(u"[+#/\\s]"_s));
    return safe.isEmpty() ? u"localhost"_s : safe;
}

// Reads on after a fault instead of returning, so `options` may hold unusable values when it ends;
// readDocument throws them away if the reader has failed.
void readKeys(OptionsReader &reader, TMqttOptions &options, const QString &hostName)
{
    options.Host = reader.Text(u"Host"_s);
    if (options.Host.isEmpty())
        reader.Fail(u"Host"_s, u"не указан брокер (имя или IP-адрес)"_s);
    // Read before Port, whose default depends on it.
    options.Tls = reader.Flag(u"TLS"_s);
    options.CaFile = reader.FileName(u"CAFile"_s);
    if (options.Tls && options.CaFile.isEmpty())
        reader.Fail(u"CAFile"_s, u"с TLS=1 нужен файл сертификата центра, подписавшего сертификат брокера"_s);
    // A certificate file without TLS is refused and not ignored, so that nobody takes the
    // connection for an encrypted one.
    if (!options.Tls && !options.CaFile.isEmpty())
        reader.Fail(u"CAFile"_s, u"бывает только с TLS=1"_s);
    options.Port
        = reader.Integer(u"Port"_s, options.Tls ? TMqttOptions::DefaultTlsPort : TMqttOptions::DefaultPort, 1, 65535);
    // Used only in the defaults below; a ClientId or Prefix from the file is checked but never
    // altered.
    const QString host = topicSafe(hostName);
    options.ClientId = reader.Text(u"ClientId"_s, u"lpt-channels-"_s + host);
    if (options.ClientId.isEmpty() || options.ClientId.size() > LongestClientId)
        reader.Fail(u"ClientId"_s, u"нужно имя клиента от 1 до %1 знаков"_s.arg(LongestClientId));
    options.Prefix = reader.Text(u"Prefix"_s, u"lpt-channels/"_s + host);
    // Every level needs at least one character: "home/lpt" passes, while "/home", "home/" and
    // "home//lpt" do not. A wild card has to be kept out because MQTT forbids publishing to a
    // topic that contains one.
    static const QRegularExpression prefix(u"^[^+#/]+(/[^+#/]+)*$"_s);
    if (!prefix.match(options.Prefix).hasMatch())
        reader.Fail(u"Prefix"_s,
            u"нужны уровни темы через «/», без «+» и «#», без «/» в начале и в конце, а указано "_s
                + quoted(options.Prefix));
    options.Username = reader.Text(u"Username"_s);
    const QString passwordFile = reader.FileName(u"PasswordFile"_s);
    if (!passwordFile.isEmpty() && options.Username.isEmpty())
        reader.Fail(u"PasswordFile"_s, u"пароль бывает только с именем пользователя (Username)"_s);
    // The password file is opened only when all the checks above have passed; their fault would be
    // the one told anyway.
    if (!passwordFile.isEmpty() && !reader.Failed())
        if (const QString fault = ReadPasswordFile(passwordFile, options.Password); !fault.isEmpty())
            reader.Fail(u"PasswordFile"_s, fault);
    const QString discovery = reader.Text(u"Discovery"_s);
    if (!discovery.isEmpty() && discovery != u"homeassistant")
        reader.Fail(u"Discovery"_s, u"знаю только homeassistant, а указано "_s + quoted(discovery));
    // Any text counts as on here, since one other than "homeassistant" has already failed the
    // reader.
    options.Discovery = !discovery.isEmpty();
    options.Control = reader.Flag(u"Control"_s);
}

TMqttOptionsRead readDocument(
    const QString &fileName, const lpt::profile::PrivateProfile &document, const QString &hostName)
{
    OptionsReader reader(fileName, document);
    // A section that is there but has no keys is reported in the same way as a missing one.
    if (!document.hasKeys(Section)) {
        reader.Fail({}, u"нет раздела [MQTT]"_s);
        return {std::nullopt, reader.Message()};
    }
    // An unknown key is an error, so that a misspelt one does not quietly leave its default in
    // force. Case does not matter: "host" passes, "Hots" is refused with the list of known keys.
    for (const QString &key : document.keyNames(Section)) {
        const bool known = std::any_of(
            Keys.begin(), Keys.end(), [&](const QString &k) { return k.compare(key, Qt::CaseInsensitive) == 0; });
        if (!known) {
            QStringList names(Keys.begin(), Keys.end());
            reader.Fail(key, u"неизвестный ключ; в разделе [MQTT] бывают "_s + names.join(u", "_s));
            return {std::nullopt, reader.Message()};
        }
    }
    TMqttOptions options;
    readKeys(reader, options, hostName);
    if (reader.Failed())
        return {std::nullopt, reader.Message()};
    return {std::move(options), {}};
}

} // namespace

// Returns an empty string on success and the fault otherwise. `password` is written only at the
// very end, so a failure leaves it as it was.
QString ReadPasswordFile(const QString &fileName, QString &password)
{
    const QFileInfo info(fileName);
    if (!info.exists())
        return u"нет файла пароля "_s + quoted(fileName);
    // The password is for this program's user alone: a file others may
    // read has given it away already, and is not used.
    const auto others
        = QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    // Any one of these bits is enough: mode 0640 is refused for its group read, 0600 passes.
    if (info.permissions() & others)
        return u"файл пароля "_s + quoted(fileName)
            + u" доступен не только владельцу; оставьте доступ только себе: chmod 600"_s;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return u"файл пароля "_s + quoted(fileName) + u" не читается"_s;
    // One byte more than allowed is asked for: getting 4097 shows that the file is too long
    // without reading the rest of it.
    const QByteArray bytes = file.read(LongestPassword + 1);
    if (bytes.size() > LongestPassword)
        return u"файл пароля "_s + quoted(fileName) + u" длиннее %1 байт"_s.arg(LongestPassword);
    // Only the first line counts, without its line end: "abc\r\n" gives "abc". Spaces are kept as
    // part of the password.
    const qsizetype end = bytes.indexOf('\n');
    QByteArray line = end < 0 ? bytes : bytes.left(end);
    if (line.endsWith('\r'))
        line.chop(1);
    if (line.isEmpty())
        return u"файл пароля "_s + quoted(fileName) + u" пуст"_s;
    password = QString::fromUtf8(line);
    return {};
}

TMqttOptionsRead ReadMqttOptions(const QString &fileName, const QString &hostName)
{
    // A file that could not be loaded stops here with the reason, so that it is not mistaken for
    // one without an [MQTT] section.
    lpt::profile::FileContents contents = lpt::profile::readProfileFile(fileName);
    if (contents.state != lpt::profile::FileState::Loaded)
        return {std::nullopt, lpt::profile::unreadableFileMessage(fileName, contents.problem)};
    return ReadMqttOptionsBytes(fileName, contents.bytes, hostName);
}

// Does the same for bytes already in memory. `fileName` still matters: it appears in the messages,
// and CAFile and PasswordFile are resolved against its folder.
TMqttOptionsRead ReadMqttOptionsBytes(const QString &fileName, const QByteArray &bytes, const QString &hostName)
{
    const TIniFile ini(fileName, lpt::profile::FileContents {lpt::profile::FileState::Loaded, bytes});
    return readDocument(fileName, ini.Document(), hostName);
}

} // namespace mqtt
