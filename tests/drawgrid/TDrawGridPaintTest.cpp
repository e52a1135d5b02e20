// What the grid paints itself (background, lines, highlight, the area
// beyond the cells) and how it hands each cell to the owner's drawing.
#include "DrawGridFixture.h"

#include <QImage>
#include <QPainter>
#include <QPalette>

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

using namespace drawgrid_test;

namespace {

// One record per call of OnDrawCell, in the order of drawing. It holds the arguments by value, so
// they can be checked after the painting is over.
struct Drawn {
    int col, row;
    QRect rect;
    TGridDrawState state;
};

class DrawGridPaintTest : public DrawGridTest {
protected:
    void SetUp() override
    {
        DrawGridTest::SetUp();
        // The cells end at 250 by 275, which leaves a strip 50 pixels wide on the right and 25
        // high at the bottom for the checks of the area beyond them.
        grid->resize(300, 300); // room right of and below the cells
        // line() returns the same colour, so the two must be changed together.
        grid->setGridLineColor(QColor(200, 0, 200));
    }

    // grab() renders the widget before it returns, so OnDrawCell has run for the picture by then.
    // The fixed format gives each pixel full opacity, which lets rgb() values be compared
    // directly.
    QImage paint() { return grid->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    QColor at(const QImage &image, QPoint p) const { return image.pixelColor(p); }

    // Install this after the selection is set and before paint(). It replaces any drawing set
    // earlier, and the records add up over several paints until drawn is cleared.
    void record()
    {
        grid->OnDrawCell = [this](QPainter &, int col, int row, const QRect &rect, TGridDrawState state) {
            drawn.push_back({col, row, rect, state});
        };
    }
    // The result points into drawn, so it is valid only until the next paint or clear. With
    // several paints recorded it finds the earliest match.
    const Drawn *drawnAt(int col, int row) const
    {
        for (const Drawn &d : drawn)
            if (d.col == col && d.row == row)
                return &d;
        return nullptr;
    }

    // The Active group is named outright, so the expected colour doesn't depend on whether the
    // test window is active at the moment.
    QColor base() const { return grid->palette().color(QPalette::Active, QPalette::Base); }
    QColor highlight(QPalette::ColorGroup group = QPalette::Active) const
    {
        return grid->palette().color(group, QPalette::Highlight);
    }
    QColor line() const { return QColor(200, 0, 200); }

    std::vector<Drawn> drawn;
};

TEST_F(DrawGridPaintTest, BackgroundLinesHighlightAndTheAreaBeyond)
{
    grid->setSelection(cell(1, 1));
    const QImage image = paint();
    struct Case {
        QPoint pos;
        QColor colour;
        const char *what;
    };
    // Cell (1, 1) spans the pixels 25 to 48 on both axes, so both of its corners are tested and 49
    // must already be line. The closing lines lie at x = 249 and y = 274, and the area beyond
    // begins one pixel later.
    const Case cases[] = {
        {centreOf(1, 1), highlight(), "selected cell"},
        {QPoint(25, 25), highlight(), "selected cell's corner"},
        {QPoint(48, 48), highlight(), "selected cell's far corner"},
        {centreOf(0, 0), base(), "plain cell"},
        {centreOf(9, 10), base(), "last cell"},
        {QPoint(24, 5), line(), "line right of column 0"},
        {QPoint(5, 24), line(), "line below row 0"},
        {QPoint(24, 24), line(), "crossing of lines"},
        {QPoint(49, 30), line(), "line right of the selected cell"},
        {QPoint(249, 100), line(), "closing line on the right"},
        {QPoint(100, 274), line(), "closing line at the bottom"},
        {QPoint(250, 10), grid->palette().color(QPalette::Window), "right of the cells"},
        {QPoint(10, 275), grid->palette().color(QPalette::Window), "below the cells"},
        {QPoint(299, 299), grid->palette().color(QPalette::Window), "far corner"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(at(image, c.pos).rgb(), c.colour.rgb()) << c.what;
}

TEST_F(DrawGridPaintTest, DefaultLineColourStandsOutFromTheCells)
{
    // An invalid colour asks for the default one. The getter must then give a real colour that
    // differs from the cell background, and the painting must use it.
    grid->setGridLineColor(QColor());
    EXPECT_TRUE(grid->GridLineColor().isValid());
    EXPECT_NE(grid->GridLineColor().rgb(), base().rgb());
    EXPECT_EQ(at(paint(), QPoint(24, 5)).rgb(), grid->GridLineColor().rgb());
}

TEST_F(DrawGridPaintTest, NothingIsHighlightedWithoutSelection)
{
    // Selecting a cell first makes sure that there is a highlight to get rid of.
    grid->setSelection(cell(4, 4));
    grid->setSelection(NoGridSelection);
    record();
    const QImage image = paint();
    // The scan covers each pixel of the cells and their lines. ASSERT ends the test at the first
    // hit, since a missed cell would otherwise report hundreds of pixels.
    for (int y = 0; y < 275; ++y)
        for (int x = 0; x < 250; ++x)
            ASSERT_NE(image.pixelColor(x, y).rgb(), highlight().rgb()) << x << "," << y;
    for (const Drawn &d : drawn)
        EXPECT_FALSE(d.state) << d.col << "," << d.row;
}

TEST_F(DrawGridPaintTest, OwnerDrawsEachCellOnceInItsRectangle)
{
    grid->setSelection(cell(1, 1));
    record();
    paint();
    ASSERT_EQ(drawn.size(), std::size_t(kCols * kRows));
    // With 110 records in all and 110 different cells among them, no cell can be missing or drawn
    // twice.
    std::map<std::pair<int, int>, int> times;
    for (const Drawn &d : drawn) {
        ++times[{d.col, d.row}];
        EXPECT_EQ(d.rect, QRect(d.col * kPitch, d.row * kPitch, kCell, kCell));
        EXPECT_EQ(d.rect, grid->CellRect(d.col, d.row));
        const bool selected = d.col == 1 && d.row == 1;
        EXPECT_EQ(d.state.testFlag(TGridDrawStateFlag::Selected), selected) << d.col << "," << d.row;
        EXPECT_FALSE(d.state.testFlag(TGridDrawStateFlag::Focused)) << "the grid has no focus";
    }
    EXPECT_EQ(times.size(), std::size_t(kCols * kRows));
}

TEST_F(DrawGridPaintTest, OwnerPictureGoesOnTopAndStaysInsideItsCell)
{
    grid->setSelection(cell(1, 1));
    std::vector<bool> cleanPainter;
    // The lambda leaves its brush and shift behind on purpose. The first line of each call checks
    // that the painter arrives without them, so the grid has to restore it between cells.
    grid->OnDrawCell = [&](QPainter &p, int col, int row, const QRect &rect, TGridDrawState) {
        cleanPainter.push_back(p.transform().isIdentity() && p.brush().style() == Qt::NoBrush);
        if (col + 10 * row < 12) // channels 1 to 12 have pictures
            p.fillRect(QRect(rect.left() + 4, rect.top() + 4, 16, 16), Qt::red);
        // Filling the whole widget from one cell tests the clipping: the lines at x = 124 and x =
        // 149 on either side of cell (5, 5), the next cell and the area beyond must keep their
        // colours.
        if (col == 5 && row == 5)
            p.fillRect(QRect(0, 0, 300, 300), Qt::green); // tries to paint everywhere
        p.setBrush(Qt::blue);
        p.translate(3, 3);
    };
    const QImage image = paint();
    EXPECT_EQ(at(image, centreOf(1, 1)).rgb(), QColor(Qt::red).rgb());
    // The picture in cell (1, 1) starts at 25 + 4 = 29, so pixel 26 still shows the highlight
    // underneath. Cell (2, 1) has number 12 and gets no picture.
    EXPECT_EQ(at(image, QPoint(26, 26)).rgb(), highlight().rgb());
    EXPECT_EQ(at(image, centreOf(0, 0)).rgb(), QColor(Qt::red).rgb());
    EXPECT_EQ(at(image, centreOf(2, 1)).rgb(), base().rgb());
    EXPECT_EQ(at(image, centreOf(5, 5)).rgb(), QColor(Qt::green).rgb());
    EXPECT_EQ(at(image, QPoint(5 * kPitch - 1, 5 * kPitch + 5)).rgb(), line().rgb());
    EXPECT_EQ(at(image, QPoint(6 * kPitch - 1, 5 * kPitch + 5)).rgb(), line().rgb());
    EXPECT_EQ(at(image, centreOf(6, 5)).rgb(), base().rgb());
    EXPECT_EQ(at(image, QPoint(280, 280)).rgb(), grid->palette().color(QPalette::Window).rgb());
    ASSERT_EQ(cleanPainter.size(), std::size_t(kCols * kRows));
    for (bool clean : cleanPainter)
        EXPECT_TRUE(clean);
}

TEST_F(DrawGridPaintTest, BlockSelectionHighlightsEveryCellInIt)
{
    // The block takes in both of its corners: columns 2 to 5 and rows 3 to 5, twelve cells. State
    // and colour are checked together, so the owner is told the same as the user sees.
    grid->setSelection(TGridRect {2, 3, 5, 5});
    record();
    const QImage image = paint();
    for (const Drawn &d : drawn) {
        const bool inside = d.col >= 2 && d.col <= 5 && d.row >= 3 && d.row <= 5;
        EXPECT_EQ(d.state.testFlag(TGridDrawStateFlag::Selected), inside);
        EXPECT_EQ(at(image, centreOf(d.col, d.row)).rgb(), (inside ? highlight() : base()).rgb());
    }
}

TEST_F(DrawGridPaintTest, FocusedCellIsDrawnSelectedWithOrWithoutTheFocus)
{
    ASSERT_TRUE(showActive());
    grid->setSelection(cell(3, 2));
    grid->setFocus();
    ASSERT_TRUE(grid->hasFocus());
    record();
    QImage image = paint();
    const Drawn *focused = drawnAt(3, 2);
    ASSERT_NE(focused, nullptr);
    // Comparing the whole value, and not single flags, also rules out any further flag on the
    // cell.
    EXPECT_EQ(focused->state, TGridDrawState(TGridDrawStateFlag::Selected | TGridDrawStateFlag::Focused));
    EXPECT_EQ(at(image, centreOf(3, 2)).rgb(), highlight().rgb());
    for (const Drawn &d : drawn) {
        if (d.col != 3 || d.row != 2) {
            EXPECT_FALSE(d.state) << d.col << "," << d.row;
        }
    }

    grid->clearFocus();
    // Clearing ends the life of the record behind the pointer focused, so the cell is looked up
    // again after the next paint.
    drawn.clear();
    image = paint();
    ASSERT_NE(drawnAt(3, 2), nullptr);
    EXPECT_EQ(drawnAt(3, 2)->state, TGridDrawState(TGridDrawStateFlag::Selected));
    EXPECT_EQ(at(image, centreOf(3, 2)).rgb(), highlight().rgb());
}

TEST_F(DrawGridPaintTest, DisabledGridStillShowsEverything)
{
    grid->setSelection(cell(3, 2));
    grid->setEnabled(false);
    record();
    const QImage image = paint();
    EXPECT_EQ(drawn.size(), std::size_t(kCols * kRows));
    ASSERT_NE(drawnAt(3, 2), nullptr);
    EXPECT_TRUE(drawnAt(3, 2)->state.testFlag(TGridDrawStateFlag::Selected));
    // The highlight is expected in the palette's Disabled colour, while the plain cells and the
    // lines are checked against the same colours as in an enabled grid.
    EXPECT_EQ(at(image, centreOf(3, 2)).rgb(), highlight(QPalette::Disabled).rgb());
    EXPECT_EQ(at(image, centreOf(0, 0)).rgb(), base().rgb());
    EXPECT_EQ(at(image, QPoint(24, 5)).rgb(), line().rgb());
}

TEST_F(DrawGridPaintTest, RepaintDrawsAtOnce)
{
    ASSERT_TRUE(showActive());
    // This lets events still waiting from the showing of the window be handled before recording
    // starts.
    QTest::qWait(0);
    record();
    grid->Repaint();
    // No event loop runs between Repaint and this check, so a repaint that was only scheduled
    // would leave the list empty. The exact count also rules out a second pass.
    EXPECT_EQ(drawn.size(), std::size_t(kCols * kRows));
}

} // namespace
