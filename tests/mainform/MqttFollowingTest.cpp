// The window with --mqtt: an options file with a fault is shown and the
// window goes on without the broker; with one that names a real mosquitto
// of the test's own on loopback, the broker holds the window's project and
// channels, and a channel set from the broker is the window's own On, which
// the window shows. mosquitto_sub and mosquitto_pub are the independent
// clients; every wait is bounded.
#include "support/MainFormFixture.h"

#include "platform/widgets/MessageBox.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <map>

#include <pwd.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int Wait = 10000;

class MqttFollowingTest : public MainFormTest {
protected:
    void SetUp() override
    {
        MainFormTest::SetUp();
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        m_port = probe.serverPort();
        probe.close();
        const QString config = tempPath(u"mosquitto.conf"_s);
        QFile file(config);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Started as root, mosquitto would become its own user, who may not read the test's folder.
        file.write("user " + QByteArray(getpwuid(getuid())->pw_name) + "\nlistener " + QByteArray::number(m_port)
            + " 127.0.0.1\nallow_anonymous true\npersistence false\n");
        file.close();
        m_broker.start(u"mosquitto"_s, {u"-c"_s, config});
        ASSERT_TRUE(m_broker.waitForStarted(Wait));
        for (QDeadlineTimer deadline(Wait); !deadline.hasExpired(); QThread::msleep(20)) {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, m_port);
            if (socket.waitForConnected(500))
                return;
        }
        FAIL() << "mosquitto did not listen";
    }
    void TearDown() override
    {
        m_forms = {};
        m_broker.kill();
        m_broker.waitForFinished(Wait);
        MainFormTest::TearDown();
    }

    QString writeOptions(const QByteArray &text)
    {
        const QString path = tempPath(u"mqtt.ini"_s);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return path;
    }

    QStringList client() const { return {u"-h"_s, u"127.0.0.1"_s, u"-p"_s, QString::number(m_port)}; }

    // What a late subscriber sees under lpt-channels/window/.
    std::map<QString, QByteArray> retained()
    {
        QProcess sub;
        sub.start(u"mosquitto_sub"_s,
            client()
                + QStringList {
                    u"-t"_s, u"lpt-channels/window/#"_s, u"--retained-only"_s, u"-F"_s, u"%t\t%p"_s, u"-W"_s, u"1"_s});
        // The window's own thread hands the broker its states meanwhile.
        while (!sub.waitForFinished(20))
            processEvents();
        std::map<QString, QByteArray> messages;
        for (const QByteArray &line : sub.readAllStandardOutput().split('\n')) {
            const qsizetype tab = line.indexOf('\t');
            if (tab > 0)
                messages[QString::fromUtf8(line.left(tab))] = line.mid(tab + 1);
        }
        return messages;
    }

    template<typename Found> std::map<QString, QByteArray> waitRetained(Found found)
    {
        std::map<QString, QByteArray> messages;
        for (int tries = 0; tries < 10; ++tries)
            if (found(messages = retained()))
                break;
        return messages;
    }

    quint16 m_port = 0;
    QProcess m_broker;
};

TEST_F(MqttFollowingTest, AFileWithAFaultIsShownAndTheWindowGoesOn)
{
    const QString options = writeOptions("[MQTT]\nPort=1883\n");
    createForms({u"--mqtt"_s, options});
    ASSERT_EQ(MessageBox::shown().size(), 1);
    EXPECT_TRUE(MessageBox::shown().front().text.contains(u"ключ «Host»"_s))
        << MessageBox::shown().front().text.toStdString();
    EXPECT_FALSE(form().StartupFailed());
}

TEST_F(MqttFollowingTest, TheBrokerHoldsTheWindowsProjectAndSwitchesItsChannel)
{
    const QString project = writeProjectFile({{3, 0, 0, 1}, {2, 1, 0, 1}});
    const QString options = writeOptions(
        "[MQTT]\nHost=127.0.0.1\nPort=" + QByteArray::number(m_port) + "\nPrefix=lpt-channels/window\nControl=1\n");
    createForms({u"--mqtt"_s, options, project});
    ASSERT_TRUE(MessageBox::shown().isEmpty()) << MessageBox::shown().front().text.toStdString();
    auto told = waitRetained([](const auto &m) { return m.count(u"lpt-channels/window/channel/2/state"_s) > 0; });
    ASSERT_EQ(told[u"lpt-channels/window/availability"_s], "online");
    const QJsonObject state = QJsonDocument::fromJson(told[u"lpt-channels/window/state"_s]).object();
    EXPECT_EQ(state.value(u"project"_s).toString(), u"project.lpt"_s);
    EXPECT_EQ(state.value(u"channels"_s).toInt(), 2);
    EXPECT_EQ(told[u"lpt-channels/window/channel/1/state"_s], "OFF");

    QProcess pub;
    pub.start(
        u"mosquitto_pub"_s, client() + QStringList {u"-t"_s, u"lpt-channels/window/channel/1/set"_s, u"-m"_s, u"ON"_s});
    ASSERT_TRUE(pub.waitForFinished(Wait));
    for (QDeadlineTimer deadline(Wait); !deadline.hasExpired() && form().Session.Lamps()[1] != csOn;)
        processEvents();
    EXPECT_EQ(form().Session.Lamps()[1], csOn) << "the broker's ON is the window's On";
    told = waitRetained([](const auto &m) {
        const auto found = m.find(u"lpt-channels/window/channel/1/state"_s);
        return found != m.end() && found->second == "ON";
    });
    EXPECT_EQ(told[u"lpt-channels/window/channel/1/state"_s], "ON");
}

} // namespace
