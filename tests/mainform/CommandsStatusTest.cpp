// The four status panels through a session, event by event, and the events
// that must leave both the panels and the commands as they were.
#include "CommandsTestSupport.h"

#include "platform/MmTimer.h"
#include "platform/widgets/FileDialog.h"
#include "platform/widgets/MessageBox.h"
#include "platform/widgets/TDrawGrid.h"
#include "platform/widgets/TListView.h"

#include <QAction>
#include <QDir>
#include <QTabWidget>

#include <array>
#include <chrono>
#include <functional>

using namespace Qt::StringLiterals;
using commandstest::confirmNewProject;
using commandstest::ModalGuard;

namespace {

using Panels = std::array<const char *, 4>;

// One event of the session and the texts expected right after it. The array index is the panel
// number: project name, mode, selection or port, and the run's clock.
struct Step {
    const char *event;
    std::function<void()> action;
    Panels panels;
};

class StatusTextTest : public commandstest::CommandsFixture {
protected:
    // Compares all four panels after each event, so a step that should touch one of them also
    // proves that the other three kept their text. EXPECT is used so that one run reports every
    // panel that differs. Both sides are compared as UTF-8.
    void expectPanels(const Panels &panels, const char *event)
    {
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(form().StatusText(i).toStdString(), std::string(panels[static_cast<std::size_t>(i)]))
                << "panel " << i << " after " << event;
    }
};

// The steps share one window and build on each other, so a panel often expects text left by a much
// earlier step. Inserting or moving a step can change what the later ones should expect.
TEST_F(StatusTextTest, PanelsFollowEveryWriterThroughASession)
{
    createForms();
    const ModalGuard guard;
    const QString file = writeProjectFile({{3, 0, 0, 1}, {2, 1, 0, 1}, {4, 0, 1, 1}}, u"plan.lpt"_s);
    TMainForm &f = form();
    // Building the table runs nothing; the actions are only stored here and run one by one in the
    // loop below. They capture locals by reference, which works because the table does not outlive
    // them.
    const std::vector<Step> steps = {
        {"start-up", [] {}, {"", "Редактирование", "", ""}},
        {"New",
            [&] {
                // Queued first, since the click does not return until the dialog has been closed.
                confirmNewProject(5);
                f.ButNewClick();
            },
            // Row 1 is selected, yet panel 2 is empty: New writes it after the selection.
            {"Новый проект", "Редактирование", "", ""}},
        {"Open, answering No to the question",
            [&] {
                // Both replies have to be in place before the click: the question about the
                // unsaved new project and the file dialog come up inside ButOpenClick().
                FileDialog::setNextFileName(file);
                MessageBox::setNextAnswer(MessageBox::No);
                f.ButOpenClick();
            },
            // LoadProject selects channel 1 after it wrote the panels.
            {"plan.lpt", "Редактирование", "Выбран 1 канал", ""}},
        {"a row selected", [&] { f.ListView1->SetSelected(2); }, {"plan.lpt", "Редактирование", "Выбран 3 канал", ""}},
        {"Build", [&] { f.ButBuildClick(); }, {"plan.lpt", "Просмотр результатов", "Выбран 3 канал", ""}},
        {"editing page shown", [&] { f.PageControl1->setCurrentWidget(f.TabSheet1); },
            {"plan.lpt", "Редактирование", "Выбран 3 канал", ""}},
        {"result page shown", [&] { f.PageControl1->setCurrentWidget(f.TabSheet2); },
            {"plan.lpt", "Просмотр результатов", "Выбран 3 канал", ""}},
        {"Start", [&] { f.ButRunClick(); }, {"plan.lpt", "Работа", "LPT 1: 0x378", "0"}},
        {"a tick",
            [&] {
                // Time is advanced by hand instead of waited for. The first second takes the clock
                // from "0" to "2", the next one, after the pause, from "2" to "3".
                mmtimer::advance(std::chrono::milliseconds(1000));
                processEvents();
            },
            {"plan.lpt", "Работа", "LPT 1: 0x378", "2"}},
        {"Pause", [&] { f.ButPauseClick(); }, {"plan.lpt", "Пауза", "LPT 1: 0x378", "2"}},
        {"editing page shown while paused", [&] { f.PageControl1->setCurrentWidget(f.TabSheet1); },
            {"plan.lpt", "Пауза", "LPT 1: 0x378", "2"}},
        {"Start resuming the pause", [&] { f.ButRunClick(); }, {"plan.lpt", "Работа", "LPT 1: 0x378", "2"}},
        {"result page shown while running", [&] { f.PageControl1->setCurrentWidget(f.TabSheet2); },
            {"plan.lpt", "Работа", "LPT 1: 0x378", "2"}},
        {"another tick",
            [&] {
                mmtimer::advance(std::chrono::milliseconds(1000));
                processEvents();
            },
            {"plan.lpt", "Работа", "LPT 1: 0x378", "3"}},
        // Stop on the result page: "Редактирование" all the same, and the
        // port and the clock stay until another writer replaces them.
        {"Stop", [&] { f.ButStopClick(); }, {"plan.lpt", "Редактирование", "LPT 1: 0x378", "3"}},
        {"result page shown after Stop",
            [&] {
                // Stop left the result page showing, and a QTabWidget announces no change when its
                // current page is set again. Going through the editing page makes the second call
                // a real change, which turns "Редактирование" into "Просмотр результатов".
                f.PageControl1->setCurrentWidget(f.TabSheet1);
                f.PageControl1->setCurrentWidget(f.TabSheet2);
            },
            {"plan.lpt", "Просмотр результатов", "LPT 1: 0x378", "3"}},
        {"Start of a new run", [&] { f.ButRunClick(); }, {"plan.lpt", "Работа", "LPT 1: 0x378", "0"}},
        {"Stop again", [&] { f.ItemStopClick(); }, {"plan.lpt", "Редактирование", "LPT 1: 0x378", "0"}},
        {"Save As",
            [&] {
                // The name is given without an extension, and the panel shows it with ".lpt"
                // added.
                FileDialog::setNextFileName(tempPath(u"копия"_s));
                f.ButSaveAsClick();
            },
            {"копия.lpt", "Редактирование", "LPT 1: 0x378", "0"}},
        {"the selection removed", [&] { f.ListView1->SetSelected(-1); }, {"копия.lpt", "Редактирование", "", "0"}},
        {"Open of the same file",
            [&] {
                // No answer is prepared this time because Save As left nothing unsaved; the count
                // of boxes after the loop confirms that no second question came. Loading also
                // clears the clock, from "0" to an empty panel.
                FileDialog::setNextFileName(file);
                f.ButOpenClick();
            },
            {"plan.lpt", "Редактирование", "Выбран 1 канал", ""}},
    };
    for (const Step &step : steps) {
        step.action();
        expectPanels(step.panels, step.event);
    }
    EXPECT_TRUE(MessageBox::takeShown().size() == 1); // the one question of the Open after New
}

// A project named on the command line is opened by a posted event and not during construction. The
// panels are therefore checked twice: before the events are processed they still hold the start-up
// texts, afterwards those of the loaded project.
TEST_F(StatusTextTest, CommandLineProjectWritesThePanelsOnceTheWindowRuns)
{
    const QString file = writeProjectFile({{1, 0, 0, 1}, {1, 1, 0, 1}}, u"param.lpt"_s);
    createForms({file});
    expectPanels({"", "Редактирование", "", ""}, "construction");
    processEvents();
    expectPanels({"param.lpt", "Редактирование", "Выбран 1 канал", ""}, "the posted open");
}

// A failed Build, a cancelled dialog and a refused write change neither the
// panels nor what the user can reach.
struct QuietCase {
    const char *name;
    // Takes the base fixture because QuietEventTest is defined only after this struct, being
    // parameterized by it. The actions cast back to the derived type, and as plain function
    // pointers they cannot capture anything.
    void (*action)(StatusTextTest &);
    const char *message; // the one box it shows, or nullptr
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const QuietCase &c, std::ostream *os)
{
    *os << c.name;
}

// The test passes itself to the action, so the object behind the StatusTextTest reference is a
// QuietEventTest and the casts in the cases hold.
class QuietEventTest : public StatusTextTest, public ::testing::WithParamInterface<QuietCase> {
public:
    TMainForm &f() { return form(); }
    QString path(const QString &name) { return tempPath(name); }
};

// A snapshot for comparison before and after an event: one flag per named action in findChildren()
// order, then the grid's enabled state and whether the editing page is showing. Actions without an
// object name are skipped. The flags have no labels, so a mismatch tells that something changed,
// but not which action.
std::vector<bool> reachable(TMainForm &f)
{
    std::vector<bool> state;
    for (const QAction *action : f.findChildren<QAction *>())
        if (!action->objectName().isEmpty())
            state.push_back(commandstest::CommandsFixture::usable(action));
    state.push_back(f.DrawGrid1->isEnabled());
    state.push_back(f.PageControl1->currentWidget() == f.TabSheet1);
    return state;
}

TEST_P(QuietEventTest, LeavesPanelsAndCommandsAsTheyWere)
{
    const QuietCase &c = GetParam();
    createForms();
    // The last value of each row is 0, so both channels start inactive, which is what makes Build
    // fail in the FailedBuild case.
    loadRows({{1, 0, 0, 0}, {1, 1, 0, 0}});
    // Ticks the second row and clears it again, calling the click handler after each change. The
    // channels end up as loaded, but the project now counts as changed, so Save is usable and the
    // RefusedSave case has something to write.
    form().ListView1->SetChecked(1, true);
    form().ListView1Click();
    form().ListView1->SetChecked(1, false);
    form().ListView1Click(); // unsaved changes, every channel inactive
    // Boxes from the preparation are dropped, so the count after the event belongs to the event
    // alone.
    MessageBox::takeShown();
    const std::vector<bool> before = reachable(form());
    std::array<QString, 4> panels;
    for (int i = 0; i < 4; ++i)
        panels[static_cast<std::size_t>(i)] = form().StatusText(i);

    c.action(*this);

    EXPECT_EQ(reachable(form()), before);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(form().StatusText(i), panels[static_cast<std::size_t>(i)]) << "panel " << i;
    const QList<MessageBox::Shown> boxes = MessageBox::takeShown();
    if (c.message) {
        ASSERT_EQ(boxes.size(), 1);
        // The temporary directory is known only at run time, so the table holds a placeholder:
        // "%dir/p.lpt" becomes the path of p.lpt in the directory "нет" under the test's temporary
        // path.
        EXPECT_EQ(boxes[0].text, QString::fromUtf8(c.message).replace(u"%dir"_s, tempPath(u"нет"_s)));
    } else {
        EXPECT_TRUE(boxes.isEmpty());
    }
}

// The cancelled cases prepare no file name, and without one the file dialog of the tests counts as
// cancelled.
INSTANTIATE_TEST_SUITE_P(Events, QuietEventTest,
    ::testing::Values(
        QuietCase {"FailedBuild", [](StatusTextTest &t) { static_cast<QuietEventTest &>(t).f().ButBuildClick(); },
            "Все каналы выключены."},
        QuietCase {
            "CancelledOpen", [](StatusTextTest &t) { static_cast<QuietEventTest &>(t).f().ButOpenClick(); }, nullptr},
        QuietCase {"CancelledSaveAs", [](StatusTextTest &t) { static_cast<QuietEventTest &>(t).f().ButSaveAsClick(); },
            nullptr},
        QuietCase {"RefusedSave",
            [](StatusTextTest &t) {
                auto &q = static_cast<QuietEventTest &>(t);
                // The directory "нет" is not created, so the file cannot be opened for writing.
                // Setting the name directly makes Save go straight to the write without asking for
                // a file.
                q.f().SaveDialog1.FileName = q.path(u"нет/p.lpt"_s);
                q.f().ButSaveClick();
            },
            "Unable to write to %dir/p.lpt"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
