// The timeline in the program: the menu item and Ctrl+D in every mode, one
// window brought to the front, closed with the main window; it shows each
// Build's result list with the channel table's start-after and delay, is
// emptied with the result list, and a clicked bar selects its row there.
#include "TimelineCases.h"

#include "support/MainFormFixture.h"

#include "app/timetable/TimelineView.h"
#include "app/timetable/TimelineWindow.h"
#include "platform/widgets/FileDialog.h"
#include "platform/widgets/TListView.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

class TimelineWindowTest : public MainFormTest {
protected:
    void showMainWindow()
    {
        createForms();
        form().show();
        activate(&form());
    }

    static void activate(QWidget *window)
    {
        QApplication::setActiveWindow(window);
        processEvents();
    }

    TTimelineWindow &timeline() { return *form().Timeline; }

    static std::vector<Row> rowsOf(const timelinecases::Case &c)
    {
        std::vector<Row> rows;
        for (const timelinecases::Channel &channel : c.channels)
            rows.push_back({channel.duration, channel.startAfter, channel.delay, channel.active});
        return rows;
    }

    // The user clears a row's check box: one click takes one row over.
    void uncheck(int row)
    {
        form().ListView1->SetChecked(row, false);
        form().ListView1Click();
    }

    bool showsHint() { return timeline().findChild<QStackedWidget *>()->currentWidget() == timeline().Hint; }
};

TEST_F(TimelineWindowTest, CtrlDOrTheMenuItemOpensOneWindowBesideAndBringsItToTheFront)
{
    showMainWindow();
    ASSERT_NE(form().Timeline, nullptr);
    EXPECT_FALSE(timeline().isVisible());
    EXPECT_TRUE(form().MenuCommands->actions().contains(form().ItemTimeline));

    QTest::keyClick(&form(), Qt::Key_D, Qt::ControlModifier);
    processEvents();
    EXPECT_TRUE(timeline().isVisible());
    EXPECT_TRUE(timeline().isWindow());
    EXPECT_EQ(timeline().parentWidget(), &form());
    EXPECT_EQ(timeline().windowTitle(), u"Временная диаграмма"_s);
    EXPECT_EQ(QApplication::activeWindow(), &timeline());

    // Back to the main window; the second press brings the same window forward.
    activate(&form());
    ASSERT_EQ(QApplication::activeWindow(), &form());
    QTest::keyClick(&form(), Qt::Key_D, Qt::ControlModifier);
    processEvents();
    EXPECT_EQ(QApplication::activeWindow(), &timeline());
    EXPECT_EQ(form().findChildren<TTimelineWindow *>().size(), 1);

    // A minimised window comes back.
    timeline().setWindowState(Qt::WindowMinimized);
    form().ItemTimeline->trigger();
    EXPECT_FALSE(timeline().windowState() & Qt::WindowMinimized);
    EXPECT_TRUE(timeline().isVisible());
}

// On the test screen (800 x 600) there is no room beside or below the main
// window: the timeline opens clear of every command all the same, wholly on
// the screen; closed and opened again it comes back where the user put it.
TEST_F(TimelineWindowTest, ItOpensClearOfTheMainWindowsCommandsWhollyOnTheScreen)
{
    showMainWindow();
    form().ItemTimeline->trigger();
    processEvents();
    ASSERT_TRUE(timeline().isVisible());
    const QRect screen = form().screen()->availableGeometry();
    ASSERT_LT(screen.width(), form().frameGeometry().width() + timeline().frameGeometry().width());

    auto coveredCommands = [this] {
        const QRect frame = timeline().frameGeometry();
        std::vector<std::string> covered;
        QList<QWidget *> commands {form().menuBar()};
        for (QToolButton *button : form().findChildren<QToolButton *>())
            commands << button;
        for (const QWidget *command : commands) {
            if (command->window() != &form() || !command->isVisible())
                continue;
            if (frame.intersects(QRect(command->mapToGlobal(QPoint(0, 0)), command->size())))
                covered.push_back(command->objectName().toStdString());
        }
        return covered;
    };
    EXPECT_EQ(coveredCommands(), std::vector<std::string>());
    EXPECT_TRUE(screen.contains(timeline().frameGeometry()));
    for (QAction *action : {form().ButStop, form().ButAllOff, form().ButOn, form().ButOff}) {
        const QWidget *button = form().ToolBar2->widgetForAction(action);
        button = button ? button : form().ToolBar5->widgetForAction(action);
        ASSERT_TRUE(button && button->isVisible()) << action->objectName().toStdString();
    }

    const QPoint usersPlace(screen.left(), screen.bottom() + 1 - timeline().frameGeometry().height());
    timeline().move(usersPlace);
    timeline().close();
    form().ItemTimeline->trigger();
    processEvents();
    EXPECT_EQ(timeline().pos(), usersPlace);
    EXPECT_EQ(coveredCommands(), std::vector<std::string>());
}

TEST_F(TimelineWindowTest, CtrlDWorksDuringARun)
{
    showMainWindow();
    loadRows(rowsOf(timelinecases::TwoRows()));
    form().ButBuildClick();
    form().ButRunClick();
    QTest::keyClick(&form(), Qt::Key_D, Qt::ControlModifier);
    processEvents();
    EXPECT_TRUE(timeline().isVisible());
    EXPECT_TRUE(form().Session.Running());
}

TEST_F(TimelineWindowTest, ItClosesWithTheMainWindowAndGoesWithIt)
{
    showMainWindow();
    form().ItemTimeline->trigger();
    ASSERT_TRUE(timeline().isVisible());
    EXPECT_TRUE(form().close());
    EXPECT_FALSE(timeline().isVisible());

    QPointer<TTimelineWindow> window(form().Timeline);
    m_forms = TProgramForms();
    EXPECT_TRUE(window.isNull());
}

class TimelineBuildTest : public TimelineWindowTest, public ::testing::WithParamInterface<timelinecases::Case> { };

TEST_P(TimelineBuildTest, ItShowsTheResultListOfEachBuildWithTheTablesStartAfterAndDelay)
{
    createForms();
    EXPECT_TRUE(showsHint());
    loadRows(rowsOf(GetParam()));
    form().ButBuildClick();
    ASSERT_EQ(form().PageControl1->currentWidget(), form().TabSheet2);

    const timeline::Timetable expected = timelinecases::Build(GetParam().channels);
    const timeline::Timetable &shown = timeline().View->Timetable();
    EXPECT_EQ(shown.rows, expected.rows);
    EXPECT_EQ(shown.notInTimetable, expected.notInTimetable);
    ASSERT_EQ(static_cast<int>(shown.rows.size()), form().ListView2->Count());
    for (int row = 0; row < form().ListView2->Count(); ++row)
        EXPECT_EQ(QString::number(shown.rows[static_cast<std::size_t>(row)].channel), form().ListView2->Caption(row));
    EXPECT_FALSE(showsHint());
    EXPECT_EQ(timeline().Footer->text(), timeline::NotInTimetableText(expected.notInTimetable));
}

INSTANTIATE_TEST_SUITE_P(Timetables, TimelineBuildTest, ::testing::ValuesIn(timelinecases::AllCases()),
    [](const auto &info) { return info.param.name; });

TEST_F(TimelineWindowTest, ABuildWithNothingAfterChannelZeroANewProjectAndAnOpenEmptyIt)
{
    createForms();
    loadRows(rowsOf(timelinecases::TreeWithSiblings()));
    form().ButBuildClick();
    ASSERT_FALSE(showsHint());

    // Every channel after an inactive one: the result list is cleared.
    uncheck(0);
    uncheck(2);
    form().ButBuildClick();
    EXPECT_EQ(form().ListView2->Count(), 0);
    EXPECT_TRUE(showsHint());
    EXPECT_TRUE(timeline().View->Timetable().empty());

    // All channels off: the list keeps its rows, and so does the timeline.
    loadRows(rowsOf(timelinecases::TwoRows()));
    form().ButBuildClick();
    for (int row = 0; row < form().ListView1->Count(); ++row)
        uncheck(row);
    form().ButBuildClick();
    EXPECT_EQ(timeline().View->Timetable().rows.size(), 2u);

    // Opening a project empties the result list, and the timeline.
    loadRows(rowsOf(timelinecases::TwoRows()));
    EXPECT_TRUE(showsHint());
}

// The save dialog offers the project's name, as the project is named at that
// moment: the file opened, then the one saved as.
TEST_F(TimelineWindowTest, ExportsAreNamedAfterTheProjectFile)
{
    createForms();
    form().LoadProject(writeProjectFile(rowsOf(timelinecases::TwoRows()), u"garden.lpt"_s));
    form().ButBuildClick();
    auto offeredName = [this] {
        FileDialog::setNextFileName(QString()); // the user cancels
        EXPECT_FALSE(timeline().ExportWhole());
        const QList<FileDialog::Request> requests = FileDialog::takeRequests();
        return requests.size() == 1 ? requests[0].fileName : QString();
    };
    EXPECT_EQ(offeredName(), tempPath(u"garden.png"_s));

    FileDialog::setNextFileName(tempPath(u"вечер.lpt"_s));
    form().ButSaveAsClick();
    FileDialog::takeRequests();
    EXPECT_EQ(offeredName(), tempPath(u"вечер.png"_s));
}

TEST_F(TimelineWindowTest, ClickingABarSelectsItsChannelsRowOnTheResultPage)
{
    showMainWindow();
    loadRows(rowsOf(timelinecases::TreeWithSiblings()));
    form().ButBuildClick();
    form().ItemTimeline->trigger();
    form().PageControl1->setCurrentWidget(form().TabSheet1);
    processEvents();

    TTimelineView &view = *timeline().View;
    // Row 3 of the timeline and of the result list is channel 4.
    const QPoint bar = view.BarRectInViewport(3).center().toPoint();
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, bar);
    EXPECT_EQ(form().PageControl1->currentWidget(), form().TabSheet2);
    EXPECT_EQ(form().ListView2->Selected(), 3);
    EXPECT_EQ(form().ListView2->Caption(3), u"4"_s);
    // The timeline keeps the focus: the user goes on pointing there.
    EXPECT_EQ(QApplication::activeWindow(), &timeline());
}

} // namespace
