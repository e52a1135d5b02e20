// Shortcuts through Qt's shortcut machinery: real key events sent to the shown
// window. A shortcut runs its command exactly while the command is usable.
#include "CommandsTestSupport.h"

#include "platform/widgets/Application.h"
#include "platform/widgets/FileDialog.h"
#include "platform/widgets/MessageBox.h"
#include "platform/widgets/TListView.h"

#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QTabWidget>

#include <functional>
#include <map>
#include <stdexcept>
#include <string_view>

using namespace Qt::StringLiterals;
using commandstest::ModalGuard;
using commandstest::onNextModal;

namespace {

// Presses real keys in a shown main window and checks, through signal spies on the menu actions,
// which commands fired and what they changed. A table ties each key to its action; key() looks an
// entry up, press() sends it and triggered() reads how often the action fired. showWithProject()
// has to run first, because it creates the window, loads two channels and attaches the spies.
// Commands run inside the key press, so message answers and dialog handlers are prepared before it
// and the results are read straight afterwards.
struct Key {
    const char *name;
    int key;
    Qt::KeyboardModifiers modifiers;
    QAction *TMainForm::*item;
};

// Member pointers let the table exist before any form does; showWithProject() resolves them
// against the live form. The names also index the spies and become test name suffixes, where
// GoogleTest accepts no plus sign, hence CtrlB.
const Key Keys[] = {
    {"CtrlB", Qt::Key_B, Qt::ControlModifier, &TMainForm::ItemBuild},
    {"CtrlN", Qt::Key_N, Qt::ControlModifier, &TMainForm::ItemNew},
    {"CtrlO", Qt::Key_O, Qt::ControlModifier, &TMainForm::ItemOpen},
    {"CtrlS", Qt::Key_S, Qt::ControlModifier, &TMainForm::ItemSave},
    {"CtrlX", Qt::Key_X, Qt::ControlModifier, &TMainForm::ItemExit},
    {"CtrlM", Qt::Key_M, Qt::ControlModifier, &TMainForm::ItemChange},
    {"CtrlA", Qt::Key_A, Qt::ControlModifier, &TMainForm::ItemAdd},
    {"CtrlR", Qt::Key_R, Qt::ControlModifier, &TMainForm::ItemRun},
    {"CtrlW", Qt::Key_W, Qt::ControlModifier, &TMainForm::ItemPause},
    {"CtrlI", Qt::Key_I, Qt::ControlModifier, &TMainForm::ItemStop},
    {"F1", Qt::Key_F1, Qt::NoModifier, &TMainForm::ItemHelp},
    {"F12", Qt::Key_F12, Qt::NoModifier, &TMainForm::N6},
};

// Compares the text, not the pointers. A misspelt name throws and so fails the test at once.
const Key &key(const char *name)
{
    for (const Key &k : Keys)
        if (std::string_view(k.name) == name)
            return k;
    throw std::logic_error(name);
}

class ShortcutTest : public commandstest::CommandsFixture {
protected:
    void SetUp() override
    {
        MainFormTest::SetUp();
        // Help finds no viewer, so that F1 shows its message.
        m_oldViewer = qgetenv("LPT_HELP_VIEWER");
        qputenv("LPT_HELP_VIEWER", QFile::encodeName(tempPath(u"no-such-viewer"_s)));
    }
    void TearDown() override
    {
        // The environment belongs to the whole process, so the changed value must not stay behind
        // for later tests.
        qputenv("LPT_HELP_VIEWER", m_oldViewer);
        MainFormTest::TearDown();
    }

    // The window shown and active, with a loaded project; the list has the focus.
    void showWithProject()
    {
        createForms();
        form().show();
        // Qt matches a window's shortcuts only while that window is active, so showing it is not
        // enough.
        QApplication::setActiveWindow(&form());
        processEvents();
        loadRows({{5, 0, 0, 1}, {3, 1, 0, 1}});
        ASSERT_TRUE(form().isActiveWindow());
        // The spies are attached after loading, so setting up the project cannot add to their
        // counts.
        for (const Key &k : Keys)
            m_spies.emplace(k.name, std::make_unique<QSignalSpy>(form().*k.item, &QAction::triggered));
    }

    // The user presses the key in the main window, which is active again once
    // a dialog has closed.
    void press(const Key &k, std::function<void(QDialog &)> onDialog = {})
    {
        if (!form().isActiveWindow()) {
            QApplication::setActiveWindow(&form());
            processEvents();
        }
        ASSERT_TRUE(form().isActiveWindow());
        // The handler waits on a zero timer, which fires inside the dialog's own event loop while
        // keyClick is still running. It is therefore queued before the key, but after the
        // processEvents() above, which would otherwise fire it with no dialog open.
        if (onDialog)
            onNextModal(std::move(onDialog));
        QTest::keyClick(&form(), static_cast<Qt::Key>(k.key), k.modifiers);
    }
    // The count runs from showWithProject() on and is not reset between presses; without that call
    // at() throws.
    int triggered(const Key &k) { return static_cast<int>(m_spies.at(k.name)->count()); }

    std::map<std::string, std::unique_ptr<QSignalSpy>> m_spies;

private:
    QByteArray m_oldViewer;
};

// During a run the commands that would leave it do nothing.
class ShortcutDuringRunTest : public ShortcutTest, public ::testing::WithParamInterface<const char *> { };

TEST_P(ShortcutDuringRunTest, DoesNothing)
{
    const Key &k = key(GetParam());
    showWithProject();
    form().ButSave->setEnabled(true); // unsaved changes: Ctrl+S would have work
    // Build comes before Run and also brings the result page to the front, which is the page
    // expected to stay below.
    form().ButBuildClick();
    form().ButRunClick();
    const QString mode = form().StatusText(1);
    const int resultRows = form().ListView2->Count();
    // Both records are emptied here, so that whatever they hold later was caused by the key alone.
    MessageBox::takeShown();
    PortRecorder::clear();
    const ModalGuard guard;

    press(k);
    // Gives queued work a chance to show its effect before the test concludes that nothing
    // happened.
    processEvents();

    EXPECT_EQ(triggered(k), 0);
    EXPECT_TRUE(form().Session.Running());
    EXPECT_FALSE(form().Session.Paused());
    EXPECT_EQ(form().StatusText(1), mode);
    EXPECT_EQ(form().ListView2->Count(), resultRows);
    EXPECT_EQ(form().PageControl1->currentWidget(), form().TabSheet2);
    EXPECT_TRUE(MessageBox::takeShown().isEmpty());
    EXPECT_TRUE(FileDialog::takeRequests().isEmpty());
    EXPECT_FALSE(Application::Terminated());
    EXPECT_TRUE(PortRecorder::log().empty());
    EXPECT_EQ(form().ListView1->Count(), 2);
}

// Ctrl+W, Ctrl+I, F1 and F12 are left out because they do act during a run; the next test presses
// them.
INSTANTIATE_TEST_SUITE_P(Keys, ShortcutDuringRunTest,
    ::testing::Values("CtrlB", "CtrlN", "CtrlO", "CtrlS", "CtrlX", "CtrlM", "CtrlA", "CtrlR"),
    [](const auto &info) { return std::string(info.param); });

TEST_F(ShortcutTest, DuringARunPauseStopHelpAndAllOffWork)
{
    showWithProject();
    form().ButBuildClick();
    form().ButRunClick();
    // Drops the writes made by starting the run, so the 13 latch writes counted below belong to
    // F12.
    PortRecorder::clear();

    press(key("F12"));
    EXPECT_EQ(triggered(key("F12")), 1);
    const auto latches = PortRecorder::latchWrites(PortRecorder::writesOnly());
    EXPECT_EQ(latches.size(), 13u);
    EXPECT_TRUE(form().Session.Running());

    press(key("F1"));
    EXPECT_EQ(triggered(key("F1")), 1);
    const QList<MessageBox::Shown> boxes = MessageBox::takeShown();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].kind, MessageBox::Information);
    EXPECT_EQ(boxes[0].text, u"Справка доступна, при запуске программы по ОС, начиная с Win98"_s);

    press(key("CtrlW"));
    EXPECT_EQ(triggered(key("CtrlW")), 1);
    EXPECT_TRUE(form().Session.Paused());
    EXPECT_TRUE(form().ButPause->isChecked());
    EXPECT_EQ(form().StatusText(1), u"Пауза"_s);

    // The key that is dead while the run goes on becomes usable once it is paused, so its count
    // reaches 1 here.
    press(key("CtrlR")); // resumes
    EXPECT_EQ(triggered(key("CtrlR")), 1);
    EXPECT_FALSE(form().Session.Paused());
    EXPECT_EQ(form().StatusText(1), u"Работа"_s);

    PortRecorder::clear();
    press(key("CtrlI"));
    EXPECT_EQ(triggered(key("CtrlI")), 1);
    EXPECT_FALSE(form().Session.Running());
    EXPECT_TRUE(form().ButStop->isChecked());
    EXPECT_EQ(form().StatusText(1), u"Редактирование"_s);
    EXPECT_EQ(PortRecorder::latchWrites(PortRecorder::writesOnly()).size(), 13u);
}

// Outside a run the same keys reach their commands, so that the run's
// "nothing" above is the commands' unavailability and not deaf shortcuts.
TEST_F(ShortcutTest, OutsideARunTheProjectAndEditingShortcutsWork)
{
    showWithProject();
    const ModalGuard guard;

    press(key("CtrlA"));
    EXPECT_EQ(triggered(key("CtrlA")), 1);
    EXPECT_EQ(form().ListView1->Count(), 3);

    // Holds the name of the last dialog opened. If Ctrl+N opened nothing, it would still read
    // FormChange and the second check would fail. Rejecting both dialogs keeps the three rows that
    // Ctrl+S then writes.
    QString shown;
    auto rejectIt = [&](QDialog &dialog) {
        shown = dialog.objectName();
        dialog.reject();
    };
    press(key("CtrlM"), rejectIt);
    EXPECT_EQ(shown, u"FormChange"_s);
    press(key("CtrlN"), rejectIt);
    EXPECT_EQ(shown, u"FormNew"_s);

    press(key("CtrlS")); // into the loaded file, without a dialog
    EXPECT_EQ(triggered(key("CtrlS")), 1);
    EXPECT_FALSE(form().ButSave->isEnabled());
    EXPECT_TRUE(commandstest::readBytes(form().SaveDialog1.FileName).contains("Number channel=3"));
    press(key("CtrlO")); // cancelled
    const QList<FileDialog::Request> requests = FileDialog::takeRequests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_FALSE(requests[0].save);

    press(key("CtrlB"));
    EXPECT_EQ(form().PageControl1->currentWidget(), form().TabSheet2);
    press(key("CtrlR"));
    EXPECT_TRUE(form().Session.Running());
    press(key("CtrlI"));
    EXPECT_FALSE(form().Session.Running());

    // Queued before the key, since a question would be asked and answered within the press.
    MessageBox::setNextAnswer(MessageBox::No);
    press(key("CtrlX"));
    EXPECT_EQ(triggered(key("CtrlX")), 1);
    EXPECT_TRUE(Application::Terminated());
}

TEST_F(ShortcutTest, CtrlSWithoutUnsavedChangesDoesNothing)
{
    showWithProject();
    ASSERT_FALSE(form().ButSave->isEnabled());
    press(key("CtrlS"));
    EXPECT_EQ(triggered(key("CtrlS")), 0);
    EXPECT_TRUE(FileDialog::takeRequests().isEmpty());
}

// No run is started here: being on the result page is enough to make Add and Change unavailable.
TEST_F(ShortcutTest, OnTheResultPageTheEditingShortcutsDoNothing)
{
    showWithProject();
    form().ButBuildClick();
    const ModalGuard guard;
    press(key("CtrlA"));
    press(key("CtrlM"));
    EXPECT_EQ(triggered(key("CtrlA")), 0);
    EXPECT_EQ(triggered(key("CtrlM")), 0);
    EXPECT_EQ(form().ListView1->Count(), 2);
}

} // namespace
