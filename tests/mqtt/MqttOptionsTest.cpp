// The options file of --mqtt: the defaults a bare file gets, each fault
// refused with its key, and the password file kept to its owner.
#include "mqtt/core/MqttOptions.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

using namespace Qt::StringLiterals;

namespace {

// Options text is handed to the reader as bytes, under a file name that need not exist, and each
// test looks at the options it yields or at the message given in their place. read() fixes the
// host name to stage-left, which makes the names derived from it predictable, and its default path
// is the one the fault tests look for in the message. The password tests need a real folder
// instead, because there the reader opens a second file and looks at its permissions.
mqtt::TMqttOptionsRead read(const QByteArray &text, const QString &file = u"/etc/lpt-channels/mqtt.ini"_s)
{
    return mqtt::ReadMqttOptionsBytes(file, text, u"stage-left"_s);
}

TEST(MqttOptions, ABareFileNamesTheBrokerAndTakesTheDefaults)
{
    const auto read_ = read("[MQTT]\nHost=broker.lan\n");
    // An ASSERT, since the next line dereferences the optional.
    ASSERT_TRUE(read_.Options) << read_.Message.toStdString();
    const mqtt::TMqttOptions &o = *read_.Options;
    EXPECT_EQ(o.Host, u"broker.lan"_s);
    EXPECT_EQ(o.Port, 1883);
    EXPECT_FALSE(o.Tls);
    // Both names come from the host name passed by read(): stage-left gives
    // lpt-channels-stage-left for the client and lpt-channels/stage-left, with a topic level, for
    // the prefix.
    EXPECT_EQ(o.ClientId, u"lpt-channels-stage-left"_s);
    EXPECT_EQ(o.Prefix, u"lpt-channels/stage-left"_s);
    EXPECT_TRUE(o.Username.isEmpty());
    EXPECT_TRUE(o.Password.isEmpty());
    EXPECT_FALSE(o.Discovery);
    EXPECT_FALSE(o.Control);
}

TEST(MqttOptions, EveryKeyIsTaken)
{
    // Port is left out, so the 8883 below can come from TLS=1 alone. CAFile is relative and is
    // joined to the folder of the options file: /srv/show/mqtt.ini and ca.pem give
    // /srv/show/ca.pem.
    const auto read_ = read("[MQTT]\nHost=10.0.0.2\nTLS=1\nCAFile=ca.pem\nClientId=hall\nPrefix=show/hall\n"
                            "Username=show\nDiscovery=homeassistant\nControl=1\n",
        u"/srv/show/mqtt.ini"_s);
    ASSERT_TRUE(read_.Options) << read_.Message.toStdString();
    const mqtt::TMqttOptions &o = *read_.Options;
    EXPECT_EQ(o.Port, 8883) << "TLS has its own port";
    EXPECT_TRUE(o.Tls);
    EXPECT_EQ(o.CaFile, u"/srv/show/ca.pem"_s) << "beside the options file";
    EXPECT_EQ(o.ClientId, u"hall"_s);
    EXPECT_EQ(o.Prefix, u"show/hall"_s);
    EXPECT_EQ(o.Username, u"show"_s);
    EXPECT_TRUE(o.Discovery);
    EXPECT_TRUE(o.Control);
}

TEST(MqttOptions, AHostNameThatWouldBeAFilterIsLeftOutOfTheDefaults)
{
    // In MQTT + and # are wildcards and / parts the levels, so none of them may enter the prefix
    // from a host name: a+b#c/d becomes abcd.
    const auto read_ = mqtt::ReadMqttOptionsBytes(u"m.ini"_s, "[MQTT]\nHost=b\n", u"a+b#c/d"_s);
    ASSERT_TRUE(read_.Options);
    EXPECT_EQ(read_.Options->Prefix, u"lpt-channels/abcd"_s);
}

// One row of the fault table. The name becomes part of the test's name, so it must be unique and
// made of letters, digits or underscores.
struct FaultCase {
    std::string name;
    QByteArray text;
    QString key; // named in the message
};

// GoogleTest finds this by argument lookup and shows the row's name in its output; without it the
// row would be printed as raw bytes.
void PrintTo(const FaultCase &c, std::ostream *os)
{
    *os << c.name;
}

class MqttOptionsFault : public testing::TestWithParam<FaultCase> { };

TEST_P(MqttOptionsFault, IsRefusedWithItsKey)
{
    const auto read_ = read(GetParam().text);
    EXPECT_FALSE(read_.Options);
    EXPECT_TRUE(read_.Message.startsWith(u"Файл MQTT «/etc/lpt-channels/mqtt.ini»"_s)) << read_.Message.toStdString();
    // An empty key marks a fault that belongs to no key, as when the whole section is absent.
    if (!GetParam().key.isEmpty()) {
        EXPECT_TRUE(read_.Message.contains(u"ключ «"_s + GetParam().key + u"»"_s)) << read_.Message.toStdString();
    }
}

// 65536 is one past the largest TCP port. TLS and CAFile are refused one without the other, and
// the row for each names CAFile as the key at fault.
INSTANTIATE_TEST_SUITE_P(Keys, MqttOptionsFault,
    testing::Values(FaultCase {"NoSection", "[Broker]\nHost=b\n", {}},
        FaultCase {"NoHost", "[MQTT]\nPort=1\n", u"Host"_s},
        FaultCase {"PortZero", "[MQTT]\nHost=b\nPort=0\n", u"Port"_s},
        FaultCase {"PortWord", "[MQTT]\nHost=b\nPort=mqtt\n", u"Port"_s},
        FaultCase {"PortTooLarge", "[MQTT]\nHost=b\nPort=65536\n", u"Port"_s},
        FaultCase {"TlsWithoutAuthority", "[MQTT]\nHost=b\nTLS=1\n", u"CAFile"_s},
        FaultCase {"AuthorityWithoutTls", "[MQTT]\nHost=b\nCAFile=ca.pem\n", u"CAFile"_s},
        FaultCase {"TlsYes", "[MQTT]\nHost=b\nTLS=yes\n", u"TLS"_s},
        FaultCase {"ControlTwo", "[MQTT]\nHost=b\nControl=2\n", u"Control"_s},
        FaultCase {"PrefixWildcard", "[MQTT]\nHost=b\nPrefix=show/#\n", u"Prefix"_s},
        FaultCase {"PrefixSlashAtEnd", "[MQTT]\nHost=b\nPrefix=show/\n", u"Prefix"_s},
        FaultCase {"PrefixSlashFirst", "[MQTT]\nHost=b\nPrefix=/show\n", u"Prefix"_s},
        FaultCase {"EmptyClientId", "[MQTT]\nHost=b\nClientId=\n", u"ClientId"_s},
        FaultCase {"OtherDiscovery", "[MQTT]\nHost=b\nDiscovery=openhab\n", u"Discovery"_s},
        FaultCase {"PasswordInTheFile", "[MQTT]\nHost=b\nPassword=secret\n", u"Password"_s},
        FaultCase {"PasswordWithoutUser", "[MQTT]\nHost=b\nPasswordFile=p\n", u"PasswordFile"_s}),
    [](const auto &info) { return info.param.name; });

// Each test gets a fresh fixture and so an empty folder, which is removed with it.
class MqttPasswordFile : public testing::Test {
protected:
    QString Write(const QByteArray &bytes, QFileDevice::Permissions permissions)
    {
        const QString name = m_folder.filePath(u"password"_s);
        QFile file(name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        // Closing flushes the bytes before the permissions change and before the reader opens the
        // file by name.
        file.close();
        EXPECT_TRUE(QFile::setPermissions(name, permissions));
        return name;
    }
    // The argument is not used: it lets a call to Write stand inside the call, so that the file
    // exists before the options are read. Passing {} means that no password file was written. The
    // options name the file relatively, so it is looked for beside mqtt.ini in the same folder.
    mqtt::TMqttOptionsRead ReadWith(const QString &)
    {
        return mqtt::ReadMqttOptionsBytes(
            m_folder.filePath(u"mqtt.ini"_s), "[MQTT]\nHost=b\nUsername=show\nPasswordFile=password\n", u"h"_s);
    }
    QTemporaryDir m_folder;
};

TEST_F(MqttPasswordFile, ItsFirstLineIsThePassword)
{
    // The line end is cut whole, CR and LF, while the space inside the password stays and the
    // second line is dropped.
    const auto read_ = ReadWith(Write("s3cret pass\r\nignored\n", QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    ASSERT_TRUE(read_.Options) << read_.Message.toStdString();
    EXPECT_EQ(read_.Options->Password, u"s3cret pass"_s);
}

TEST_F(MqttPasswordFile, OneOthersMayReadIsRefusedAndThePasswordIsNotSaid)
{
    // Each set adds a single right to the owner's read: read by others, read by the group, or
    // write by others. One such bit is enough for a refusal.
    for (const auto permissions : {QFileDevice::ReadOwner | QFileDevice::ReadOther,
             QFileDevice::ReadOwner | QFileDevice::ReadGroup, QFileDevice::ReadOwner | QFileDevice::WriteOther}) {
        const auto read_ = ReadWith(Write("s3cret\n", permissions));
        EXPECT_FALSE(read_.Options);
        EXPECT_TRUE(read_.Message.contains(u"chmod 600"_s)) << read_.Message.toStdString();
        EXPECT_FALSE(read_.Message.contains(u"s3cret"_s));
    }
}

TEST_F(MqttPasswordFile, AMissingOrEmptyFileIsRefused)
{
    // This must come before the Write below, while the folder is still empty.
    EXPECT_FALSE(ReadWith({}).Options);
    // The file holds one byte, a line end, so it is the empty first line that is refused and not a
    // file of no length.
    const auto empty = ReadWith(Write("\n", QFileDevice::ReadOwner));
    EXPECT_FALSE(empty.Options);
    EXPECT_TRUE(empty.Message.contains(u"пуст"_s)) << empty.Message.toStdString();
}

} // namespace
