// Start, Pause, Stop and Cycle: the commands they switch, the grouped buttons,
// the status panels, the Cycle setting and the keys.
#include "mainform/RunFixture.h"

#include "platform/widgets/Application.h"
#include "platform/widgets/TDrawGrid.h"
#include "platform/widgets/TListView.h"

#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Usable in: after Build (result page), Running, Paused, after Stop (result page).
struct Availability {
    // Read only for the failure text, so that a failed row names its command.
    const char *command;
    // A pointer to member, because the table is static and outlives the form of a single test;
    // each test binds it to its own form with f.*action.
    QAction *TMainForm::*action;
    // Indexed by the stage counter of StartSwitchesOffWhatStopGivesBack, 0 to 3. A change in the
    // order of the stages there must be made in each row here.
    std::array<bool, 4> usableIn;
};

// Built on the first call and then shared by the tests, which only read it. Its order is fixed,
// and PageSwitchesDuringARunChangeNothing relies on that to match a snapshot with the rows by
// position.
const std::vector<Availability> &availabilityTable()
{
    using F = TMainForm;
    // Tool button and menu item have separate rows because they can be switched by different
    // means. ButAllOff is off during a run while N6 stays usable, and RunTickTest triggers N6 in a
    // run for that reason.
    static const std::vector<Availability> table {
        {"ButNew", &F::ButNew, {true, false, false, true}},
        {"ItemNew", &F::ItemNew, {true, false, false, true}},
        {"ButOpen", &F::ButOpen, {true, false, false, true}},
        {"ItemOpen", &F::ItemOpen, {true, false, false, true}},
        {"ButSave", &F::ButSave, {false, false, false, false}},
        {"ItemSave", &F::ItemSave, {false, false, false, false}},
        {"ButSaveAs", &F::ButSaveAs, {true, false, false, true}},
        {"ItemSaveAs", &F::ItemSaveAs, {true, false, false, true}},
        {"ItemExit", &F::ItemExit, {true, false, false, true}},
        // The result page keeps the editing group off; Stop gives it back whichever page is shown.
        {"ButChange", &F::ButChange, {false, false, false, true}},
        {"ItemChange", &F::ItemChange, {false, false, false, true}},
        {"ButAdd", &F::ButAdd, {false, false, false, true}},
        {"ItemAdd", &F::ItemAdd, {false, false, false, true}},
        {"ButUndo", &F::ButUndo, {false, false, false, false}},
        {"ItemUndo", &F::ItemUndo, {false, false, false, false}},
        {"ButBuild", &F::ButBuild, {true, false, false, true}},
        {"ItemBuild", &F::ItemBuild, {true, false, false, true}},
        {"ButRun", &F::ButRun, {true, false, true, true}},
        {"ItemRun", &F::ItemRun, {true, false, true, true}},
        {"ButPause", &F::ButPause, {false, true, false, false}},
        {"ItemPause", &F::ItemPause, {false, true, false, false}},
        {"ButStop", &F::ButStop, {false, true, true, false}},
        {"ItemStop", &F::ItemStop, {false, true, true, false}},
        {"ButCycle", &F::ButCycle, {true, true, true, true}},
        {"ItemCycle", &F::ItemCycle, {true, true, true, true}},
        // Channel 1 is selected and active.
        {"ButOn", &F::ButOn, {true, false, false, true}},
        {"ItemOn", &F::ItemOn, {true, false, false, true}},
        {"ButOff", &F::ButOff, {true, false, false, true}},
        {"ItemOff", &F::ItemOff, {true, false, false, true}},
        {"ButAllOff", &F::ButAllOff, {true, false, false, true}},
        {"N6", &F::N6, {true, true, true, true}},
        {"ItemHelp", &F::ItemHelp, {true, true, true, true}},
        {"ItemAbout", &F::ItemAbout, {true, true, true, true}},
    };
    return table;
}

TEST_F(RunTest, StartSwitchesOffWhatStopGivesBack)
{
    createAndBuild(twoRowExample());
    TMainForm &f = form();
    // Index 0 is channel 1. The ButOn and ButOff rows of the table hold only for this selection.
    ASSERT_EQ(f.ListView1->Selected(), 0);
    const char *stages[] = {"built", "running", "paused", "stopped"};
    // One action per stage, each starting from the mode the one before it left. The first does
    // nothing, since createAndBuild has already reached the built stage.
    const std::array<std::function<void()>, 4> enter {
        [] {}, [&] { f.ButRun->trigger(); }, [&] { f.ButPause->trigger(); }, [&] { f.ButStop->trigger(); }};
    for (std::size_t stage = 0; stage < 4; ++stage) {
        enter[stage]();
        for (const Availability &a : availabilityTable())
            EXPECT_EQ(usable(f.*a.action), a.usableIn[stage]) << a.command << " when " << stages[stage];
        // Built and stopped are the two stages without a run; the bars and menus checked with this
        // flag are switched as a whole.
        const bool idle = stage == 0 || stage == 3;
        EXPECT_EQ(f.ListView1->isEnabled(), idle) << stages[stage];
        EXPECT_EQ(f.ToolBar1->isEnabled(), idle) << stages[stage];
        EXPECT_EQ(f.ToolBar4->isEnabled(), idle) << stages[stage];
        EXPECT_EQ(f.ToolBar5->isEnabled(), idle) << stages[stage];
        EXPECT_EQ(f.MenuProject->menuAction()->isEnabled(), idle) << stages[stage];
        // Differs from idle in stage 0: after Build the edit menu is still off, and only Stop
        // turns it on.
        EXPECT_EQ(f.MenuEdit->menuAction()->isEnabled(), stage == 3) << stages[stage];
        // Without a stage condition: this bar and the two menus below have to stay enabled in all
        // four stages.
        EXPECT_TRUE(f.ToolBar2->isEnabled());
        EXPECT_TRUE(f.MenuCommands->menuAction()->isEnabled());
        EXPECT_TRUE(f.MenuHelp->menuAction()->isEnabled());
    }
}

TEST_F(RunTest, StopOnTheEditingPageGivesBuildItsButtonsAvailability)
{
    createAndBuild(twoRowExample());
    TMainForm &f = form();
    // Build leaves the result page shown, so the page has to change before Start for Stop to
    // happen on the editing page.
    f.PageControl1->setCurrentWidget(f.TabSheet1);
    f.ButRun->trigger();
    // The item is disabled itself, while its button keeps its own flag and is blocked by its tool
    // bar. Stop therefore has two separate things to restore, and isEnabled alone would not tell
    // whether the button can be used.
    EXPECT_FALSE(f.ItemBuild->isEnabled());
    EXPECT_TRUE(f.ButBuild->isEnabled()); // its tool bar is what is off
    f.ButStop->trigger();
    EXPECT_TRUE(usable(f.ItemBuild));
    EXPECT_TRUE(usable(f.ButChange));
    EXPECT_TRUE(usable(f.ItemAdd));
}

// The status panels at each step of a run.
TEST_F(RunTest, StatusPanelsFollowTheRun)
{
    createAndBuild(twoRowExample());
    TMainForm &f = form();
    // Reads the window again at each call, so the comparison sees the panels as the step left
    // them.
    auto panels = [&] { return QStringList {f.StatusText(1), f.StatusText(2), f.StatusText(3)}; };
    // Panel 1 before Start. Stop does not bring this text back: the stop step below expects the
    // editing text although the page was not changed.
    ASSERT_EQ(f.StatusText(1), u"Просмотр результатов"_s);

    struct Expect {
        const char *step;
        std::function<void()> act;
        QStringList panels; // 1, 2, 3
    };
    // Each step continues from the one before, so the order matters. Start handles second 0 and
    // leaves panel 3 at 0 with RunSecond at 1; the first tick handles second 1 and shows the clock
    // after its step, so the panel goes from 0 to 2 and never shows 1. Seconds passed while paused
    // or stopped add nothing, and a new Start goes back to 0.
    const std::vector<Expect> steps {
        {"start", [&] { f.ButRun->trigger(); }, {u"Работа"_s, u"LPT 1: 0x378"_s, u"0"_s}},
        {"tick", [&] { second(); }, {u"Работа"_s, u"LPT 1: 0x378"_s, u"2"_s}},
        {"pause", [&] { f.ButPause->trigger(); }, {u"Пауза"_s, u"LPT 1: 0x378"_s, u"2"_s}},
        {"paused seconds", [&] { second(3); }, {u"Пауза"_s, u"LPT 1: 0x378"_s, u"2"_s}},
        {"resume", [&] { f.ButRun->trigger(); }, {u"Работа"_s, u"LPT 1: 0x378"_s, u"2"_s}},
        {"tick", [&] { second(); }, {u"Работа"_s, u"LPT 1: 0x378"_s, u"3"_s}},
        {"stop", [&] { f.ButStop->trigger(); }, {u"Редактирование"_s, u"LPT 1: 0x378"_s, u"3"_s}},
        {"seconds after stop", [&] { second(3); }, {u"Редактирование"_s, u"LPT 1: 0x378"_s, u"3"_s}},
        {"start again", [&] { f.ButRun->trigger(); }, {u"Работа"_s, u"LPT 1: 0x378"_s, u"0"_s}},
    };
    for (const Expect &step : steps) {
        step.act();
        EXPECT_EQ(panels(), step.panels) << step.step;
    }
}

// Start, Pause and Stop: exactly one down; the menu twins put their button
// down before the command runs.
TEST_F(RunTest, ExactlyOneRunButtonIsDownAndTheMenuTwinsPressTheirButtonFirst)
{
    createAndBuild(twoRowExample());
    TMainForm &f = form();
    // pressedRunButton returns an empty string when none or several are down, so a match with a
    // name also proves that the other two are up.
    EXPECT_EQ(pressedRunButton(), "stop");

    std::vector<std::string> pressedWhile;
    // Declared after pressedWhile and so destroyed before it; the lambdas write to that vector by
    // reference and must not outlive it.
    QObject watching; // ends the connections with this test's locals
    // The label is copied into each lambda because the loop variable is gone by the time the
    // signal arrives.
    for (auto [button, label] : {std::pair {f.ButRun, "run"}, {f.ButPause, "pause"}, {f.ButStop, "stop"}})
        QObject::connect(button, &QAction::toggled, &watching, [&, label = std::string(label)](bool down) {
            // The button that comes up emits toggled as well. Without this test a step would
            // record two entries instead of one.
            if (down)
                pressedWhile.push_back(label + " down while " + modeText());
        });

    struct Step {
        QAction *TMainForm::*item;
        std::string pressed;
        std::string mode;
        // The mode at the moment the button went down, not the mode the command leads to.
        std::string seenWhenPressed;
    };
    // In the first row the button goes down while modeText is still editing, and only then does
    // the command make it running. Had the command run first, the entry would read "run down while
    // running". The rows cover Start from editing and from paused, and Stop from running and from
    // paused.
    const std::vector<Step> steps {
        {&TMainForm::ItemRun, "run", "running", "run down while editing"},
        {&TMainForm::ItemPause, "pause", "paused", "pause down while running"},
        {&TMainForm::ItemRun, "run", "running", "run down while paused"},
        {&TMainForm::ItemStop, "stop", "editing", "stop down while running"},
        {&TMainForm::ItemRun, "run", "running", "run down while editing"},
        {&TMainForm::ItemPause, "pause", "paused", "pause down while running"},
        {&TMainForm::ItemStop, "stop", "editing", "stop down while paused"},
    };
    for (const Step &step : steps) {
        // Drops the entries of the step before, so that the comparison below covers this step
        // alone.
        pressedWhile.clear();
        // Ends the test here, since the later steps depend on the mode this one reaches and would
        // fail for the same cause.
        ASSERT_TRUE(usable(f.*step.item));
        (f.*step.item)->trigger();
        EXPECT_EQ(pressedRunButton(), step.pressed);
        EXPECT_EQ(modeText(), step.mode);
        // Comparing the whole vector also proves that the button went down just once.
        EXPECT_EQ(pressedWhile, (std::vector<std::string> {step.seenWhenPressed}));
    }

    // The tool buttons keep the group too, the end of a run included.
    f.ButRun->trigger();
    EXPECT_EQ(pressedRunButton(), "run");
    f.ButPause->trigger();
    EXPECT_EQ(pressedRunButton(), "pause");
    f.ButRun->trigger();
    EXPECT_EQ(pressedRunButton(), "run");
    // The clock has not moved since Start, so these are the first eight ticks. Channel 1 runs 0 to
    // 5 and channel 2 runs 5 to 8; the eighth tick handles second 8, finishes the last channel
    // and, with Cycle off, ends the run without a click on Stop.
    second(8);
    EXPECT_EQ(modeText(), "editing");
    EXPECT_EQ(pressedRunButton(), "stop");
}

// The tool button and the menu's check mark never disagree.
TEST_F(RunTest, CycleButtonAndCheckMarkNeverDisagree)
{
    // No project is built, as the Cycle setting does not depend on one.
    createForms();
    TMainForm &f = form();
    ASSERT_FALSE(f.ButCycle->isChecked());
    ASSERT_FALSE(f.ItemCycle->isChecked());
    struct Click {
        QAction *TMainForm::*action;
        bool down;
    };
    // Each click flips the one shared setting. The first four use each control alone, on and off;
    // the last four let each control undo what the other did: button on, item off, then item on,
    // button off.
    const std::vector<Click> clicks {{&TMainForm::ButCycle, true}, {&TMainForm::ButCycle, false},
        {&TMainForm::ItemCycle, true}, {&TMainForm::ItemCycle, false}, {&TMainForm::ButCycle, true},
        {&TMainForm::ItemCycle, false}, {&TMainForm::ItemCycle, true}, {&TMainForm::ButCycle, false}};
    int n = 0;
    for (const Click &click : clicks) {
        (f.*click.action)->trigger();
        EXPECT_EQ(f.ButCycle->isChecked(), click.down) << "click " << n;
        EXPECT_EQ(f.ItemCycle->isChecked(), click.down) << "click " << n;
        ++n;
    }
}

TEST_F(RunTest, CycleCanBeToggledInEveryModeAndChangesNoMode)
{
    createAndBuild(twoRowExample());
    TMainForm &f = form();
    for (auto enter : std::vector<std::function<void()>> {
             [] {}, [&] { f.ButRun->trigger(); }, [&] { f.ButPause->trigger(); }, [&] { f.ButStop->trigger(); }}) {
        enter();
        // Taken after the mode is entered and before the clicks, to be compared once all four
        // clicks are done.
        const std::string mode = modeText();
        const std::string pressed = pressedRunButton();
        f.ItemCycle->trigger();
        f.ButCycle->trigger();
        f.ItemCycle->trigger();
        // Three clicks from off give on, off, on.
        EXPECT_TRUE(f.ButCycle->isChecked());
        EXPECT_TRUE(f.ItemCycle->isChecked());
        // The fourth click returns the setting to off, which the next mode needs for the same
        // count to hold.
        f.ButCycle->trigger();
        EXPECT_EQ(modeText(), mode);
        EXPECT_EQ(pressedRunButton(), pressed);
    }
}

// Page switches during a run or a pause change neither the commands, the grid nor panel 1.
TEST_F(RunTest, PageSwitchesDuringARunChangeNothing)
{
    createAndBuild(twoRowExample());
    TMainForm &f = form();
    for (bool paused : {false, true}) {
        f.ButRun->trigger();
        if (paused)
            f.ButPause->trigger();
        // A snapshot in table order; the loop below walks the table again with an index, so both
        // loops have to visit the rows alike.
        std::vector<bool> before;
        for (const Availability &a : availabilityTable())
            before.push_back(usable(f.*a.action));
        const bool grid = f.DrawGrid1->isEnabled();
        const QString mode = f.StatusText(1);
        // Build showed the other page last, so each entry is a real change, and the list ends
        // where the second pass is to begin.
        for (QWidget *page : {f.TabSheet1, f.TabSheet2, f.TabSheet1, f.TabSheet2}) {
            f.PageControl1->setCurrentWidget(page);
            // Proves that the page did change; otherwise the unchanged commands would say nothing.
            ASSERT_EQ(f.PageControl1->currentWidget(), page);
            std::size_t i = 0;
            for (const Availability &a : availabilityTable())
                EXPECT_EQ(usable(f.*a.action), before[i++]) << a.command << (paused ? " paused" : " running");
            EXPECT_EQ(f.DrawGrid1->isEnabled(), grid);
            EXPECT_EQ(f.StatusText(1), mode);
        }
        // Back to editing, so that the next pass begins with a new Start.
        f.ButStop->trigger();
    }
}

// Stop gives the grid the rule of the page shown at that moment, whichever
// page the run started on.
TEST_F(RunTest, StopGivesTheGridTheRuleOfTheShownPage)
{
    createAndBuild(twoRowExample());
    TMainForm &f = form();
    struct Case {
        QWidget *TMainForm::*startPage;
        QWidget *TMainForm::*stopPage;
        bool gridEnabled;
    };
    // All four pairs of start and stop page. The result follows the stop page alone: the first two
    // cases would both fail if the grid took the rule of the page the run started on.
    for (const Case &c : {Case {&TMainForm::TabSheet2, &TMainForm::TabSheet1, true},
             Case {&TMainForm::TabSheet1, &TMainForm::TabSheet2, false},
             Case {&TMainForm::TabSheet2, &TMainForm::TabSheet2, false},
             Case {&TMainForm::TabSheet1, &TMainForm::TabSheet1, true}}) {
        // Set for each case, since the case before leaves its own stop page shown.
        f.PageControl1->setCurrentWidget(f.*c.startPage);
        f.ButRun->trigger();
        f.PageControl1->setCurrentWidget(f.*c.stopPage);
        f.ButStop->trigger();
        EXPECT_EQ(f.DrawGrid1->isEnabled(), c.gridEnabled);
        EXPECT_EQ(f.StatusText(1), u"Редактирование"_s);
    }
}

// The menu shortcuts during a run: Pause, Start and Stop work while their
// items are enabled and do nothing while they are not.
TEST_F(RunTest, RunShortcutsFollowTheirItems)
{
    createAndBuild(twoRowExample());
    TMainForm &f = form();
    f.show();
    f.activateWindow();
    // Qt delivers shortcuts only to the active window, so without this wait the keys could be lost
    // and the rows that expect no change would pass for nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    // Nothing here may open a dialog; one that opens all the same is closed.
    QTimer guard;
    // A modal dialog would hold up keyClick in its own event loop. The timer still fires there and
    // rejects the dialog, so the test goes on instead of hanging.
    QObject::connect(&guard, &QTimer::timeout, [] {
        if (auto *dlg = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            dlg->reject();
    });
    // Repeats every 200 ms, so dialogs opened one after another are closed too.
    guard.start(200);

    struct Key {
        const char *name;
        QKeyCombination key;
        std::string mode;
    };
    const std::vector<Key> keys {
        {"Ctrl+W before Start", Qt::CTRL | Qt::Key_W, "editing"},
        {"Ctrl+I before Start", Qt::CTRL | Qt::Key_I, "editing"},
        {"Ctrl+R", Qt::CTRL | Qt::Key_R, "running"},
        {"Ctrl+R while running", Qt::CTRL | Qt::Key_R, "running"},
        {"Ctrl+B while running", Qt::CTRL | Qt::Key_B, "running"},
        {"Ctrl+N while running", Qt::CTRL | Qt::Key_N, "running"},
        {"Ctrl+O while running", Qt::CTRL | Qt::Key_O, "running"},
        {"Ctrl+S while running", Qt::CTRL | Qt::Key_S, "running"},
        {"Ctrl+X while running", Qt::CTRL | Qt::Key_X, "running"},
        {"Ctrl+W", Qt::CTRL | Qt::Key_W, "paused"},
        {"Ctrl+W while paused", Qt::CTRL | Qt::Key_W, "paused"},
        {"Ctrl+R resumes", Qt::CTRL | Qt::Key_R, "running"},
        {"Ctrl+I", Qt::CTRL | Qt::Key_I, "editing"},
        {"Ctrl+I after Stop", Qt::CTRL | Qt::Key_I, "editing"},
    };
    // The driven clock stands still in this loop, so a change of mode can come only from a key and
    // not from a run reaching its end.
    for (const Key &k : keys) {
        // Counted before each key, because a key could change the result list and still leave the
        // mode as it was.
        const int rows = f.ListView2->Count();
        // Sent to the form itself, so the result does not depend on which child has the focus.
        QTest::keyClick(&f, k.key.key(), k.key.keyboardModifiers());
        EXPECT_EQ(modeText(), k.mode) << k.name;
        EXPECT_EQ(f.ListView2->Count(), rows) << k.name;
        EXPECT_FALSE(Application::Terminated()) << k.name;
    }
    // The shortcuts have to keep the button group in step too, not only the mode.
    EXPECT_EQ(pressedRunButton(), "stop");
}

} // namespace
