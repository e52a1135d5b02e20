#pragma once

// What assistive technology sees of a TDrawGrid: a table (role Table, with
// QAccessibleTableInterface) whose children are its cells (role Cell, with
// QAccessibleTableCellInterface), child k being column k % ColCount of row
// k / ColCount. A cell's name is the owner's CellAccessibleText; its state
// carries selected and focused; its rect is in screen coordinates.
//
// The grid reports through the functions below: selection and focus moves,
// changed cell names after Invalidate()/Repaint(), and changes of its size.
// Nothing is computed while no assistive technology listens.

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QList>
#include <QPoint>
#include <QString>

#include <functional>

class TDrawGrid;
struct TGridRect;

namespace TDrawGridAccessibility {

// Registers the interface factory for TDrawGrid; later calls do nothing.
void install();

// The old selection (normalised) and the old current cell.
void notifySelectionChanged(TDrawGrid &grid, const TGridRect &before, QPoint beforeCurrent);
void notifyFocus(TDrawGrid &grid);
void notifyRepainted(TDrawGrid &grid);
void notifyLayoutChanged(TDrawGrid &grid);

// Where the notifications go instead of QAccessible::updateAccessibility
// (AccessibleEvents::setSink, shared with the other controls).
using EventSink = std::function<void(QAccessibleEvent &event)>;
void setEventSink(EventSink sink);

} // namespace TDrawGridAccessibility

class TDrawGridAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit TDrawGridAccessible(TDrawGrid *grid);
    ~TDrawGridAccessible() override;

    // QAccessibleInterface
    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    QAccessibleInterface *focusChild() const override;
    void *interface_cast(QAccessible::InterfaceType type) override;

    // QAccessibleTableInterface
    QAccessibleInterface *caption() const override { return nullptr; }
    QAccessibleInterface *summary() const override { return nullptr; }
    QAccessibleInterface *cellAt(int row, int column) const override;
    int selectedCellCount() const override;
    QList<QAccessibleInterface *> selectedCells() const override;
    QString columnDescription(int) const override { return {}; }
    QString rowDescription(int) const override { return {}; }
    int selectedColumnCount() const override { return int(selectedColumns().size()); }
    int selectedRowCount() const override { return int(selectedRows().size()); }
    int columnCount() const override;
    int rowCount() const override;
    QList<int> selectedColumns() const override;
    QList<int> selectedRows() const override;
    bool isColumnSelected(int column) const override;
    bool isRowSelected(int row) const override;
    // Selection belongs to the user and the program, not to the reader.
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent *event) override;

    int indexOfCell(int col, int row) const;
    // Cells whose name differs from what was last reported, the record
    // brought up to date; indexes as child().
    QList<int> takeNameChanges();

private:
    TDrawGrid *grid() const;
    // Drops cell interfaces and name records made for another grid size.
    void followDimensions() const;
    void forgetCells() const;

    mutable QHash<int, QAccessible::Id> m_cells;
    mutable QList<QString> m_reportedNames;
    mutable int m_cols = -1;
    mutable int m_rows = -1;
};
