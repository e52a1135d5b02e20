// Picking a channel in the table moves the state grid's selection to its cell;
// picking a cell of the grid by mouse or keyboard selects the channel's row,
// except during a run, on a blank cell and with an empty table. A selected row
// that leaves the table counts as deselected.
#include "BuildGridSelectionSupport.h"
#include "support/MainFormFixture.h"

#include "platform/widgets/TStatusBar.h"

#include <QAction>
#include <QFile>
#include <QTabWidget>

#include <string>

using namespace Qt::StringLiterals;
using namespace build_grid_selection;

namespace {

// Drives the main form with simulated mouse clicks, key presses and direct handler calls, then
// compares both views, status panel 2 and the Change, On and Off commands. openChannels loads the
// table first and only then hooks in two recorders: a counter around the grid's cell handler and a
// list of the table's SelectItem signals. Tests that check the signal sequence clear the list just
// before the step they examine. Table rows count from zero and channels from one, and the grid
// holds ten channels per line, so row k sits at column k % 10, line k / 10.
QString selectionText(int channel)
{
    return u"Выбран "_s + QString::number(channel) + u" канал"_s;
}

class SelectionTest : public MainFormTest {
protected:
    // Every second channel of n is active; the window is shown.
    void openChannels(int n)
    {
        createForms();
        std::vector<Row> rows;
        // The zero-based row decides, so even rows, meaning channels 1, 3, 5 and so on, are
        // active. The tests below repeat this parity when they predict whether On and Off are
        // enabled.
        for (int i = 0; i < n; ++i)
            rows.push_back({1, i, 0, i % 2 == 0 ? 1 : 0});
        loadRows(rows);
        ASSERT_TRUE(showActive(form()));
        // Count the grid's own cell handling, which program code must not raise.
        auto handler = form().DrawGrid1->OnSelectCell;
        // The form's own handler was copied beforehand and is still called, so a picked cell goes
        // on to select its row; the wrapper only adds the count.
        form().DrawGrid1->OnSelectCell = [this, handler](int col, int row, bool &canSelect) {
            ++gridHandlerRuns;
            handler(col, row, canSelect);
        };
        // Connected after loading, so the list does not hold the selection that loading itself
        // makes.
        QObject::connect(form().ListView1, &TListView::SelectItem, &form(),
            [this](int row, bool selected) { selectItems.emplace_back(row, selected); });
    }

    // Change, On, Off as tool buttons and menu items.
    void expectCommands(bool change, bool onOff)
    {
        TMainForm &f = form();
        // Change depends on a row being selected, On and Off also on its channel being active: an
        // inactive row expects (true, false), no row (false, false).
        EXPECT_EQ(f.ButChange->isEnabled(), change);
        EXPECT_EQ(f.ItemChange->isEnabled(), change);
        EXPECT_EQ(f.ButOn->isEnabled(), onOff);
        EXPECT_EQ(f.ItemOn->isEnabled(), onOff);
        EXPECT_EQ(f.ButOff->isEnabled(), onOff);
        EXPECT_EQ(f.ItemOff->isEnabled(), onOff);
    }

    // openChannels does not reset this, so a test that checks the count opens its channels once.
    int gridHandlerRuns = 0;
    // Row and new state in the order signalled; {4, false} means row 4 was deselected.
    std::vector<std::pair<int, bool>> selectItems;
};

// --- from the table to the grid ---------------------------------------------

struct RowCase {
    std::string name;
    // Zero-based, and at least 1 for a keyboard case, which starts from the row above.
    int row;
    bool byKeyboard; // else a mouse click on the row's text
};

class TableToGridTest : public SelectionTest, public ::testing::WithParamInterface<RowCase> { };

TEST_P(TableToGridTest, SelectedRowMovesTheGridSelectionAndNamesTheChannel)
{
    const RowCase &c = GetParam();
    openChannels(104);
    TMainForm &f = form();
    if (c.byKeyboard) {
        f.ListView1->SetSelected(c.row - 1);
        f.ListView1->setFocus();
        QTest::keyClick(f.ListView1, Qt::Key_Down);
    } else {
        clickRowText(f.ListView1, c.row);
    }
    ASSERT_EQ(f.ListView1->Selected(), c.row);
    const int channel = c.row + 1;
    EXPECT_EQ(f.DrawGrid1->Selection(), gridCell((channel - 1) % 10, (channel - 1) / 10));
    // Moving the grid's selection from the table must not come back as a picked cell.
    EXPECT_EQ(gridHandlerRuns, 0);
    EXPECT_EQ(f.StatusText(2), selectionText(channel));
    const bool active = c.row % 2 == 0;
    expectCommands(true, active);
}

// Only row 10 is even, so only that case expects On and Off enabled; the other three land on
// inactive channels.
INSTANTIATE_TEST_SUITE_P(Rows, TableToGridTest,
    ::testing::Values(RowCase {"Channel12ByMouse", 11, false}, RowCase {"Channel11ByKeyboard", 10, true},
        RowCase {"Channel104ByMouse", 103, false}, RowCase {"Channel2ByKeyboard", 1, true}),
    [](const auto &info) { return info.param.name; });

TEST_F(SelectionTest, MovingBetweenRowsDeselectsTheOldRowFirst)
{
    openChannels(20);
    selectItems.clear();
    clickRowText(form().ListView1, 5);
    // Loading had left row 0 selected, so its deselection comes first.
    EXPECT_EQ(selectItems, (std::vector<std::pair<int, bool>> {{0, false}, {5, true}}));
}

// --- from the grid to the table ---------------------------------------------

struct CellCase {
    std::string name;
    int channels;
    int col;
    int row;
};

class GridToTableTest : public SelectionTest, public ::testing::WithParamInterface<CellCase> { };

TEST_P(GridToTableTest, ClickedCellSelectsItsChannelsRow)
{
    const CellCase &c = GetParam();
    openChannels(c.channels);
    TMainForm &f = form();
    // Loading selects row 0; dropping that makes the Channel1 case a real change too.
    f.ListView1->SetSelected(-1);
    clickCell(f.DrawGrid1, c.col, c.row);
    const int k = c.col + 10 * c.row;
    // Selecting the row moves the grid's selection in turn, yet the handler must not run a second
    // time.
    EXPECT_EQ(gridHandlerRuns, 1);
    EXPECT_EQ(f.DrawGrid1->Selection(), gridCell(c.col, c.row));
    EXPECT_EQ(f.ListView1->Selected(), k);
    EXPECT_EQ(f.ListView1->currentRow(), k);
    EXPECT_TRUE(f.ListView1->hasFocus());
    // For the late rows this requires the table to have scrolled.
    EXPECT_TRUE(f.ListView1->viewport()->rect().contains(f.ListView1->visualItemRect(f.ListView1->item(k, 0))));
    EXPECT_EQ(f.StatusText(2), selectionText(k + 1));
    EXPECT_EQ(f.StatusBar1->PanelText(2), selectionText(k + 1));
    expectCommands(true, k % 2 == 0);
}

// Channel100 and LastOf100 click the same cell, once with rows following it and once as the
// table's last row.
INSTANTIATE_TEST_SUITE_P(Cells, GridToTableTest,
    ::testing::Values(CellCase {"Channel1", 20, 0, 0}, CellCase {"Channel12", 20, 1, 1},
        CellCase {"Channel100", 104, 9, 9}, CellCase {"Channel104", 104, 3, 10}, CellCase {"LastOf100", 100, 9, 9}),
    [](const auto &info) { return info.param.name; });

TEST_F(SelectionTest, BlankCellEmptiesPanel2AndKeepsTheRow)
{
    // Cell (0, 10) is index 100 and (4, 10) is index 104, each the first one past the end of its
    // table.
    for (auto [channels, col, row] : {std::tuple {20, 5, 5}, {100, 0, 10}, {104, 4, 10}, {104, 9, 10}}) {
        SCOPED_TRACE(channels);
        openChannels(channels);
        TMainForm &f = form();
        clickRowText(f.ListView1, 2);
        selectItems.clear();
        clickCell(f.DrawGrid1, col, row);
        EXPECT_EQ(f.DrawGrid1->Selection(), gridCell(col, row));
        EXPECT_EQ(f.ListView1->Selected(), 2);
        EXPECT_TRUE(selectItems.empty());
        EXPECT_EQ(f.StatusText(2), QString());
        // Row 2 is still selected and active, so the commands stay enabled although the panel is
        // empty.
        expectCommands(true, true);
    }
}

TEST_F(SelectionTest, ArrowKeysInTheGridSelectTheRow)
{
    openChannels(30);
    TMainForm &f = form();
    ASSERT_EQ(f.DrawGrid1->Selection(), gridCell(0, 0));
    f.DrawGrid1->setFocus();
    ASSERT_TRUE(f.DrawGrid1->hasFocus());
    // One line down is ten channels on: from row 0 to row 10, channel 11.
    QTest::keyClick(f.DrawGrid1, Qt::Key_Down);
    EXPECT_EQ(f.DrawGrid1->Selection(), gridCell(0, 1));
    EXPECT_EQ(f.ListView1->Selected(), 10);
    EXPECT_EQ(f.StatusText(2), selectionText(11));
    // The table takes the focus, as for a click.
    EXPECT_TRUE(f.ListView1->hasFocus());
    // The table took the focus after the first key, so the grid needs it back.
    f.DrawGrid1->setFocus();
    QTest::keyClick(f.DrawGrid1, Qt::Key_Right);
    EXPECT_EQ(f.ListView1->Selected(), 11);
    EXPECT_EQ(f.DrawGrid1->Selection(), gridCell(1, 1));
    EXPECT_EQ(gridHandlerRuns, 2);
    expectCommands(true, false);
}

// During a run or a pause a cell only moves the grid's own highlight.
TEST_F(SelectionTest, CellsDuringARunOnlyMoveTheHighlight)
{
    openChannels(12);
    TMainForm &f = form();
    f.ButBuildClick();
    f.PageControl1->setCurrentWidget(f.TabSheet1); // the grid takes clicks again
    ASSERT_TRUE(f.DrawGrid1->isEnabled());
    f.ButRunClick();
    ASSERT_TRUE(f.Session.Running());
    // Both passes share one run; the second pauses it before clicking.
    for (bool paused : {false, true}) {
        SCOPED_TRACE(paused ? "paused" : "running");
        if (paused)
            f.ButPauseClick();
        const auto statesBefore = f.Session.Lamps();
        const QString panel2 = f.StatusText(2);
        selectItems.clear();
        // The running pass clicks channel 8; the paused pass clicks index 14, which is blank with
        // 12 channels.
        clickCell(f.DrawGrid1, paused ? 4 : 7, paused ? 1 : 0);
        EXPECT_EQ(f.DrawGrid1->Selection(), paused ? gridCell(4, 1) : gridCell(7, 0));
        EXPECT_EQ(f.ListView1->Selected(), 0);
        EXPECT_TRUE(selectItems.empty());
        EXPECT_EQ(f.StatusText(2), panel2);
        // During a run the panel holds the port text, which a channel name must not replace.
        EXPECT_EQ(f.StatusText(2), u"LPT 1: 0x378"_s);
        EXPECT_EQ(f.Session.Lamps(), statesBefore);
    }
    f.ButStopClick();
}

TEST_F(SelectionTest, CellsOfAnEmptyTableOnlyMoveTheHighlight)
{
    createForms();
    TMainForm &f = form();
    ASSERT_TRUE(showActive(f));
    ASSERT_TRUE(f.DrawGrid1->isEnabled());
    // Without rows even cell (0, 0) has no channel behind it.
    for (auto [col, row] : {std::pair {0, 0}, {3, 2}, {9, 10}}) {
        clickCell(f.DrawGrid1, col, row);
        EXPECT_EQ(f.DrawGrid1->Selection(), gridCell(col, row));
        EXPECT_EQ(f.ListView1->Selected(), -1);
        EXPECT_EQ(f.StatusText(2), QString());
        EXPECT_FALSE(f.ButChange->isEnabled());
    }
}

// --- rows that leave the table ------------------------------------------------

TEST_F(SelectionTest, UndoOfTheSelectedAddedRowDeselectsIt)
{
    openChannels(3);
    TMainForm &f = form();
    f.ButAddClick();
    ASSERT_EQ(f.ListView1->Selected(), 3);
    ASSERT_EQ(f.StatusText(2), selectionText(4));
    selectItems.clear();
    f.ButUndoClick();
    EXPECT_EQ(f.ListView1->Count(), 3);
    EXPECT_EQ(f.ListView1->Selected(), -1);
    EXPECT_TRUE(f.ListView1->selectedItems().isEmpty());
    // The signal still names row 3, although only rows 0 to 2 remain.
    EXPECT_EQ(selectItems, (std::vector<std::pair<int, bool>> {{3, false}}));
    EXPECT_EQ(f.StatusText(2), QString());
    expectCommands(false, false);
}

TEST_F(SelectionTest, UndoOfAnAddLeavesAnotherSelectedRowSelected)
{
    openChannels(3);
    TMainForm &f = form();
    f.ButAddClick();
    // Moves the selection off the added row, so the undo removes a row that is not selected and
    // signals nothing.
    clickRowText(f.ListView1, 0);
    selectItems.clear();
    f.ButUndoClick();
    EXPECT_EQ(f.ListView1->Selected(), 0);
    EXPECT_TRUE(selectItems.empty());
    EXPECT_EQ(f.StatusText(2), selectionText(1));
    expectCommands(true, true);
}

TEST_F(SelectionTest, LoadingDeselectsThenSelectsTheTopRow)
{
    openChannels(8);
    TMainForm &f = form();
    clickRowText(f.ListView1, 4);
    selectItems.clear();
    loadRows({{1, 0, 0, 1}, {1, 1, 0, 1}});
    // Old row 4 is reported although the new table has just two rows, and before the new top row
    // is selected.
    EXPECT_EQ(selectItems, (std::vector<std::pair<int, bool>> {{4, false}, {0, true}}));
    EXPECT_EQ(f.StatusText(2), selectionText(1));
    EXPECT_EQ(f.DrawGrid1->Selection(), gridCell(0, 0));
}

TEST_F(SelectionTest, DamagedFileLeavesNoRowSelected)
{
    openChannels(8);
    TMainForm &f = form();
    clickRowText(f.ListView1, 4);
    const QString path = tempPath(u"damaged.lpt"_s);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Channel 2 has a duration that is not a number, so just channel 1 of the three announced ends
    // up in the table.
    file.write("[General]\r\nNumber channel=3\r\n[Channel 1]\r\nDuration=2\r\n[Channel 2]\r\nDuration=x\r\n");
    // Closing flushes the buffered text to disk before the form reads it.
    file.close();
    selectItems.clear();
    f.LoadProject(path);
    ASSERT_EQ(f.ListView1->Count(), 1);
    EXPECT_EQ(f.ListView1->Selected(), -1);
    // Unlike a good load, no selection of row 0 follows, even though one row was read.
    EXPECT_EQ(selectItems, (std::vector<std::pair<int, bool>> {{4, false}}));
    EXPECT_EQ(f.StatusText(2), QString());
    expectCommands(false, false);
}

} // namespace
