// A command from the page is the session's own, and the window follows it
// as it follows its own click: after each of Start, Pause, Resume, Stop, All
// off, On and Off the window shows exactly what the same click leaves (the
// panels, every tool button and menu item, the tables, the lamps); and Cycle
// or the live mode switched in the window reaches a page watching the run.
// On loopback, with Qt's own clients; every wait is bounded.
#include "support/MainFormFixture.h"

#include "app/project/ChannelTableRows.h"
#include "platform/widgets/MessageBox.h"
#include "platform/widgets/TDrawGrid.h"
#include "platform/widgets/TListView.h"
#include "platform/widgets/TStatusBar.h"

#include <QAction>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QToolBar>
#include <QWebSocket>

#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

class RemoteFollowsTest : public MainFormTest {
protected:
    void SetUp() override
    {
        MainFormTest::SetUp();
        m_oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(tempPath(u"config"_s)));
    }
    void TearDown() override
    {
        MainFormTest::TearDown();
        qputenv("XDG_CONFIG_HOME", m_oldConfig);
    }

    QByteArray token() const
    {
        QFile file(QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + u"/lpt-channels/remote-control.token"_s);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll().trimmed();
    }

    int post(const QString &path, QJsonObject *body = nullptr)
    {
        QNetworkRequest request(QUrl(form().PageAddress() + path.mid(1)));
        request.setRawHeader("Authorization", "Bearer " + token());
        QNetworkReply *reply = body ? m_network.get(request) : m_network.post(request, QByteArray());
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (body)
            *body = QJsonDocument::fromJson(reply->readAll()).object();
        reply->deleteLater();
        processEvents();
        return status;
    }

    // Everything of the window a run command may change, as text.
    std::vector<std::string> view()
    {
        TMainForm &f = form();
        std::vector<std::string> lines;
        for (int panel = 0; panel < 4; ++panel)
            lines.push_back("panel " + std::to_string(panel) + ": " + f.StatusText(panel).toStdString());
        for (QAction *action : f.findChildren<QAction *>())
            if (!action->objectName().isEmpty())
                lines.push_back(action->objectName().toStdString() + (action->isEnabled() ? " on" : " off")
                    + (action->isChecked() ? " checked" : ""));
        for (QToolBar *bar : f.findChildren<QToolBar *>())
            lines.push_back(bar->objectName().toStdString() + (bar->isEnabled() ? " on" : " off"));
        lines.push_back(std::string("table ") + (f.ListView1->isEnabled() ? "on" : "off"));
        lines.push_back(std::string("grid ") + (f.DrawGrid1->isEnabled() ? "on" : "off"));
        std::string lamps = "lamps";
        for (int n = 0; n <= 3; ++n)
            lamps += ' ' + std::to_string(f.Session.Lamps()[static_cast<std::size_t>(n)]);
        lines.push_back(lamps);
        return lines;
    }

    // A window with a built timetable of three channels, the third inactive.
    void prepare()
    {
        m_forms = TProgramForms();
        createForms({u"--serve"_s, u"127.0.0.1:0"_s});
        loadRows({{5, 0, 0, 1}, {3, 1, 0, 1}, {3, 2, 0, 0}});
        form().ButBuildClick();
        form().PageControl1->setCurrentWidget(form().TabSheet1);
        form().ListView1->SetSelected(0);
        processEvents();
    }

    QByteArray m_oldConfig;
    QNetworkAccessManager m_network;
};

struct Step {
    const char *name;
    QAction *TMainForm::*item; // the click
    QString path; // the page's command
};

TEST_F(RemoteFollowsTest, ACommandFromThePageLeavesTheWindowAsTheClickDoes)
{
    const std::vector<Step> steps = {
        {"Start", &TMainForm::ItemRun, u"/api/v1/run/start"_s},
        {"Pause", &TMainForm::ItemPause, u"/api/v1/run/pause"_s},
        {"Resume", &TMainForm::ItemRun, u"/api/v1/run/start"_s},
        {"Stop", &TMainForm::ItemStop, u"/api/v1/run/stop"_s},
        {"On", &TMainForm::ItemOn, u"/api/v1/channels/1/on"_s},
        {"Off", &TMainForm::ItemOff, u"/api/v1/channels/1/off"_s},
        {"On again", &TMainForm::ItemOn, u"/api/v1/channels/1/on"_s},
        {"All off", &TMainForm::N6, u"/api/v1/outputs/all-off"_s},
    };
    std::vector<std::vector<std::string>> clicked;
    prepare();
    for (const Step &step : steps) {
        (form().*step.item)->trigger();
        processEvents();
        clicked.push_back(view());
    }
    prepare();
    for (std::size_t n = 0; n < steps.size(); ++n) {
        SCOPED_TRACE(steps[n].name);
        EXPECT_EQ(post(steps[n].path), 200);
        EXPECT_EQ(view(), clicked[n]);
    }
}

// A second Build that finds nothing after channel 0 leaves Start on in the
// window, and its Start plays the empty timetable: so does the page's.
TEST_F(RemoteFollowsTest, StartOnAnEmptyTimetableAgreesWithTheWindow)
{
    prepare();
    WriteChannelValues(*form().ListView1, 0, 5, 2, 0); // channel 1 after channel 2, and 2 after 1
    form().ButBuildClick();
    MessageBox::takeShown();
    ASSERT_EQ(form().ListView2->Count(), 0);
    ASSERT_TRUE(usable(form().ItemRun));
    EXPECT_EQ(post(u"/api/v1/run/start"_s), 200);
    EXPECT_TRUE(form().Session.Running());
    EXPECT_FALSE(usable(form().ItemRun));
}

TEST_F(RemoteFollowsTest, CycleAndTheLiveModeSwitchedInTheWindowReachThePage)
{
    prepare();
    QWebSocket events;
    QNetworkRequest request(QUrl(form().PageAddress().replace(u"http://"_s, u"ws://"_s) + u"api/v1/events"_s));
    request.setRawHeader("Authorization", "Bearer " + token());
    std::vector<QJsonObject> heard;
    QObject::connect(&events, &QWebSocket::textMessageReceived,
        [&](const QString &text) { heard.push_back(QJsonDocument::fromJson(text.toUtf8()).object()); });
    events.open(request);
    auto waitFor = [&](std::size_t count) {
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (heard.size() >= count)
                loop.quit();
        });
        poll.start(5);
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
        return heard.size() >= count;
    };
    ASSERT_TRUE(waitFor(1)); // the first picture of the run
    // Each switch is an event; the page reads what it changed.
    auto status = [&] {
        QJsonObject body;
        EXPECT_EQ(post(u"/api/v1/status"_s, &body), 200);
        return body;
    };
    EXPECT_FALSE(status().value(u"cycle"_s).toBool());
    form().ButCycle->trigger();
    ASSERT_TRUE(waitFor(2));
    EXPECT_TRUE(status().value(u"cycle"_s).toBool());
    EXPECT_TRUE(heard[1].value(u"cycle"_s).toBool());
    form().ItemLive->trigger();
    ASSERT_TRUE(waitFor(3));
    EXPECT_TRUE(status().value(u"live"_s).toBool());
    EXPECT_TRUE(heard[2].value(u"live"_s).toBool());
    form().ItemCycleClick();
    ASSERT_TRUE(waitFor(4));
    EXPECT_FALSE(status().value(u"cycle"_s).toBool());
    EXPECT_FALSE(heard[3].value(u"cycle"_s).toBool());
    EXPECT_TRUE(heard[3].value(u"live"_s).toBool());
    events.close();
}

} // namespace
