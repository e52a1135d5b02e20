// Where the cells lie, which cell a point hits, and how program code sets the
// selection.
#include "DrawGridFixture.h"

#include <gtest/gtest.h>

using namespace drawgrid_test;

namespace {

TEST_F(DrawGridTest, CellsAreLaidOutFromTheTopLeftWithALineAfterEach)
{
    struct Case {
        int col, row;
        QRect rect;
    };
    const Case cases[] = {
        {0, 0, QRect(0, 0, 24, 24)},
        {1, 0, QRect(25, 0, 24, 24)},
        {1, 1, QRect(25, 25, 24, 24)},
        {3, 10, QRect(75, 250, 24, 24)},
        {9, 10, QRect(225, 250, 24, 24)},
        {-1, 0, QRect()},
        {0, -1, QRect()},
        {10, 0, QRect()},
        {0, 11, QRect()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(grid->CellRect(c.col, c.row), c.rect) << "cell " << c.col << "," << c.row;
}

TEST_F(DrawGridTest, SizeHintHoldsEveryCellAndItsLines)
{
    EXPECT_EQ(grid->sizeHint(), QSize(10 * 25, 11 * 25));
    EXPECT_EQ(grid->minimumSizeHint(), grid->sizeHint());
    // Without lines the step shrinks from 25 to 24, so four columns need 96 pixels and cell (1, 1)
    // moves to (24, 24).
    grid->setColCount(4);
    grid->setGridLineWidth(0);
    EXPECT_EQ(grid->sizeHint(), QSize(4 * 24, 11 * 24));
    EXPECT_EQ(grid->CellRect(1, 1), QRect(24, 24, 24, 24));
}

TEST_F(DrawGridTest, MouseToCellCountsALineToTheCellBeforeIt)
{
    struct Case {
        QPoint pos;
        int col, row;
    };
    const Case cases[] = {
        {{0, 0}, 0, 0},
        {{23, 23}, 0, 0},
        {{24, 0}, 0, 0}, // the vertical line right of cell 0
        {{25, 0}, 1, 0},
        {{0, 24}, 0, 0}, // the horizontal line below row 0
        {{37, 37}, 1, 1},
        {{249, 274}, 9, 10},
        {{250, 0}, -1, -1}, // right of the grid
        {{0, 275}, -1, -1}, // below the grid
        {{-1, 5}, -1, -1},
    };
    for (const Case &c : cases) {
        // The start value 7 matches no expected result, so a miss has to write -1 to both outputs
        // and can't just leave them alone. Pixel 249 is the last line and still belongs to column
        // 9, while 250 is already outside.
        int col = 7;
        int row = 7;
        const bool hit = grid->MouseToCell(c.pos, col, row);
        EXPECT_EQ(hit, c.col >= 0) << c.pos.x() << "," << c.pos.y();
        EXPECT_EQ(col, c.col) << c.pos.x() << "," << c.pos.y();
        EXPECT_EQ(row, c.row) << c.pos.x() << "," << c.pos.y();
    }
}

TEST_F(DrawGridTest, SetSelectionNormalisesWhatTheProgramGives)
{
    struct Case {
        TGridRect given, selection;
        int col, row;
    };
    // A negative first corner means no selection, a negative second corner shrinks the block to
    // its first cell, and indexes that are too large are pulled back to the last cell. Swapped
    // corners are put in order, yet Col and Row stay at 5, 5, the corner given first.
    const Case cases[] = {
        {cell(1, 1), cell(1, 1), 1, 1}, // channel 12
        {cell(3, 10), cell(3, 10), 3, 10}, // channel 104
        {NoGridSelection, NoGridSelection, -1, -1},
        {{-1, 3, 4, 4}, NoGridSelection, -1, -1},
        {{2, 2, -1, -1}, cell(2, 2), 2, 2},
        {{12, 15, 12, 15}, cell(9, 10), 9, 10},
        {{5, 5, 2, 3}, {2, 3, 5, 5}, 5, 5},
    };
    for (const Case &c : cases) {
        // Starting from a known cell keeps the result of the previous case from passing as that of
        // the next.
        grid->setSelection(cell(0, 0));
        grid->setSelection(c.given);
        EXPECT_EQ(grid->Selection(), c.selection);
        EXPECT_EQ(grid->Col(), c.col);
        EXPECT_EQ(grid->Row(), c.row);
    }
}

TEST_F(DrawGridTest, ANewGridHasNoSelection)
{
    TDrawGrid fresh;
    EXPECT_EQ(fresh.Selection(), NoGridSelection);
    EXPECT_EQ(fresh.Col(), -1);
    EXPECT_EQ(fresh.Row(), -1);
}

TEST_F(DrawGridTest, ShrinkingTheGridKeepsTheSelectionInside)
{
    grid->setSelection(cell(9, 10));
    grid->setColCount(5);
    EXPECT_EQ(grid->Selection(), cell(4, 10));
    grid->setRowCount(3);
    EXPECT_EQ(grid->Selection(), cell(4, 2));
    // With no rows left there is no cell to hold on to, and growing the grid again must not bring
    // the old selection back.
    grid->setRowCount(0);
    EXPECT_EQ(grid->Selection(), NoGridSelection);
    grid->setRowCount(11);
    EXPECT_EQ(grid->Selection(), NoGridSelection);
}

TEST_F(DrawGridTest, VisibleRowCountCountsWholeRows)
{
    struct Case {
        int height, rows;
    };
    // A row counts once its 24 pixels fit, even without the line below it: ten rows of 25 plus 24
    // make 274, so 274 gives 11 rows and 273 gives 10. The result stays at the row count for a
    // taller grid and doesn't fall below 1 at height 10.
    const Case cases[] = {{275, 11}, {400, 11}, {274, 11}, {273, 10}, {99, 4}, {98, 3}, {10, 1}};
    for (const Case &c : cases) {
        grid->resize(grid->width(), c.height);
        EXPECT_EQ(grid->VisibleRowCount(), c.rows) << "height " << c.height;
    }
}

} // namespace
