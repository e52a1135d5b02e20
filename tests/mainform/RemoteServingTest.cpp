// The window served with --serve: its caption and About name the page, a
// menu item copies the page's address, and a remote command is given only
// when the window's button or item for it is enabled, and shows there. Asked
// over HTTP by Qt's own client, on loopback; every wait is bounded.
#include "support/MainFormFixture.h"

#include "app/About.h"
#include "platform/widgets/MessageBox.h"
#include "platform/widgets/TStatusBar.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// Drives a real main window and the page it serves side by side: a test creates the window with
// its arguments, sends HTTP requests through post(), then reads the window's controls, status
// panels and lamps to see that both agree. Requests carry a token that a served window leaves in
// its configuration folder, so createForms with a working --serve has to come before the first
// post() or token(). That folder sits under the test's temporary directory, through
// XDG_CONFIG_HOME. Waiting is done in a local event loop, so the window's own events go on being
// handled while an answer is pending.
class RemoteServingTest : public MainFormTest {
protected:
    void SetUp() override
    {
        MainFormTest::SetUp();
        m_config = tempPath(u"config"_s);
        m_oldConfig = qgetenv("XDG_CONFIG_HOME");
        // Set before a test calls createForms, so that the token folder is made under the
        // temporary directory and not in the user's own configuration.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config));
    }
    void TearDown() override
    {
        MainFormTest::TearDown();
        // Restored only after the base tear-down. A variable that was not set before comes back
        // set but empty, which the XDG rules treat as unset.
        qputenv("XDG_CONFIG_HOME", m_oldConfig);
    }

    // The kind picks the file: "control" reads remote-control.token, "view" reads
    // remote-view.token. Trimming matters because a trailing line break must not get into the
    // Authorization header. If the file can't be opened the expectation fails, but the test
    // continues with an empty token.
    QByteArray token(const char *kind) const
    {
        QFile file(m_config + u"/lpt-channels/remote-"_s + QString::fromLatin1(kind) + u".token"_s);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll().trimmed();
    }

    // (status, the answer's JSON) of one request to the served page; a GET
    // when `host` is given, sent with that Host.
    std::pair<int, QJsonObject> post(const QString &path, const char *kind = "control", const QByteArray &host = {})
    {
        // PageAddress() already ends with a slash, so the path's leading one is dropped:
        // "/api/v1/status" is appended as "api/v1/status".
        QNetworkRequest request(QUrl(form().PageAddress() + path.mid(1)));
        request.setRawHeader("Authorization", "Bearer " + token(kind));
        if (!host.isEmpty())
            request.setRawHeader("Host", host);
        QNetworkReply *reply = host.isEmpty() ? m_network.post(request, QByteArray()) : m_network.get(request);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // Bounds the wait. After a timeout there is no status attribute, so the result is status 0
        // with an empty object, and the caller's comparison fails instead of the test hanging.
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QJsonObject body = QJsonDocument::fromJson(reply->readAll()).object();
        reply->deleteLater();
        return {status, body};
    }

    QString m_config;
    QByteArray m_oldConfig;
    QNetworkAccessManager m_network;
};

TEST_F(RemoteServingTest, CaptionAboutAndMenuNameThePage)
{
    // Port 0 lets the system choose a free port; the real one is known only from PageAddress().
    createForms({u"--serve"_s, u"127.0.0.1:0"_s});
    ASSERT_TRUE(MessageBox::shown().isEmpty()) << MessageBox::shown().front().text.toStdString();
    const QString page = form().PageAddress();
    EXPECT_TRUE(page.startsWith(u"http://127.0.0.1:"_s)) << page.toStdString();
    EXPECT_TRUE(form().windowTitle().endsWith(u" — страница управления "_s + page))
        << form().windowTitle().toStdString();
    ASSERT_NE(form().ItemCopyPageAddress, nullptr);
    EXPECT_TRUE(form().MenuCommands->actions().contains(form().ItemCopyPageAddress));
    form().ItemCopyPageAddress->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), page);
    // The tokens are nowhere on screen.
    EXPECT_FALSE(form().windowTitle().contains(QString::fromLatin1(token("control"))));

    QString aboutPort;
    // The About dialog is modal, so ItemAboutClick() returns only once it is closed. The timer is
    // therefore queued first and fires inside the dialog's loop, where it copies the label and
    // closes the dialog. If no dialog is found, aboutPort stays empty and the check below fails.
    QTimer::singleShot(0, [&] {
        if (auto *about = qobject_cast<TFormAbout *>(QApplication::activeModalWidget())) {
            aboutPort = about->LabelPort->text();
            about->accept();
        }
    });
    form().ItemAboutClick();
    EXPECT_TRUE(aboutPort.endsWith(u"\nСтраница управления: "_s + page)) << aboutPort.toStdString();
}

TEST_F(RemoteServingTest, NothingServedWithoutTheOption)
{
    createForms();
    EXPECT_EQ(form().PageAddress(), QString());
    EXPECT_EQ(form().ItemCopyPageAddress, nullptr);
    // Without the option not even the token folder is created.
    EXPECT_FALSE(QDir(m_config + u"/lpt-channels"_s).exists());
}

TEST_F(RemoteServingTest, ARefusalIsShownAndTheWindowGoesOnWithout)
{
    // (what is given, what is wrong on disk, a word of the message)
    const struct {
        QStringList arguments;
        bool openFolder;
        QString word;
    } cases[] = {
        {{u"--serve"_s, u"stand.example.lan:80"_s}, false, u"[АДРЕС:]ПОРТ"_s},
        {{u"--serve"_s, u"0"_s, u"--serve-host"_s, u"stand:80"_s}, false, u"--serve-host"_s},
        {{u"--serve=1.2.3:80"_s}, false, u"[АДРЕС:]ПОРТ"_s},
        {{u"--serve"_s}, false, u"[АДРЕС:]ПОРТ"_s},
        {{u"--serve"_s, u"0"_s}, true, u"chmod 700"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        if (c.openFolder) {
            QDir().mkpath(m_config + u"/lpt-channels"_s);
            // Mode 0755, set explicitly so that the umask has no say. The folder keeps it for
            // whatever case follows, which is why this case stands last.
            QFile::setPermissions(m_config + u"/lpt-channels"_s,
                QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                    | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther);
        }
        // Drops boxes left from before, so that the single one counted below belongs to this
        // window.
        MessageBox::takeShown();
        createForms(c.arguments);
        const QList<MessageBox::Shown> shown = MessageBox::takeShown();
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(shown.front().text.contains(c.word)) << shown.front().text.toStdString();
        EXPECT_EQ(form().PageAddress(), QString());
        EXPECT_EQ(form().ItemCopyPageAddress, nullptr);
        EXPECT_FALSE(form().windowTitle().contains(u"страница"_s));
        m_forms = TProgramForms();
    }
}

TEST_F(RemoteServingTest, RemoteCommandsGoThroughTheWindowsButtons)
{
    createForms({u"--serve"_s, u"127.0.0.1:0"_s});
    loadRows({{5, 0, 0, 1}, {3, 1, 0, 1}});
    // Before Build the window's Start is off, and so is the remote one.
    auto [status, body] = post(u"/api/v1/run/start"_s);
    EXPECT_EQ(status, 409);
    EXPECT_TRUE(body.value(u"error"_s).toString().contains(u"Построить"_s));
    EXPECT_FALSE(form().Session.Running());

    form().ButBuildClick();
    // Start is available after Build, so this 403 comes from the view token and not from the
    // window's state, which answers 409.
    EXPECT_EQ(post(u"/api/v1/run/start"_s, "view").first, 403);
    std::tie(status, body) = post(u"/api/v1/run/start"_s);
    EXPECT_EQ(status, 200);
    EXPECT_EQ(body.value(u"state"_s).toString(), u"running"_s);
    // The window switched its controls as a click on Start does.
    EXPECT_TRUE(form().Session.Running());
    EXPECT_FALSE(usable(form().ItemRun));
    EXPECT_TRUE(usable(form().ItemPause));
    EXPECT_EQ(form().StatusBar1->PanelText(1), u"Работа"_s);
    // Switching a channel by hand is refused while the run is going.
    EXPECT_EQ(post(u"/api/v1/channels/1/off"_s).first, 409);

    EXPECT_EQ(post(u"/api/v1/run/pause"_s).first, 200);
    EXPECT_EQ(form().StatusBar1->PanelText(1), u"Пауза"_s);
    EXPECT_TRUE(usable(form().ItemRun));
    EXPECT_EQ(post(u"/api/v1/run/stop"_s).first, 200);
    processEvents();
    EXPECT_FALSE(form().Session.Running());
    EXPECT_EQ(form().StatusBar1->PanelText(1), u"Редактирование"_s);

    // On by hand, as On does for the channel's row.
    EXPECT_EQ(post(u"/api/v1/channels/2/on"_s).first, 200);
    // Lamps() is indexed by channel number, so [2] is channel 2.
    EXPECT_EQ(form().Session.Lamps()[2], csOn);
    // The table has two rows, so there is no channel 3 to switch.
    EXPECT_EQ(post(u"/api/v1/channels/3/on"_s).first, 409);
    EXPECT_EQ(post(u"/api/v1/outputs/all-off"_s).first, 200);
    EXPECT_EQ(form().Session.Lamps()[2], csOff);
}

TEST_F(RemoteServingTest, AnAddressInUseIsSaidAndTheCaptionSaysThePageIsNotServed)
{
    QTcpServer taken;
    // Held open for the whole test, so the window finds the port occupied.
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost));
    const QString port = QString::number(taken.serverPort());
    createForms({u"--serve"_s, u"localhost:"_s + port});
    const QList<MessageBox::Shown> shown = MessageBox::takeShown();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.front().text,
        u"Не могу открыть страницу управления на 127.0.0.1:%1: адрес уже занят другой программой; укажите другой "
        u"порт, например «--serve 127.0.0.1:%2»."_s.arg(port, QString::number(taken.serverPort() + 1)));
    EXPECT_EQ(form().PageAddress(), QString());
    // Unlike a refused argument, which leaves the caption without any mention of the page, a
    // failed opening is stated there.
    EXPECT_TRUE(form().windowTitle().endsWith(u" — страница управления не открыта"_s))
        << form().windowTitle().toStdString();
}

TEST_F(RemoteServingTest, LocalhostAndTheNamesOfServeHostAreServedAndNoOther)
{
    createForms({u"--serve"_s, u"localhost:0"_s, u"--serve-host"_s, u"stand.example.lan"_s});
    ASSERT_TRUE(MessageBox::shown().isEmpty()) << MessageBox::shown().front().text.toStdString();
    EXPECT_TRUE(form().PageAddress().startsWith(u"http://127.0.0.1:"_s)) << form().PageAddress().toStdString();
    const QByteArray port = QByteArray::number(QUrl(form().PageAddress()).port());
    // (Host, status)
    const std::pair<QByteArray, int> cases[] = {
        {"127.0.0.1:" + port, 200},
        {"localhost:" + port, 200},
        {"stand.example.lan", 200},
        {"Stand.Example.Lan:8443", 200},
        {"attacker.example:" + port, 421},
    };
    for (const auto &[host, status] : cases) {
        SCOPED_TRACE(host.toStdString());
        const auto [answered, body] = post(u"/api/v1/status"_s, "view", host);
        EXPECT_EQ(answered, status);
        if (status == 421) {
            // The refusal names the option that would admit the host.
            EXPECT_TRUE(body.value(u"error"_s).toString().contains(u"--serve-host"_s));
        }
    }
}

TEST_F(RemoteServingTest, StopAndAllOffAreGivenWhateverDialogIsOpen)
{
    createForms({u"--serve"_s, u"127.0.0.1:0"_s});
    loadRows({{5, 0, 0, 1}, {3, 1, 0, 1}});
    form().ButBuildClick();
    ASSERT_EQ(post(u"/api/v1/run/start"_s).first, 200);
    ASSERT_TRUE(form().Session.Running());

    bool dialogOpen = false;
    std::pair<int, QJsonObject> pause;
    std::pair<int, QJsonObject> stop;
    std::pair<int, QJsonObject> allOff;
    // Starts as true, so the check fails if the timer's code never gets to Stop.
    bool runningAfterStop = true;
    QTimer::singleShot(0, [&] {
        auto *about = qobject_cast<TFormAbout *>(QApplication::activeModalWidget());
        dialogOpen = about != nullptr;
        // Other commands wait for the dialog; Stop and All off do not.
        pause = post(u"/api/v1/run/pause"_s);
        stop = post(u"/api/v1/run/stop"_s);
        processEvents();
        // Read before the dialog is closed, which shows that Stop took effect under it and was not
        // put off until afterwards.
        runningAfterStop = form().Session.Running();
        allOff = post(u"/api/v1/outputs/all-off"_s);
        if (about)
            about->accept();
    });
    form().ItemAboutClick();
    // Checked first, since the answers below mean nothing unless a dialog was really open.
    ASSERT_TRUE(dialogOpen);
    EXPECT_EQ(pause.first, 409);
    EXPECT_TRUE(pause.second.value(u"error"_s).toString().contains(u"диалог"_s));
    EXPECT_EQ(stop.first, 200) << stop.second.value(u"error"_s).toString().toStdString();
    EXPECT_FALSE(runningAfterStop);
    EXPECT_EQ(allOff.first, 200) << allOff.second.value(u"error"_s).toString().toStdString();
    // The window shows the state the run was left in.
    processEvents();
    EXPECT_FALSE(form().Session.Running());
    EXPECT_EQ(form().StatusBar1->PanelText(1), u"Редактирование"_s);
    EXPECT_TRUE(usable(form().ItemRun));
    EXPECT_FALSE(usable(form().ItemStop));
}

} // namespace
