// Selection by the user: the owner is asked first and may refuse; program
// code moves the selection without asking; a disabled grid takes no input.
#include "DrawGridFixture.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

using namespace drawgrid_test;

namespace {

// selectionThen is the grid's selection at the moment of the question. It proves that the owner is
// asked before the selection moves and not after.
struct Asked {
    int col, row;
    TGridRect selectionThen;
    friend bool operator==(const Asked &, const Asked &) = default;
};

void PrintTo(const Asked &a, std::ostream *os)
{
    *os << "(" << a.col << ", " << a.row << ") while ";
    // The rectangle is printed by its own PrintTo, so failures show it in the same form
    // everywhere.
    PrintTo(a.selectionThen, os);
}

class DrawGridInputTest : public DrawGridTest {
protected:
    void SetUp() override
    {
        DrawGridTest::SetUp();
        // The answer goes back through the canSelect reference. The lambda reads allow at each
        // call, so a test can start refusing at any point.
        grid->OnSelectCell = [this](int col, int row, bool &canSelect) {
            asked.push_back({col, row, grid->Selection()});
            canSelect = allow;
        };
    }

    std::vector<Asked> asked;
    bool allow = true;
};

TEST_F(DrawGridInputTest, ProgramSelectionDoesNotAskTheOwner)
{
    // Three moves by the program, one of them to no selection, must leave the list of questions
    // empty.
    grid->setSelection(cell(1, 1));
    grid->setSelection(NoGridSelection);
    grid->setSelection(cell(3, 10));
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(grid->Selection(), cell(3, 10));
}

TEST_F(DrawGridInputTest, PressOnACellAsksTheOwnerThenSelectsIt)
{
    struct Case {
        QPoint pos;
        int col, row;
    };
    // The point (24, 30) lies on a line: 24 / 25 gives column 0 and 30 / 25 gives row 1, so the
    // press counts for the cell left of the line.
    const Case cases[] = {
        {centreOf(0, 0), 0, 0},
        {centreOf(1, 1), 1, 1},
        {QPoint(24, 30), 0, 1}, // on the line right of cell (0, 1)
        {centreOf(3, 10), 3, 10},
        {centreOf(9, 10), 9, 10},
    };
    for (const Case &c : cases) {
        // Without this reset the selection seen during the question would be the cell of the
        // previous case, and the expected NoGridSelection would not match.
        grid->setSelection(NoGridSelection);
        asked.clear();
        QTest::mouseClick(grid, Qt::LeftButton, {}, c.pos);
        EXPECT_EQ(asked, (std::vector<Asked> {{c.col, c.row, NoGridSelection}}));
        EXPECT_EQ(grid->Selection(), cell(c.col, c.row));
        EXPECT_EQ(grid->Col(), c.col);
        EXPECT_EQ(grid->Row(), c.row);
    }
}

// A press has no shortcut for the cell already selected. Keys differ: when one would leave the
// selection where it is, the owner is not asked.
TEST_F(DrawGridInputTest, PressOnTheSelectedCellAsksAgain)
{
    grid->setSelection(cell(2, 2));
    QTest::mouseClick(grid, Qt::LeftButton, {}, centreOf(2, 2));
    EXPECT_EQ(asked, (std::vector<Asked> {{2, 2, cell(2, 2)}}));
}

TEST_F(DrawGridInputTest, PressBesideTheCellsOrWithAnotherButtonSelectsNothing)
{
    // The cells cover 250 by 275 pixels, so the larger grid has room beside them. The points (260,
    // 10) and (10, 290) lie right of and below the cells but still inside the widget.
    grid->resize(300, 300);
    grid->setSelection(cell(1, 1));
    QTest::mouseClick(grid, Qt::LeftButton, {}, QPoint(260, 10));
    QTest::mouseClick(grid, Qt::LeftButton, {}, QPoint(10, 290));
    QTest::mouseClick(grid, Qt::RightButton, {}, centreOf(4, 4));
    QTest::mouseClick(grid, Qt::MiddleButton, {}, centreOf(4, 4));
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(grid->Selection(), cell(1, 1));
}

TEST_F(DrawGridInputTest, RefusedSelectionStaysWhereItWas)
{
    allow = false;
    grid->setSelection(cell(5, 5));
    QTest::mouseClick(grid, Qt::LeftButton, {}, centreOf(1, 1));
    QTest::keyClick(grid, Qt::Key_Down);
    // The second question is for (5, 6), one row below (5, 5). This shows that the refused click
    // did not move the cell from which the key counts.
    EXPECT_EQ(asked, (std::vector<Asked> {{1, 1, cell(5, 5)}, {5, 6, cell(5, 5)}}));
    EXPECT_EQ(grid->Selection(), cell(5, 5));

    // A refusal must also hold when nothing was selected: the key asks for the first cell and the
    // grid stays without a selection.
    grid->setSelection(NoGridSelection);
    QTest::keyClick(grid, Qt::Key_Right);
    EXPECT_EQ(grid->Selection(), NoGridSelection);
}

TEST_F(DrawGridInputTest, OwnerMayMoveTheSelectionItselfWhileAsked)
{
    // As the channel table does: it puts the selection on the cell at once.
    grid->OnSelectCell = [this](int col, int row, bool &) {
        grid->setSelection(cell(col, row));
        // The record is made after the move, so selectionThen is already the new cell, unlike in
        // the fixture's own lambda. The grid must cope with a selection that changes inside the
        // question and keep it at (6, 2).
        asked.push_back({col, row, grid->Selection()});
    };
    QTest::mouseClick(grid, Qt::LeftButton, {}, centreOf(6, 2));
    EXPECT_EQ(asked, (std::vector<Asked> {{6, 2, cell(6, 2)}}));
    EXPECT_EQ(grid->Selection(), cell(6, 2));
}

// An end equal to the start means that the key must neither move the selection nor ask the owner.
struct KeyCase {
    TGridRect start;
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    TGridRect end;
};

void PrintTo(const KeyCase &c, std::ostream *os)
{
    *os << "key " << std::hex << int(c.key) << " mods " << int(c.mods) << std::dec << " from ";
    PrintTo(c.start, os);
}

class DrawGridKeyTest : public DrawGridInputTest, public ::testing::WithParamInterface<KeyCase> { };

TEST_P(DrawGridKeyTest, NavigationKeyAsksForTheNextCell)
{
    const KeyCase &c = GetParam();
    grid->setSelection(c.start);
    QTest::keyClick(grid, c.key, c.mods);
    EXPECT_EQ(grid->Selection(), c.end);
    if (c.end == c.start) {
        EXPECT_TRUE(asked.empty());
    } else {
        // There is exactly one question, for the destination. End from (4, 3) asks for (9, 3) at
        // once and not for the columns on the way.
        EXPECT_EQ(asked, (std::vector<Asked> {{c.end.Left, c.end.Top, c.start}}));
    }
}

constexpr Qt::KeyboardModifiers kNone = Qt::NoModifier;

// Page Down from row 3 would reach 3 + 11 = 14 and is held at the last row, 10. Shift and the
// keypad flag don't change an arrow, while Control or Alt with Down makes it a key that the grid
// doesn't use.
INSTANTIATE_TEST_SUITE_P(Keys, DrawGridKeyTest,
    ::testing::Values(
        // From no selection every arrow goes to the first cell.
        KeyCase {NoGridSelection, Qt::Key_Down, kNone, cell(0, 0)},
        KeyCase {NoGridSelection, Qt::Key_Up, kNone, cell(0, 0)},
        KeyCase {NoGridSelection, Qt::Key_Left, kNone, cell(0, 0)},
        KeyCase {NoGridSelection, Qt::Key_Right, kNone, cell(0, 0)},
        KeyCase {NoGridSelection, Qt::Key_Home, kNone, cell(0, 0)},
        KeyCase {cell(1, 1), Qt::Key_Right, kNone, cell(2, 1)}, KeyCase {cell(1, 1), Qt::Key_Left, kNone, cell(0, 1)},
        KeyCase {cell(1, 1), Qt::Key_Up, kNone, cell(1, 0)}, KeyCase {cell(1, 1), Qt::Key_Down, kNone, cell(1, 2)},
        KeyCase {cell(1, 1), Qt::Key_Down, Qt::KeypadModifier, cell(1, 2)},
        KeyCase {cell(1, 1), Qt::Key_Right, Qt::ShiftModifier, cell(2, 1)},
        // At the edges the selection stays and nobody is asked.
        KeyCase {cell(0, 0), Qt::Key_Left, kNone, cell(0, 0)}, KeyCase {cell(0, 0), Qt::Key_Up, kNone, cell(0, 0)},
        KeyCase {cell(9, 10), Qt::Key_Right, kNone, cell(9, 10)},
        KeyCase {cell(9, 10), Qt::Key_Down, kNone, cell(9, 10)}, KeyCase {cell(4, 3), Qt::Key_Home, kNone, cell(0, 3)},
        KeyCase {cell(4, 3), Qt::Key_End, kNone, cell(9, 3)},
        KeyCase {cell(4, 3), Qt::Key_Home, Qt::ControlModifier, cell(0, 0)},
        KeyCase {cell(4, 3), Qt::Key_End, Qt::ControlModifier, cell(9, 10)},
        // The whole grid is in view: a page is all eleven rows.
        KeyCase {cell(4, 3), Qt::Key_PageDown, kNone, cell(4, 10)},
        KeyCase {cell(4, 3), Qt::Key_PageUp, kNone, cell(4, 0)},
        KeyCase {cell(4, 3), Qt::Key_PageUp, Qt::ControlModifier, cell(4, 0)},
        KeyCase {cell(4, 3), Qt::Key_PageDown, Qt::ControlModifier, cell(4, 10)},
        // Keys that are not the grid's.
        KeyCase {cell(4, 3), Qt::Key_Down, Qt::ControlModifier, cell(4, 3)},
        KeyCase {cell(4, 3), Qt::Key_Down, Qt::AltModifier, cell(4, 3)},
        KeyCase {cell(4, 3), Qt::Key_A, kNone, cell(4, 3)}, KeyCase {cell(4, 3), Qt::Key_Space, kNone, cell(4, 3)}));

TEST_F(DrawGridInputTest, PageKeysStepByTheRowsInView)
{
    // Four rows need 3 * 25 + 24 = 99 pixels, so a page is four rows here. Page Down goes from row
    // 1 to 5, and from row 8 it stops at 10 and not 12. With Control it goes to the last row in
    // view, 3. Without a selection it lands on row 3, as if counted from row -1.
    grid->resize(grid->width(), 100); // rows 0 to 3 in full
    struct Case {
        TGridRect start;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        TGridRect end;
    };
    const Case cases[] = {
        {cell(2, 1), Qt::Key_PageDown, kNone, cell(2, 5)},
        {cell(2, 8), Qt::Key_PageDown, kNone, cell(2, 10)},
        {cell(2, 5), Qt::Key_PageUp, kNone, cell(2, 1)},
        {cell(2, 2), Qt::Key_PageUp, kNone, cell(2, 0)},
        {cell(2, 0), Qt::Key_PageDown, Qt::ControlModifier, cell(2, 3)},
        {NoGridSelection, Qt::Key_PageDown, kNone, cell(0, 3)},
    };
    for (const Case &c : cases) {
        grid->setSelection(c.start);
        QTest::keyClick(grid, c.key, c.mods);
        EXPECT_EQ(grid->Selection(), c.end);
    }
}

// Records the key presses that the grid leaves to its parent.
class KeyWatcher : public QObject {
public:
    std::vector<int> keys;

protected:
    // Returning false in each case lets the event go on to the window, so the watcher observes
    // without changing the delivery.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        // QTest presses the modifiers as keys of their own.
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Leaving these out keeps the list to the keys a test means: Control+Up is recorded as Up
        // alone.
        if (key != Qt::Key_Control && key != Qt::Key_Shift && key != Qt::Key_Alt)
            keys.push_back(key);
        return false;
    }
};

TEST_F(DrawGridInputTest, KeysThatAreNotTheGridsGoToItsParent)
{
    KeyWatcher watcher;
    // Qt passes a key press that a widget ignores on to its parent. The filter therefore sits on
    // the window and sees only what the grid did not accept.
    window->installEventFilter(&watcher);
    grid->setSelection(cell(4, 3));
    QTest::keyClick(grid, Qt::Key_Down);
    QTest::keyClick(grid, Qt::Key_Left); // at no edge: used
    QTest::keyClick(grid, Qt::Key_A);
    QTest::keyClick(grid, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(watcher.keys, (std::vector<int> {Qt::Key_A, Qt::Key_Up}));
}

TEST_F(DrawGridInputTest, DisabledGridTakesNoInputButKeepsProgramSelection)
{
    grid->setSelection(cell(2, 2));
    grid->setEnabled(false);
    QTest::mouseClick(grid, Qt::LeftButton, {}, centreOf(5, 5));
    QTest::keyClick(grid, Qt::Key_Down);
    QTest::keyClick(grid, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(grid->Selection(), cell(2, 2));

    // Disabling blocks the user but not the program, so this move must work while the grid is
    // still disabled.
    grid->setSelection(cell(7, 7));
    EXPECT_EQ(grid->Selection(), cell(7, 7));
    grid->setEnabled(true);
    // The step starts at (7, 7), the cell set by the program. Going to (7, 8) also shows that none
    // of the earlier keys was kept for later.
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(grid->Selection(), cell(7, 8));
}

TEST_F(DrawGridInputTest, ClickTakesTheFocusAndLeavingRaisesOnExit)
{
    // The window owns the line edit and deletes it. It sits at x = 300, clear of the grid even
    // after the grid grows to 300 pixels below.
    auto *other = new QLineEdit(window.get());
    other->setGeometry(300, 10, 80, 24);
    int exits = 0;
    grid->OnExit = [&] { ++exits; };
    ASSERT_TRUE(showActive());
    other->setFocus(); // the window gave the grid, its first control, the focus
    ASSERT_TRUE(other->hasFocus());
    // Moving the focus away from the grid just above may already have counted as an exit, so
    // counting starts afresh here.
    exits = 0;

    QTest::mouseClick(grid, Qt::LeftButton, {}, centreOf(3, 3));
    EXPECT_TRUE(grid->hasFocus());
    EXPECT_EQ(grid->Selection(), cell(3, 3));
    // Gaining the focus is not an exit; the count may rise only when the grid loses it.
    EXPECT_EQ(exits, 0);

    // The focus moves to another control of the window: an exit.
    other->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(exits, 1);

    // A click beside the cells still focuses the grid.
    grid->resize(300, 300);
    QTest::mouseClick(grid, Qt::LeftButton, {}, QPoint(280, 280));
    EXPECT_TRUE(grid->hasFocus());
    EXPECT_EQ(grid->Selection(), cell(3, 3));
    // The focus leaves by the Tab reason the first time and by the mouse reason here, and both
    // must raise OnExit.
    other->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(exits, 2);
}

TEST_F(DrawGridInputTest, AThrowingOwnerLeavesTheSelectionAlone)
{
    // The exception has to be caught inside the grid. If it came out of mouseClick, the check of
    // the selection would never be reached.
    grid->OnSelectCell = [](int, int, bool &) { throw std::runtime_error("owner failed"); };
    grid->setSelection(cell(1, 1));
    QTest::mouseClick(grid, Qt::LeftButton, {}, centreOf(2, 2));
    EXPECT_EQ(grid->Selection(), cell(1, 1));
}

} // namespace
