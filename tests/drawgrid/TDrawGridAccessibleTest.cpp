// What a screen reader reads from the grid: a table of cells with the
// owner's texts, their states and places, and the events that tell it when
// the selection, the focus or a text changed.
#include "DrawGridFixture.h"

#include "platform/widgets/TDrawGridAccessible.h"

#include <QAccessible>
#include <QApplication>

#include <gtest/gtest.h>

#include <vector>

using namespace drawgrid_test;
using namespace Qt::StringLiterals;

namespace {

// The sink copies these two values out of each event while it runs, so a record doesn't depend on
// the event object afterwards. The defaulted equality lets a test compare a whole sequence, order
// included, in one check.
struct Event {
    QAccessible::Event type;
    int child;
    friend bool operator==(const Event &, const Event &) = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Event.
// The switch back to std::dec matters: without it the child index, and whatever is written to the
// stream next, would come out in hex.
void PrintTo(const Event &e, std::ostream *os)
{
    *os << "event 0x" << std::hex << int(e.type) << std::dec << " child " << e.child;
}

// Channel states as the main window keeps them: 0 inactive, 1 off, 2 on.
class DrawGridAccessibleTest : public DrawGridTest {
protected:
    // The base SetUp has to run first, because the lines after it already use the grid.
    void SetUp() override
    {
        DrawGridTest::SetUp();
        // There is a state for each of the 110 cells, not just for the 12 channels, so a test can
        // raise channelCount and find a valid state waiting. All start as 1, off.
        states.assign(kCols * kRows, 1);
        // The lambda reads states and channelCount at the time of each call, so a test may change
        // them later without installing it again. The counter goes up before the range check, so
        // questions about cells without a channel count too. Cell (1, 1) gives k = 1 + 10 * 1 =
        // 11, which is channel 12.
        grid->CellAccessibleText = [this](int col, int row) -> QString {
            ++asked;
            const int k = col + kCols * row;
            if (k >= channelCount)
                return QString();
            static const QString names[] = {u"неактивен"_s, u"выключен"_s, u"включён"_s};
            return u"Канал "_s + QString::number(k + 1) + u": "_s + names[states[k]];
        };
    }
    // The sink is set through a static call and captures this fixture. Left in place, it would go
    // on pointing to a destroyed object when the next test raises an event.
    void TearDown() override { TDrawGridAccessibility::setEventSink({}); }

    // Call this after the preparing steps of a test: events raised before it are not recorded, and
    // the expected lists rely on that.
    void watchEvents()
    {
        TDrawGridAccessibility::setEventSink([this](QAccessibleEvent &e) { events.push_back({e.type(), e.child()}); });
    }
    QAccessibleInterface *table() const { return QAccessible::queryAccessibleInterface(grid); }

    int channelCount = 12;
    std::vector<int> states;
    int asked = 0;
    std::vector<Event> events;
};

TEST_F(DrawGridAccessibleTest, GridIsATableOfCells)
{
    QAccessibleInterface *iface = table();
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::Table);
    EXPECT_EQ(iface->childCount(), kCols * kRows);
    QAccessibleTableInterface *t = iface->tableInterface();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->columnCount(), kCols);
    EXPECT_EQ(t->rowCount(), kRows);

    // The samples are the first cell, (1, 1), (3, 10) and the last cell. An index becomes a column
    // by k % kCols and a row by k / kCols: 103 is column 3 of row 10.
    for (int k : {0, 11, 103, 109}) {
        QAccessibleInterface *c = iface->child(k);
        ASSERT_NE(c, nullptr) << k;
        EXPECT_TRUE(c->isValid());
        EXPECT_EQ(c->role(), QAccessible::Cell);
        EXPECT_EQ(c->parent(), iface);
        EXPECT_EQ(iface->indexOfChild(c), k);
        EXPECT_EQ(iface->child(k), c) << "one interface per cell";
        // Qt's cellAt takes the row first, while CellRect and cell() of the grid take the column
        // first.
        EXPECT_EQ(t->cellAt(k / kCols, k % kCols), c);
        QAccessibleTableCellInterface *ci = c->tableCellInterface();
        ASSERT_NE(ci, nullptr);
        EXPECT_EQ(ci->columnIndex(), k % kCols);
        EXPECT_EQ(ci->rowIndex(), k / kCols);
        EXPECT_EQ(ci->table(), iface);
    }
    // 110 is one past the last index, 10 * 11 - 1 = 109; an index outside the table must give null
    // and not a neighbouring cell.
    EXPECT_EQ(iface->child(110), nullptr);
    EXPECT_EQ(iface->child(-1), nullptr);
}

TEST_F(DrawGridAccessibleTest, CellNamesComeFromTheOwner)
{
    states[0] = 2;
    states[2] = 0;
    struct Case {
        int k;
        QString name;
    };
    // Cell 12 is the first one past the 12 channels and 109 the last of the grid; both must have
    // an empty name. QString compares null and empty as equal, so either would pass.
    const Case cases[] = {
        {0, u"Канал 1: включён"_s},
        {1, u"Канал 2: выключен"_s},
        {2, u"Канал 3: неактивен"_s},
        {11, u"Канал 12: выключен"_s},
        {12, QString()},
        {109, QString()},
    };
    QAccessibleInterface *iface = table();
    for (const Case &c : cases)
        EXPECT_EQ(iface->child(c.k)->text(QAccessible::Name), c.name) << c.k;
}

TEST_F(DrawGridAccessibleTest, CellRectsAreOnTheScreen)
{
    // Away from the screen's origin, local and global coordinates differ, so a rectangle left in
    // grid coordinates would not match.
    window->move(100, 50);
    ASSERT_TRUE(showActive());
    QAccessibleInterface *iface = table();
    for (int k : {0, 11, 103}) {
        const QRect local = grid->CellRect(k % kCols, k / kCols);
        // The expected size is that of the bare cell, without the line after it.
        const QRect expected(grid->mapToGlobal(local.topLeft()), QSize(kCell, kCell));
        EXPECT_EQ(iface->child(k)->rect(), expected) << k;
        EXPECT_EQ(iface->childAt(expected.center().x(), expected.center().y()), iface->child(k));
    }
    // The point is taken 10 pixels right of the cells, which end at x = 250. Once the grid is 300
    // wide it lies inside the widget but on no cell, so childAt has to return null.
    const QPoint beyond = grid->mapToGlobal(QPoint(260, 5));
    grid->resize(300, 300);
    EXPECT_EQ(iface->childAt(beyond.x(), beyond.y()), nullptr);
}

TEST_F(DrawGridAccessibleTest, CellStatesFollowSelectionAndFocus)
{
    ASSERT_TRUE(showActive());
    grid->clearFocus(); // the window focused its first control
    QAccessibleInterface *iface = table();
    // With the focus taken away first, this shows a cell that is selected but not focused, and the
    // table has no focus child. The same cell gains the focused state only when the grid gets the
    // focus below.
    grid->setSelection(cell(1, 1));
    EXPECT_TRUE(iface->child(11)->state().selected);
    EXPECT_TRUE(iface->child(11)->state().selectable);
    EXPECT_FALSE(iface->child(11)->state().focused);
    EXPECT_FALSE(iface->child(12)->state().selected);
    EXPECT_EQ(iface->tableInterface()->selectedCells(), QList<QAccessibleInterface *> {iface->child(11)});
    EXPECT_EQ(iface->focusChild(), nullptr);

    grid->setFocus();
    ASSERT_TRUE(grid->hasFocus());
    EXPECT_TRUE(iface->child(11)->state().focused);
    EXPECT_EQ(iface->focusChild(), iface->child(11));

    grid->setSelection(NoGridSelection);
    EXPECT_FALSE(iface->child(11)->state().selected);
    EXPECT_EQ(iface->tableInterface()->selectedCellCount(), 0);

    grid->setEnabled(false);
    EXPECT_TRUE(iface->child(0)->state().disabled);
}

TEST_F(DrawGridAccessibleTest, SelectionMovesAreReported)
{
    watchEvents();
    grid->setSelection(cell(1, 1));
    grid->setSelection(cell(3, 10));
    // Setting the same selection again must stay silent: the list below has nothing for this call.
    // A move is reported as the removal of the old cell followed by the addition of the new one.
    grid->setSelection(cell(3, 10));
    grid->setSelection(NoGridSelection);
    EXPECT_EQ(events,
        (std::vector<Event> {{QAccessible::SelectionAdd, 11}, {QAccessible::SelectionRemove, 11},
            {QAccessible::SelectionAdd, 103}, {QAccessible::SelectionRemove, 103}}));
}

TEST_F(DrawGridAccessibleTest, FocusFollowsTheCurrentCell)
{
    grid->setSelection(cell(1, 1));
    ASSERT_TRUE(showActive());
    grid->clearFocus(); // the window focused its first control
    // Watching starts only now, so the events of the first selection and of showing the window
    // stay out of the list. After the key, the focus event for cell 12 has to come last, behind
    // both selection events.
    watchEvents();
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Right);
    EXPECT_EQ(events,
        (std::vector<Event> {{QAccessible::Focus, 11}, {QAccessible::SelectionRemove, 11},
            {QAccessible::SelectionAdd, 12}, {QAccessible::Focus, 12}}));
}

TEST_F(DrawGridAccessibleTest, RepaintReportsTheNamesThatChanged)
{
    QAccessibleInterface *iface = table();
    EXPECT_EQ(iface->child(0)->text(QAccessible::Name), u"Канал 1: выключен"_s);
    watchEvents();

    states[0] = 2; // channel 1 switched on
    // The test never read the name of cell 4, yet its change must be reported as well, so reports
    // can't be limited to cells a reader has asked for.
    states[4] = 0; // channel 5 made inactive
    grid->Invalidate();
    EXPECT_EQ(events, (std::vector<Event> {{QAccessible::NameChanged, 0}, {QAccessible::NameChanged, 4}}));
    EXPECT_EQ(iface->child(0)->text(QAccessible::Name), u"Канал 1: включён"_s);

    events.clear();
    grid->Invalidate();
    EXPECT_TRUE(events.empty()) << "nothing changed since the last report";

    // Cell 12 goes from an empty text to a channel name, because its state was filled in by SetUp.
    // An empty text turning into a name counts as a change.
    channelCount = 13; // a channel added
    grid->Repaint();
    EXPECT_EQ(events, (std::vector<Event> {{QAccessible::NameChanged, 12}}));
}

TEST_F(DrawGridAccessibleTest, NewSizeResetsTheTable)
{
    QAccessibleInterface *iface = table();
    // Fetching a cell makes sure that an interface exists when the table is reset. The pointer is
    // not used after setColCount, as nothing here promises that it outlives the reset.
    QAccessibleInterface *old = iface->child(11);
    ASSERT_NE(old, nullptr);
    watchEvents();
    grid->setColCount(5);
    // Child -1 stands for the grid itself and not for a cell. The reset is one event for the whole
    // table, with no separate event per cell.
    EXPECT_EQ(events, (std::vector<Event> {{QAccessible::TableModelChanged, -1}}));
    EXPECT_EQ(iface->childCount(), 5 * kRows);
    EXPECT_EQ(iface->tableInterface()->columnCount(), 5);
    // Child 11 is now column 1 of row 2.
    QAccessibleTableCellInterface *c = iface->child(11)->tableCellInterface();
    EXPECT_EQ(c->columnIndex(), 1);
    EXPECT_EQ(c->rowIndex(), 2);
}

TEST_F(DrawGridAccessibleTest, NoReaderNoQuestions)
{
    // A listening bridge may put questions of its own, and then the count would say nothing about
    // the grid. The test itself asks for no interface and sets no sink.
    if (QAccessible::isActive())
        GTEST_SKIP() << "an accessibility bridge is listening";
    grid->Invalidate();
    grid->setSelection(cell(2, 2));
    EXPECT_EQ(asked, 0);
}

} // namespace
