// Which commands the user can reach in each mode of the main window: every
// tool button and every menu item, with the command's own condition both ways.
#include "CommandsTestSupport.h"

#include "platform/widgets/TDrawGrid.h"
#include "platform/widgets/TListView.h"

#include <QAction>
#include <QMenu>
#include <QTabWidget>
#include <QToolBar>

#include <algorithm>
#include <set>
#include <string>

using namespace Qt::StringLiterals;
using commandstest::confirmNewProject;
using commandstest::ModalGuard;
using Rows = commandstest::CommandsFixture::ProjectRows;

namespace {

struct Command {
    const char *name;
    QAction *TMainForm::*button; // nullptr: the command has no tool button
    QAction *TMainForm::*item; // nullptr: no menu item
};

// The names are the keys that the usable sets of the cases refer to. They are the command's name,
// not the field's: "Start" stands for ButRun and ItemRun, "AllOff" for ButAllOff and N6.
const Command Commands[] = {
    {"New", &TMainForm::ButNew, &TMainForm::ItemNew},
    {"Open", &TMainForm::ButOpen, &TMainForm::ItemOpen},
    {"Save", &TMainForm::ButSave, &TMainForm::ItemSave},
    {"SaveAs", &TMainForm::ButSaveAs, &TMainForm::ItemSaveAs},
    {"Exit", nullptr, &TMainForm::ItemExit},
    {"Change", &TMainForm::ButChange, &TMainForm::ItemChange},
    {"Add", &TMainForm::ButAdd, &TMainForm::ItemAdd},
    {"Undo", &TMainForm::ButUndo, &TMainForm::ItemUndo},
    {"Build", &TMainForm::ButBuild, &TMainForm::ItemBuild},
    {"Timeline", nullptr, &TMainForm::ItemTimeline},
    {"Start", &TMainForm::ButRun, &TMainForm::ItemRun},
    {"Pause", &TMainForm::ButPause, &TMainForm::ItemPause},
    {"Stop", &TMainForm::ButStop, &TMainForm::ItemStop},
    {"Cycle", &TMainForm::ButCycle, &TMainForm::ItemCycle},
    {"Live", &TMainForm::ButLive, &TMainForm::ItemLive},
    {"On", &TMainForm::ButOn, &TMainForm::ItemOn},
    {"Off", &TMainForm::ButOff, &TMainForm::ItemOff},
    {"AllOff", &TMainForm::ButAllOff, &TMainForm::N6},
    {"Help", nullptr, &TMainForm::ItemHelp},
    {"About", nullptr, &TMainForm::ItemAbout},
};

// Declared ahead to break a circle: the fixture takes ModeCase as its parameter, ModeCase holds a
// Setup, and a Setup takes the fixture.
class ModeTableTest;
using Setup = void (*)(ModeTableTest &);

// usable: the commands whose tool button and menu item the user can reach;
// a name with ".item" or ".button" names only that one of the two.
struct ModeCase {
    const char *name;
    // A plain function pointer, so a case can use a named function such as loaded or a lambda,
    // provided the lambda captures nothing.
    Setup setup;
    std::set<std::string> usable;
};

// googletest finds this by argument type and uses it in its messages; without it a failing case
// would be shown as raw bytes.
void PrintTo(const ModeCase &c, std::ostream *os)
{
    *os << c.name;
}

// The setups are free functions and lambdas outside the class, so they reach the fixture through
// these public methods. start() has to come before the others, as it creates the form they work
// on.
class ModeTableTest : public commandstest::CommandsFixture, public ::testing::WithParamInterface<ModeCase> {
public:
    TMainForm &f() { return form(); }
    void load(const ProjectRows &rows) { loadRows(rows); }
    void start() { createForms(); }
};

// Read by the same columns as the table below, where the last number is the active flag and the
// second the channel followed: channel 2 follows 1, channel 3 follows 2, and all three are active.
const Rows Chain = {{5, 0, 0, 1}, {3, 1, 0, 1}, {2, 2, 1, 1}};
// Channel 2 is inactive; channel 3 follows channel 1.
const Rows SecondInactive = {{5, 0, 0, 1}, {3, 1, 0, 0}, {2, 1, 1, 1}};

// The common starting point: a project on the editing page, without changes, with an active
// channel selected. The case EditingLoaded states what that offers, and many other cases are best
// read as differences from it.
void loaded(ModeTableTest &t)
{
    t.start();
    t.load(Chain);
}

// The row counts from 0. The handler is called by hand after the box is changed, which stands in
// for the user's click on the list.
void clearCheckBox(TMainForm &f, int row)
{
    f.ListView1->SetChecked(row, false);
    f.ListView1Click();
}

// Leaves the window on the result page, as the case ResultBuilt expects. A case that needs the
// editing page after a build has to switch back itself.
void built(ModeTableTest &t)
{
    loaded(t);
    t.f().ButBuildClick();
}

// Must stay above Cases. Objects in one source file are initialised in the order they are defined,
// and the initialiser of Cases calls with() and during(), which read this set.
const std::set<std::string> Always = {"Timeline", "Cycle", "Help", "About"};

// Outside a run: the live run's switch is there to be set for the next one.
std::set<std::string> with(std::set<std::string> names)
{
    names.insert(Always.begin(), Always.end());
    names.insert("Live");
    return names;
}

// During a run or its pause: a run is live or not from its Start to its end.
std::set<std::string> during(std::set<std::string> names)
{
    // Leaves "Live" out on purpose. A command missing from the set is expected to be out of reach,
    // so these cases demand that the live switch is blocked on both the bar and the menu.
    names.insert(Always.begin(), Always.end());
    return names;
}

// Call it before ButRunClick(): once a run has started, the switch can no longer be reached.
void live(ModeTableTest &t)
{
    t.f().ItemLive->trigger();
}

// Each set is complete: a command that is not listed must be unusable, so a new command has to be
// added to every mode that offers it, or to Always.
const ModeCase Cases[] = {
    {"NoProject", [](ModeTableTest &t) { t.start(); }, with({"New", "Open", "Exit", "AllOff"})},
    {"EditingLoaded", loaded, with({"New", "Open", "SaveAs", "Exit", "Change", "Add", "Build", "On", "Off", "AllOff"})},
    {"EditingUnsavedChanges",
        [](ModeTableTest &t) {
            loaded(t);
            clearCheckBox(t.f(), 1);
        },
        with({"New", "Open", "Save", "SaveAs", "Exit", "Change", "Add", "Build", "On", "Off", "AllOff"})},
    {"EditingNoRowSelected",
        [](ModeTableTest &t) {
            loaded(t);
            // -1 clears the selection. Compared with EditingLoaded, Change, On and Off are lost,
            // the commands that need a channel to act on.
            t.f().ListView1->SetSelected(-1);
        },
        with({"New", "Open", "SaveAs", "Exit", "Add", "Build", "AllOff"})},
    {"EditingInactiveChannelSelected",
        [](ModeTableTest &t) {
            t.start();
            t.load(SecondInactive);
            // Row 1 is channel 2, the inactive one. Its parameters can still be changed, but it
            // cannot be switched, so only On and Off are lost.
            t.f().ListView1->SetSelected(1);
        },
        with({"New", "Open", "SaveAs", "Exit", "Change", "Add", "Build", "AllOff"})},
    {"EditingAt104Channels",
        [](ModeTableTest &t) {
            t.start();
            // Together with the next case this pins the limit from both sides: with 103 channels
            // one more can be added, with 104 Add is gone while the rest stays.
            t.load(Rows(104, {1, 0, 0, 1}));
        },
        with({"New", "Open", "SaveAs", "Exit", "Change", "Build", "On", "Off", "AllOff"})},
    {"EditingAt103Channels",
        [](ModeTableTest &t) {
            t.start();
            t.load(Rows(103, {1, 0, 0, 1}));
        },
        with({"New", "Open", "SaveAs", "Exit", "Change", "Add", "Build", "On", "Off", "AllOff"})},
    {"EditingUndoHasEntries",
        [](ModeTableTest &t) {
            loaded(t);
            t.f().ButAddClick();
        },
        with({"New", "Open", "Save", "SaveAs", "Exit", "Change", "Add", "Undo", "Build", "On", "Off", "AllOff"})},
    {"EditingUndoEmptiedAgain",
        [](ModeTableTest &t) {
            loaded(t);
            t.f().ButAddClick();
            t.f().ButUndoClick();
        },
        // Undo leaves the project marked as changed; its selected row went with it.
        with({"New", "Open", "Save", "SaveAs", "Exit", "Add", "Build", "AllOff"})},
    {"EditingAfterNewProject",
        [](ModeTableTest &t) {
            t.start();
            // The guard is a named local, so it lives until the setup returns, past the click. The
            // confirmation has to be arranged before ButNewClick(), which is the call that needs
            // it.
            const ModalGuard guard;
            confirmNewProject(5);
            t.f().ButNewClick();
        },
        with({"New", "Open", "Save", "SaveAs", "Exit", "Change", "Add", "Build", "On", "Off", "AllOff"})},
    {"EditingBuiltThenBack",
        [](ModeTableTest &t) {
            built(t);
            // Going back returns Change and Add, while Start stays: it depends on the build and
            // not on the page shown.
            t.f().PageControl1->setCurrentWidget(t.f().TabSheet1);
        },
        with({"New", "Open", "SaveAs", "Exit", "Change", "Add", "Build", "Start", "On", "Off", "AllOff"})},
    {"EditingBuiltThenEdited",
        [](ModeTableTest &t) {
            built(t);
            t.f().PageControl1->setCurrentWidget(t.f().TabSheet1);
            t.f().ButAddClick();
        },
        // Later edits do not take Start back.
        with({"New", "Open", "Save", "SaveAs", "Exit", "Change", "Add", "Undo", "Build", "Start", "On", "Off",
            "AllOff"})},
    {"ResultBuilt", built, with({"New", "Open", "SaveAs", "Exit", "Build", "Start", "On", "Off", "AllOff"})},
    {"ResultBuiltWithChanges",
        [](ModeTableTest &t) {
            loaded(t);
            t.f().ButAddClick();
            // The added channel leaves an entry to undo, yet Undo is not expected: it belongs to
            // the editing group, which the result page switches off. Save is outside that group
            // and stays.
            t.f().ButBuildClick();
        },
        with({"New", "Open", "Save", "SaveAs", "Exit", "Build", "Start", "On", "Off", "AllOff"})},
    {"ResultNotBuilt",
        [](ModeTableTest &t) {
            loaded(t);
            // The result page reached without a build: the same set as ResultBuilt except for
            // Start.
            t.f().PageControl1->setCurrentWidget(t.f().TabSheet2);
        },
        with({"New", "Open", "SaveAs", "Exit", "Build", "On", "Off", "AllOff"})},
    {"ResultInactiveChannelSelected",
        [](ModeTableTest &t) {
            t.start();
            t.load(SecondInactive);
            // Selected before the build, since On and Off keep following the selected row on the
            // result page too.
            t.f().ListView1->SetSelected(1);
            t.f().ButBuildClick();
        },
        with({"New", "Open", "SaveAs", "Exit", "Build", "Start", "AllOff"})},
    {"Running",
        [](ModeTableTest &t) {
            built(t);
            // Of AllOff only the menu item stays in reach during a run; the suffix makes the test
            // expect its tool button to be unusable.
            t.f().ButRunClick();
        },
        during({"Pause", "Stop", "AllOff.item"})},
    {"RunningWithChangesAndUndo",
        [](ModeTableTest &t) {
            loaded(t);
            t.f().ButAddClick();
            t.f().ButBuildClick();
            // Started from the editing page, with unsaved changes and an entry to undo. The set is
            // still that of Running, so neither the page nor the state of the project may bring
            // Save or Undo into a run.
            t.f().PageControl1->setCurrentWidget(t.f().TabSheet1);
            t.f().ButRunClick();
        },
        during({"Pause", "Stop", "AllOff.item"})},
    {"Paused",
        [](ModeTableTest &t) {
            built(t);
            t.f().ButRunClick();
            t.f().ButPauseClick();
        },
        during({"Start", "Stop", "AllOff.item"})},
    {"ResumedAfterPause",
        [](ModeTableTest &t) {
            built(t);
            t.f().ButRunClick();
            t.f().ButPauseClick();
            // The same handler starts and resumes: this second call ends the pause, and Pause
            // takes the place of Start again.
            t.f().ButRunClick();
        },
        during({"Pause", "Stop", "AllOff.item"})},
    {"StoppedOnResultPage",
        [](ModeTableTest &t) {
            built(t);
            t.f().ButRunClick();
            t.f().ButStopClick();
        },
        // Stop gives the editing group back whichever page shows; its commands
        // follow their own conditions.
        with({"New", "Open", "SaveAs", "Exit", "Change", "Add", "Build", "Start", "On", "Off", "AllOff"})},
    {"StoppedFromPause",
        [](ModeTableTest &t) {
            built(t);
            t.f().ButRunClick();
            t.f().ButPauseClick();
            t.f().ButStopClick();
        },
        with({"New", "Open", "SaveAs", "Exit", "Change", "Add", "Build", "Start", "On", "Off", "AllOff"})},
    // A live run offers what any run offers.
    {"LiveRunning",
        [](ModeTableTest &t) {
            built(t);
            live(t);
            t.f().ButRunClick();
        },
        during({"Pause", "Stop", "AllOff.item"})},
    {"LivePaused",
        [](ModeTableTest &t) {
            built(t);
            live(t);
            t.f().ButRunClick();
            t.f().ButPauseClick();
        },
        during({"Start", "Stop", "AllOff.item"})},
    {"LiveStopped",
        [](ModeTableTest &t) {
            built(t);
            live(t);
            t.f().ButRunClick();
            t.f().ButStopClick();
        },
        with({"New", "Open", "SaveAs", "Exit", "Change", "Add", "Build", "Start", "On", "Off", "AllOff"})},
    {"LiveRunEnded",
        [](ModeTableTest &t) {
            built(t);
            live(t);
            t.f().ButRunClick();
            // Plays the seconds directly instead of waiting for them. There is no ButStopClick()
            // here, so the set, equal to that of LiveStopped, shows that a run which reaches its
            // end by itself also gives the commands back.
            for (int second = 0; second < 12; ++second)
                t.f().Session.PlaySecond();
        },
        with({"New", "Open", "SaveAs", "Exit", "Change", "Add", "Build", "Start", "On", "Off", "AllOff"})},
};

TEST_P(ModeTableTest, EveryCommandIsUsableExactlyAsTheModeSays)
{
    const ModeCase &c = GetParam();
    c.setup(*this);
    // Fatal: a form that failed to start would only add a mismatch for command after command
    // below.
    ASSERT_FALSE(form().StartupFailed());
    for (const Command &command : Commands) {
        const std::string name = command.name;
        // A bare name speaks for both twins, a suffixed one for its own. With "AllOff.item" in the
        // set, both is false, the button is expected to be unusable and the item usable.
        const bool both = c.usable.count(name) > 0;
        if (command.button) {
            const QAction *button = form().*command.button;
            const bool expected = both || c.usable.count(name + ".button") > 0;
            EXPECT_EQ(usable(button), expected) << name << " tool button " << button->objectName().toStdString();
        }
        if (command.item) {
            const QAction *item = form().*command.item;
            const bool expected = both || c.usable.count(name + ".item") > 0;
            EXPECT_EQ(usable(item), expected) << name << " menu item " << item->objectName().toStdString();
        }
    }
    // Every name in the table is a command.
    for (const std::string &name : c.usable) {
        // Cuts the suffix, "AllOff.item" to "AllOff"; without a dot find() gives npos and the
        // whole name is kept. A misspelt name is never looked up by the loop above, so without
        // this check an entry could go on meaning nothing.
        const std::string base = name.substr(0, name.find('.'));
        EXPECT_TRUE(std::any_of(std::begin(Commands), std::end(Commands), [&](const Command &command) {
            return base == command.name;
        })) << name;
    }
}

// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Modes, ModeTableTest, ::testing::ValuesIn(Cases), [](const auto &info) { return std::string(info.param.name); });

class PageSwitchDuringRunTest : public MainFormTest, public ::testing::WithParamInterface<bool> { };

// A run keeps its commands, the grid and the mode text whichever page is
// shown, running or paused.
TEST_P(PageSwitchDuringRunTest, ChangesNeitherCommandsNorGridNorModeText)
{
    const bool paused = GetParam();
    createForms();
    loadRows(Chain);
    form().ButBuildClick();
    form().ButRunClick();
    if (paused)
        form().ButPauseClick();
    const QString mode = form().StatusText(1);
    EXPECT_EQ(mode, paused ? u"Пауза"_s : u"Работа"_s);

    // One flag for each button and item that exists, in table order, and the grid last: 16 + 20 +
    // 1 = 37. The order is fixed, so two snapshots can be compared as wholes.
    auto snapshot = [this] {
        std::vector<bool> state;
        for (const Command &command : Commands) {
            if (command.button)
                state.push_back(usable(form().*command.button));
            if (command.item)
                state.push_back(usable(form().*command.item));
        }
        state.push_back(form().DrawGrid1->isEnabled());
        return state;
    };
    const std::vector<bool> before = snapshot();
    // The build has left the result page showing, so each step is a real change of page; setting
    // the page that is already current would signal nothing and test nothing.
    for (QWidget *page : {form().TabSheet1, form().TabSheet2, form().TabSheet1}) {
        form().PageControl1->setCurrentWidget(page);
        EXPECT_EQ(form().PageControl1->currentWidget(), page);
        EXPECT_EQ(snapshot(), before);
        EXPECT_EQ(form().StatusText(1), mode);
    }
    // Called directly too, as the page control calls them.
    form().TabSheet1Show();
    EXPECT_EQ(snapshot(), before);
    form().TabSheet2Show();
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(form().StatusText(1), mode);
}

INSTANTIATE_TEST_SUITE_P(RunOrPause, PageSwitchDuringRunTest, ::testing::Bool(),
    [](const auto &info) { return info.param ? "Paused" : "Running"; });

class CommandsPageTest : public MainFormTest { };

// The counterpart of the test above: the project is loaded but nothing runs, so here the page does
// decide.
TEST_F(CommandsPageTest, PageSwitchesOutsideARunSwitchTheEditingGroupTheGridAndTheModeText)
{
    createForms();
    loadRows(Chain);
    form().PageControl1->setCurrentWidget(form().TabSheet2);
    EXPECT_FALSE(form().ToolBar3->isEnabled());
    // The menu's title on the bar is its menuAction(), so this is what the user sees greyed out.
    EXPECT_FALSE(form().MenuEdit->menuAction()->isEnabled());
    EXPECT_FALSE(form().DrawGrid1->isEnabled());
    EXPECT_EQ(form().StatusText(1), u"Просмотр результатов"_s);
    form().PageControl1->setCurrentWidget(form().TabSheet1);
    EXPECT_TRUE(form().ToolBar3->isEnabled());
    EXPECT_TRUE(form().MenuEdit->menuAction()->isEnabled());
    EXPECT_TRUE(form().DrawGrid1->isEnabled());
    EXPECT_EQ(form().StatusText(1), u"Редактирование"_s);
}

// The menu twins of On and Off do what the tool buttons do.
struct SwitchCase {
    const char *name;
    QAction *TMainForm::*action;
    // The lamp state expected after the action, while the flag below tells which way it switches
    // and so how the channel has to be prepared.
    int state;
    bool on;
};

void PrintTo(const SwitchCase &c, std::ostream *os)
{
    *os << c.name;
}

class SwitchItemTest : public MainFormTest, public ::testing::WithParamInterface<SwitchCase> { };

TEST_P(SwitchItemTest, SwitchesTheSelectedChannelOnThePort)
{
    const SwitchCase &c = GetParam();
    createForms();
    loadRows(Chain);
    form().ListView1->SetSelected(1); // channel 2: output 1 of latch 0
    // For the Off cases the channel is switched on first, so that there is something to switch
    // off. The recorder is cleared only afterwards, which keeps this write out of the count.
    if (!c.on)
        form().ButOnClick();
    PortRecorder::clear();
    (form().*c.action)->trigger();
    // Lamps are indexed by channel number from 1, list rows from 0: row 1 is channel 2.
    EXPECT_EQ(form().Session.Lamps()[2], c.state);
    const auto latches = PortRecorder::latchWrites(PortRecorder::writesOnly());
    ASSERT_EQ(latches.size(), 1u);
    // The pair is latch and value. Output 1 is bit 1, so On writes 1 << 1 = 0x02 to latch 0; after
    // Off no output of that latch is left on and the value is 0x00.
    EXPECT_EQ(latches[0], (std::pair<int, int> {0, c.on ? 0x02 : 0x00}));
}

INSTANTIATE_TEST_SUITE_P(Items, SwitchItemTest,
    ::testing::Values(SwitchCase {"ItemOn", &TMainForm::ItemOn, csOn, true},
        SwitchCase {"ItemOff", &TMainForm::ItemOff, csOff, false}, SwitchCase {"ButOn", &TMainForm::ButOn, csOn, true},
        SwitchCase {"ButOff", &TMainForm::ButOff, csOff, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(CommandsPageTest, OnAndOffMenuItemsWriteNothingDuringARun)
{
    createForms();
    loadRows(Chain);
    form().ButBuildClick();
    form().ButRunClick();
    // Cleared after the start, so that whatever the run itself has sent by then does not count
    // against the two items.
    PortRecorder::clear();
    form().ItemOn->trigger();
    form().ItemOff->trigger();
    // Looks at the whole log and not just at latch writes, so the items must not touch the port in
    // any recorded way.
    EXPECT_TRUE(PortRecorder::log().empty());
    // Stop gives them back with the selected row's availability.
    form().ButStopClick();
    EXPECT_TRUE(usable(form().ItemOn));
    EXPECT_TRUE(usable(form().ItemOff));
}

} // namespace
