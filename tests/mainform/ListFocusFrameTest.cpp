// The keyboard focus frame of both lists goes round the whole current row, as
// the whole-row selection does, whichever cell of the row is current.
#include "support/MainFormFixture.h"

#include "platform/widgets/TListView.h"

#include <QApplication>
#include <QImage>
#include <QTabWidget>

using namespace Qt::StringLiterals;

namespace {

class ListFocusFrameTest : public MainFormTest {
protected:
    void SetUp() override
    {
        MainFormTest::SetUp();
        createForms();
        loadRows({{10, 0, 0, 1}, {5, 1, 3, 1}, {7, 2, 0, 1}, {2, 3, 1, 1}});
        form().show();
        QApplication::setActiveWindow(&form());
        processEvents();
    }

    // The rectangle of the list's picture that the keyboard focus alone changes.
    static QRect paintedByTheFocus(TListView *list)
    {
        list->setFocus(Qt::OtherFocusReason);
        processEvents();
        EXPECT_TRUE(list->hasFocus());
        const QImage focused = list->viewport()->grab().toImage();
        list->clearFocus();
        processEvents();
        EXPECT_FALSE(list->hasFocus());
        const QImage unfocused = list->viewport()->grab().toImage();
        EXPECT_EQ(focused.size(), unfocused.size());
        QRect changed;
        for (int y = 0; y < focused.height(); ++y)
            for (int x = 0; x < focused.width(); ++x)
                if (focused.pixel(x, y) != unfocused.pixel(x, y))
                    changed |= QRect(x, y, 1, 1);
        return changed;
    }

    // The row's cells from the first column to the last.
    static QRect rowOf(TListView *list, int row)
    {
        return list->visualRect(list->model()->index(row, 0))
            .united(list->visualRect(list->model()->index(row, list->columnCount() - 1)));
    }

    static void expectFrameRoundTheRow(TListView *list, int row)
    {
        const QRect frame = paintedByTheFocus(list);
        const QRect cells = rowOf(list, row);
        ASSERT_FALSE(frame.isEmpty()) << "no focus frame";
        EXPECT_TRUE(cells.adjusted(-1, -1, 1, 1).contains(frame)) << "the frame stays in its row";
        // From the first cell's left edge to the last cell's right edge.
        EXPECT_LE(frame.left(), cells.left() + 2);
        EXPECT_GE(frame.right(), cells.right() - 2);
        EXPECT_LE(frame.top(), cells.top() + 2);
        EXPECT_GE(frame.bottom(), cells.bottom() - 2);
    }
};

TEST_F(ListFocusFrameTest, ChannelTableFramesTheWholeCurrentRow)
{
    TListView *list = form().ListView1;
    const int first = 0;
    const int last = list->columnCount() - 1;
    for (const int column : {first, last / 2, last}) {
        SCOPED_TRACE(column);
        list->SetSelected(2);
        list->setCurrentCell(2, column, QItemSelectionModel::NoUpdate);
        ASSERT_EQ(list->currentRow(), 2);
        expectFrameRoundTheRow(list, 2);
    }
}

TEST_F(ListFocusFrameTest, ResultListFramesTheWholeCurrentRow)
{
    form().ButBuildClick();
    ASSERT_EQ(form().PageControl1->currentWidget(), form().TabSheet2);
    processEvents();
    TListView *list = form().ListView2;
    ASSERT_EQ(list->Count(), 4);
    for (const int column : {0, list->columnCount() - 1}) { // the first and the last
        SCOPED_TRACE(column);
        list->SetSelected(1);
        list->setCurrentCell(1, column, QItemSelectionModel::NoUpdate);
        expectFrameRoundTheRow(list, 1);
    }
}

// A row that is current but not selected is framed the same way.
TEST_F(ListFocusFrameTest, CurrentRowWithoutSelectionIsFramedToo)
{
    TListView *list = form().ListView1;
    list->SetSelected(-1);
    list->SetItemFocused(3);
    ASSERT_EQ(list->Selected(), -1);
    expectFrameRoundTheRow(list, 3);
}

} // namespace
