/*
 * Presents the grid to assistive technology as a table whose children are cells numbered row by
 * row. The grid calls the notify functions, which do nothing unless someone is listening and
 * otherwise send events that name a cell by its child number. The table object creates cell
 * objects on demand and keeps their ids, along with the grid size and the cell texts last
 * reported. Its methods first compare that cached size with the grid where they depend on it, and
 * a changed size discards the cells and texts. Selection, focus and geometry are read from the
 * grid at the time of the question.
 */
#include "platform/widgets/TDrawGridAccessible.h"

#include "platform/widgets/AccessibleEvents.h"
#include "platform/widgets/TDrawGrid.h"

#include <QWidget>
#include <QWindow>

#include <mutex>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

using AccessibleEvents::deliver;
using AccessibleEvents::listening;

// A cell has no QObject of its own, so the event goes to the grid widget and carries the cell's
// child number.
void deliverForCell(TDrawGrid &grid, QAccessible::Event type, int child)
{
    QAccessibleEvent event(&grid, type);
    event.setChild(child);
    deliver(event);
}

// Asking Qt creates the interface if there is none yet. The result is null when the interface is
// missing or of another type, so callers must check it.
TDrawGridAccessible *tableOf(TDrawGrid &grid)
{
    return dynamic_cast<TDrawGridAccessible *>(QAccessible::queryAccessibleInterface(&grid));
}

// Qt offers each class name of the object's inheritance chain in turn, so a class derived from
// TDrawGrid gets this table too. Null leaves the object to other factories.
QAccessibleInterface *createInterface(const QString &className, QObject *object)
{
    if (className == "TDrawGrid"_L1) {
        if (auto *grid = qobject_cast<TDrawGrid *>(object))
            return new TDrawGridAccessible(grid);
    }
    return nullptr;
}

// One cell, known just by its position; it holds no text or state and asks the grid each time. It
// can outlive the grid or a shrinking of it, so answers that need the grid check isValid() or the
// pointer first.
class TDrawGridCellAccessible : public QAccessibleInterface, public QAccessibleTableCellInterface {
public:
    TDrawGridCellAccessible(TDrawGrid *grid, int col, int row) : m_grid(grid), m_col(col), m_row(row) { }

    bool isValid() const override { return m_grid && m_col < m_grid->ColCount() && m_row < m_grid->RowCount(); }
    // Having no object, the cell is not released along with a widget; the table deletes it by its
    // id.
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_grid ? m_grid->window()->windowHandle() : nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override { return table(); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }

    QString text(QAccessible::Text t) const override
    {
        // The name is the one text a cell offers; descriptions, values and the like come back
        // empty.
        if (t != QAccessible::Name || !isValid())
            return {};
        return m_grid->accessibleCellText(m_col, m_row);
    }
    void setText(QAccessible::Text, const QString &) override { }

    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect local = m_grid->CellRect(m_col, m_row);
        // Accessibility works in screen coordinates, while CellRect answers in those of the
        // widget.
        return QRect(m_grid->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::Cell; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.selectable = true;
        s.focusable = true;
        s.selected = m_grid->isCellSelected(m_col, m_row);
        s.focused = m_grid->isCellFocused(m_col, m_row);
        s.disabled = !m_grid->isEnabled();
        s.invisible = !m_grid->isVisible();
        // A cell cut off by the widget's edge counts as offscreen, even if part of it can be seen.
        s.offscreen = !m_grid->rect().contains(m_grid->CellRect(m_col, m_row));
        return s;
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast matters: with two base classes, the table cell part lies at another address
        // than this object, and a void pointer carries no type to correct that.
        if (type == QAccessible::TableCellInterface)
            return static_cast<QAccessibleTableCellInterface *>(this);
        return nullptr;
    }

    // QAccessibleTableCellInterface
    bool isSelected() const override { return isValid() && m_grid->isCellSelected(m_col, m_row); }
    QList<QAccessibleInterface *> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface *> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return m_col; }
    int rowIndex() const override { return m_row; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface *table() const override
    {
        return m_grid ? QAccessible::queryAccessibleInterface(m_grid.data()) : nullptr;
    }

private:
    // Turns null by itself when the grid is destroyed, which makes the cell invalid instead of
    // leaving a dangling pointer.
    QPointer<TDrawGrid> m_grid;
    int m_col;
    int m_row;
};

} // namespace

namespace TDrawGridAccessibility {

void install()
{
    // Each grid's constructor comes here; the flag lets just the first call register the factory,
    // even with calls from several threads.
    static std::once_flag once;
    std::call_once(once, [] { QAccessible::installFactory(createInterface); });
}

void setEventSink(EventSink sink)
{
    AccessibleEvents::setSink(std::move(sink));
}

// Sends an event for each cell whose selected state differs between the old block and the current
// one. A move from (0, 0) to (1, 0) gives SelectionRemove for child 0, then SelectionAdd for child
// 1; the way back gives the add first, since the cells are visited in child order.
void notifySelectionChanged(TDrawGrid &grid, const TGridRect &before, QPoint beforeCurrent)
{
    if (!listening())
        return;
    const TGridRect after = grid.Selection();
    for (int row = 0; row < grid.RowCount(); ++row) {
        for (int col = 0; col < grid.ColCount(); ++col) {
            const bool was = before.contains(col, row);
            const bool is = after.contains(col, row);
            if (was != is)
                deliverForCell(
                    grid, is ? QAccessible::SelectionAdd : QAccessible::SelectionRemove, col + row * grid.ColCount());
        }
    }
    // A changed anchor alone moves no focus, so the current cell itself is compared.
    if (grid.hasFocus() && QPoint(grid.Col(), grid.Row()) != beforeCurrent)
        notifyFocus(grid);
}

void notifyFocus(TDrawGrid &grid)
{
    // A focus event needs a current cell to name; with none, Col() is -1 and the child number
    // would be negative.
    if (!listening() || grid.Col() < 0 || !grid.hasFocus())
        return;
    deliverForCell(grid, QAccessible::Focus, grid.Col() + grid.Row() * grid.ColCount());
}

void notifyRepainted(TDrawGrid &grid)
{
    if (!listening())
        return;
    // A table created by this very call takes the present texts as its starting point and so
    // reports no change. An older one reports what has changed since its last comparison,
    // including changes made while nobody listened.
    TDrawGridAccessible *table = tableOf(grid);
    if (!table)
        return;
    for (int child : table->takeNameChanges())
        deliverForCell(grid, QAccessible::NameChanged, child);
}

void notifyLayoutChanged(TDrawGrid &grid)
{
    if (!listening())
        return;
    // Sent as a reset of the whole table, as cell numbers may now mean other positions.
    QAccessibleTableModelChangeEvent event(&grid, QAccessibleTableModelChangeEvent::ModelReset);
    deliver(event);
}

} // namespace TDrawGridAccessibility

TDrawGridAccessible::TDrawGridAccessible(TDrawGrid *grid) : QAccessibleWidget(grid, QAccessible::Table)
{
    // Brings the cached size and texts in line with the grid, so that later changes have something
    // to be compared with.
    followDimensions();
}

TDrawGridAccessible::~TDrawGridAccessible()
{
    forgetCells();
}

TDrawGrid *TDrawGridAccessible::grid() const
{
    // The constructor accepts nothing but a TDrawGrid, so the cast needs no check; the result can
    // still be null once the widget is gone.
    return static_cast<TDrawGrid *>(widget());
}

void TDrawGridAccessible::forgetCells() const
{
    // Deletes the cell objects as well as their ids, so a cell pointer obtained earlier must not
    // be used after this.
    for (QAccessible::Id id : std::as_const(m_cells))
        QAccessible::deleteAccessibleInterface(id);
    m_cells.clear();
}

// Called at the start of methods that use the cached size, so they are right even if no layout
// event arrived. It is const because those queries are; changes of cell width or height alone keep
// the cells.
void TDrawGridAccessible::followDimensions() const
{
    const TDrawGrid *g = grid();
    if (!g || (g->ColCount() == m_cols && g->RowCount() == m_rows))
        return;
    // The number of a cell depends on the column count: child 7 is (2, 1) with five columns but
    // (1, 2) with three. Keeping old cells would therefore hand out wrong ones.
    forgetCells();
    m_cols = g->ColCount();
    m_rows = g->RowCount();
    // What a reader sees from now on is the starting point for name changes.
    m_reportedNames.clear();
    m_reportedNames.reserve(m_cols * m_rows);
    // Filled row by row, so that a text's place in the list equals its child number.
    for (int row = 0; row < m_rows; ++row)
        for (int col = 0; col < m_cols; ++col)
            m_reportedNames.append(g->accessibleCellText(col, row));
}

int TDrawGridAccessible::indexOfCell(int col, int row) const
{
    followDimensions();
    if (col < 0 || row < 0 || col >= m_cols || row >= m_rows)
        return -1;
    // With five columns, cell (3, 2) is child 3 + 2 * 5 = 13; child() reverses this with 13 % 5 =
    // 3 and 13 / 5 = 2.
    return col + row * m_cols;
}

int TDrawGridAccessible::childCount() const
{
    followDimensions();
    return m_cols * m_rows;
}

QAccessibleInterface *TDrawGridAccessible::child(int index) const
{
    followDimensions();
    // Also turns away every index of an empty grid, which keeps the division by m_cols below from
    // dividing by zero.
    if (index < 0 || index >= m_cols * m_rows)
        return nullptr;
    // A cell asked for twice is the same object, as long as the grid's size has not changed in
    // between.
    if (const auto it = m_cells.constFind(index); it != m_cells.constEnd())
        return QAccessible::accessibleInterface(*it);
    auto *cell = new TDrawGridCellAccessible(grid(), index % m_cols, index / m_cols);
    // Registering gives the id by which forgetCells later deletes the object.
    m_cells.insert(index, QAccessible::registerAccessibleInterface(cell));
    return cell;
}

int TDrawGridAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    // The parent test rejects cells of other grids, which have the same role and could have the
    // same position.
    if (!child || child->role() != QAccessible::Cell || child->parent() != this)
        return -1;
    // The cell is not modified; the cast is needed because tableCellInterface() is not a const
    // method.
    auto *cell = const_cast<QAccessibleInterface *>(child)->tableCellInterface();
    return cell ? indexOfCell(cell->columnIndex(), cell->rowIndex()) : -1;
}

QAccessibleInterface *TDrawGridAccessible::childAt(int x, int y) const
{
    const TDrawGrid *g = grid();
    int col = -1;
    int row = -1;
    // A point on a grid line finds the cell left of or above it, as for the mouse; a point beyond
    // the cells finds nothing.
    if (!g || !g->MouseToCell(g->mapFromGlobal(QPoint(x, y)), col, row))
        return nullptr;
    return child(indexOfCell(col, row));
}

QAccessibleInterface *TDrawGridAccessible::focusChild() const
{
    const TDrawGrid *g = grid();
    if (!g || !g->hasFocus() || g->Col() < 0)
        return nullptr;
    return child(indexOfCell(g->Col(), g->Row()));
}

void *TDrawGridAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TableInterface)
        return static_cast<QAccessibleTableInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

// Takes the row first, as Qt's table interface does, whereas indexOfCell and the grid take the
// column first.
QAccessibleInterface *TDrawGridAccessible::cellAt(int row, int column) const
{
    const int index = indexOfCell(column, row);
    return index < 0 ? nullptr : child(index);
}

int TDrawGridAccessible::selectedCellCount() const
{
    return int(selectedCells().size());
}

QList<QAccessibleInterface *> TDrawGridAccessible::selectedCells() const
{
    QList<QAccessibleInterface *> cells;
    const TGridRect sel = grid() ? grid()->Selection() : NoGridSelection;
    if (sel.isEmpty())
        return cells;
    for (int row = sel.Top; row <= sel.Bottom; ++row)
        for (int col = sel.Left; col <= sel.Right; ++col)
            if (QAccessibleInterface *cell = cellAt(row, col))
                cells.append(cell);
    return cells;
}

int TDrawGridAccessible::columnCount() const
{
    followDimensions();
    return m_cols;
}

int TDrawGridAccessible::rowCount() const
{
    followDimensions();
    return m_rows;
}

bool TDrawGridAccessible::isColumnSelected(int column) const
{
    const TGridRect sel = grid() ? grid()->Selection() : NoGridSelection;
    // A column counts as selected when the block covers it from top to bottom: with five rows, Top
    // 0 and Bottom 4. A single selected cell is enough only in a grid of one row.
    return !sel.isEmpty() && column >= sel.Left && column <= sel.Right && sel.Top == 0 && sel.Bottom == rowCount() - 1;
}

bool TDrawGridAccessible::isRowSelected(int row) const
{
    const TGridRect sel = grid() ? grid()->Selection() : NoGridSelection;
    // The same rule across: the block must reach from the first column to the last.
    return !sel.isEmpty() && row >= sel.Top && row <= sel.Bottom && sel.Left == 0 && sel.Right == columnCount() - 1;
}

QList<int> TDrawGridAccessible::selectedColumns() const
{
    QList<int> columns;
    for (int col = 0; col < columnCount(); ++col)
        if (isColumnSelected(col))
            columns.append(col);
    return columns;
}

QList<int> TDrawGridAccessible::selectedRows() const
{
    QList<int> rows;
    for (int row = 0; row < rowCount(); ++row)
        if (isRowSelected(row))
            rows.append(row);
    return rows;
}

void TDrawGridAccessible::modelChange(QAccessibleTableModelChangeEvent *)
{
    followDimensions();
}

QList<int> TDrawGridAccessible::takeNameChanges()
{
    // Makes the list of texts match the grid's size before it is indexed. After a size change the
    // texts have just been read afresh, so normally nothing is reported.
    followDimensions();
    QList<int> changed;
    const TDrawGrid *g = grid();
    if (!g)
        return changed;
    for (int index = 0; index < m_reportedNames.size(); ++index) {
        QString now = g->accessibleCellText(index % m_cols, index / m_cols);
        if (now != m_reportedNames[index]) {
            // The new text becomes the reported one, so the same change is not returned by the
            // next call.
            m_reportedNames[index] = std::move(now);
            changed.append(index);
        }
    }
    return changed;
}
