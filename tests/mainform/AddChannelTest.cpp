// Add channel: the next channel in the chain, with the defaults of the last
// New project, selected, and the limit of 104.
#include "EditCommandsSupport.h"

#include "platform/widgets/MessageBox.h"

#include <QTabWidget>

using namespace Qt::StringLiterals;
using namespace editcmd;

namespace {

class AddChannelTest : public MainFormTest {
protected:
    void SetUp() override
    {
        // The base setup has to come first; the forms are then ready before each test body starts.
        MainFormTest::SetUp();
        createForms();
    }
};

TEST_F(AddChannelTest, AppendsTheNextChannelWithTheNewProjectDefaultsAndSelectsIt)
{
    TMainForm &f = form();
    ASSERT_FALSE(newProject(f, 5, 10, 2).leftOpen);
    f.show();
    processEvents();
    PaintCounter paints(f.DrawGrid1);

    f.ButAddClick();

    const std::vector<TableRow> rows = tableRows(f);
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[5], (TableRow {10, 5, 2, true}));
    EXPECT_EQ(f.ChannelCount, 6);
    EXPECT_EQ(f.ActiveFlags[5], 1);
    EXPECT_EQ(f.Session.Lamps()[6], csOff);
    // Selected, with everything the selection brings.
    EXPECT_EQ(f.ListView1->Selected(), 5);
    EXPECT_EQ(f.ListView1->currentRow(), 5);
    EXPECT_EQ(f.focusWidget(), f.ListView1);
    EXPECT_EQ(f.StatusText(2), u"Выбран 6 канал"_s);
    EXPECT_EQ(f.DrawGrid1->Selection(), (TGridRect {5, 0, 5, 0}));
    for (QAction *a : {f.ButChange, f.ItemChange, f.ButOn, f.ButOff, f.ButSave, f.ItemSave, f.ButUndo, f.ItemUndo,
             f.ButAdd, f.ItemAdd})
        EXPECT_TRUE(usable(a)) << a->text().toStdString();
    // The grid shows the new channel at once.
    EXPECT_GT(paints.count, 0);
    EXPECT_EQ(f.GridCellAccessibleText(5, 0), u"Канал 6: выключен"_s);
    // One entry, all zeros: an addition.
    ASSERT_EQ(f.UndoJournal.Count(), 1u);
    EXPECT_EQ(f.UndoJournal.Top(), (TUndoEntry {0, 0, 0, 0}));

    // The next one continues the chain.
    f.ButAddClick();
    EXPECT_EQ(tableRows(f)[6], (TableRow {10, 6, 2, true}));
    EXPECT_EQ(f.UndoJournal.Count(), 2u);
    EXPECT_EQ(f.StatusText(2), u"Выбран 7 канал"_s);
}

TEST_F(AddChannelTest, AfterOpeningAFileTakesTheStartUpDefaultsNotTheFilesValues)
{
    TMainForm &f = form();
    loadRows({{50, 0, 7, 1}, {60, 1, 8, 0}, {70, 2, 9, 1}});
    // From an inactive channel's selection: On and Off come with the new one.
    f.ListView1->SetSelected(1);
    ASSERT_FALSE(usable(f.ButOn));
    ASSERT_FALSE(usable(f.ButSave));

    f.ButAddClick();

    // The new row has duration 1 and delay 0, not the 70 and 9 of the row before it; just the
    // start after channel 3 follows from the file.
    EXPECT_EQ(
        tableRows(f), (std::vector<TableRow> {{50, 0, 7, true}, {60, 1, 8, false}, {70, 2, 9, true}, {1, 3, 0, true}}));
    EXPECT_EQ(f.DefaultDuration, 1);
    EXPECT_EQ(f.DefaultDelay, 0);
    EXPECT_EQ(f.ListView1->Selected(), 3);
    EXPECT_TRUE(usable(f.ButOn));
    EXPECT_TRUE(usable(f.ButOff));
    EXPECT_TRUE(usable(f.ButSave));
    EXPECT_EQ(f.StatusText(2), u"Выбран 4 канал"_s);
}

TEST_F(AddChannelTest, TheHundredAndFourthChannelIsTheLast)
{
    TMainForm &f = form();
    loadRows(std::vector<Row>(103, Row {2, 0, 0, 1}));
    ASSERT_TRUE(usable(f.ButAdd));

    f.ButAddClick();

    EXPECT_EQ(f.ChannelCount, 104);
    EXPECT_EQ(tableRows(f).back(), (TableRow {1, 103, 0, true}));
    EXPECT_EQ(f.ActiveFlags[103], 1);
    EXPECT_EQ(f.Session.Lamps()[104], csOff);
    EXPECT_EQ(f.ListView1->Selected(), 103);
    EXPECT_EQ(f.DrawGrid1->Selection(), (TGridRect {3, 10, 3, 10}));
    EXPECT_EQ(f.StatusText(2), u"Выбран 104 канал"_s);
    EXPECT_FALSE(usable(f.ButAdd));
    EXPECT_FALSE(usable(f.ItemAdd));
    // The journal and Undo go on as for any other addition.
    EXPECT_EQ(f.UndoJournal.Count(), 1u);
    EXPECT_TRUE(usable(f.ButUndo));
}

TEST_F(AddChannelTest, AfterBuildLeavesTheResultListAndStartAsTheyWere)
{
    TMainForm &f = form();
    loadRows({{3, 0, 0, 1}, {4, 1, 1, 1}});
    f.ButBuildClick();
    // Clears the messages recorded so far, so the check at the end concerns the addition alone.
    MessageBox::takeShown();
    const std::vector<QStringList> results = listTexts(f.ListView2);
    ASSERT_EQ(results.size(), 2u);
    // Editing commands wait for the editing page.
    EXPECT_FALSE(usable(f.ButAdd));
    EXPECT_FALSE(usable(f.ItemAdd));
    // Coming back to the editing page makes the editing commands usable again; Start must still be
    // usable from the build.
    f.PageControl1->setCurrentWidget(f.TabSheet1);
    ASSERT_TRUE(usable(f.ButRun));

    f.ButAddClick();

    EXPECT_EQ(f.ChannelCount, 3);
    // The new channel does not enter the result list, which keeps the two rows of the build.
    EXPECT_EQ(listTexts(f.ListView2), results);
    EXPECT_TRUE(usable(f.ButRun));
    EXPECT_TRUE(usable(f.ButBuild));
    EXPECT_TRUE(MessageBox::shown().isEmpty());
}

TEST_F(AddChannelTest, MenuItemRunsTheSameCommand)
{
    TMainForm &f = form();
    loadRows({{3, 0, 0, 1}});
    // Triggers the menu action itself, so its connection to the command is tested along with the
    // command.
    f.ItemAdd->trigger();
    EXPECT_EQ(f.ChannelCount, 2);
    EXPECT_EQ(f.ItemAdd->shortcut(), QKeySequence(u"Ctrl+A"_s));
    EXPECT_EQ(f.ButAdd->toolTip(), u"Добавить канал"_s);
}

} // namespace
