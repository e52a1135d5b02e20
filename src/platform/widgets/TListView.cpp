#include "platform/widgets/TListView.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QStyledItemDelegate>

namespace {

// Cells draw no focus frame of their own; the list draws one round the row.
class RowFocusDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The option arrives const, so the focus flag is cleared in a copy; selection and the
        // other states still reach the base painting.
        QStyleOptionViewItem cell(option);
        cell.state &= ~QStyle::State_HasFocus;
        QStyledItemDelegate::paint(painter, cell, index);
    }
};

} // namespace

TListView::TListView(QWidget *parent) : QTableWidget(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(true);
    setSortingEnabled(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    // Tab leaves the list for the next widget instead of walking through the cells.
    setTabKeyNavigation(false);
    setItemDelegate(new RowFocusDelegate(this));
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setSectionsMovable(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(false);
    // Lets a column be as narrow as its own limits allow; the style's default minimum could
    // otherwise be larger than those.
    horizontalHeader()->setMinimumSectionSize(1);

    // Mouse, keyboard and SetSelected all end in this signal, so SelectItem needs no separate call
    // for each of them.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { selectionMoved(); });
    // The columns keep the widths they were given limits for.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int index, int, int size) {
        // A new column has no limits until AddColumn appends them; a resize reported before that
        // is left alone.
        if (index < 0 || index >= m_limits.size())
            return;
        const int bounded = std::clamp(size, m_limits[index].min, m_limits[index].max);
        // This raises sectionResized again, but the bounded size then passes unchanged and the
        // recursion ends. With limits 40 and 200, a drag to 250 is set back to 200, and the second
        // call does nothing.
        if (bounded != size)
            horizontalHeader()->resizeSection(index, bounded);
    });
}

void TListView::AddColumn(const QString &caption, Qt::Alignment alignment, int width, int minWidth, int maxWidth)
{
    const int column = columnCount();
    setColumnCount(column + 1);
    auto *header = new QTableWidgetItem(caption);
    header->setTextAlignment(alignment | Qt::AlignVCenter);
    setHorizontalHeaderItem(column, header);
    m_limits.append({minWidth, maxWidth});
    m_alignments.append(alignment);
    horizontalHeader()->resizeSection(column, std::clamp(width, minWidth, maxWidth));
    // Rows made before the column get their cell in it too.
    for (int row = 0; row < rowCount(); ++row)
        setItem(row, column, newCell(column));
}

void TListView::RemoveLastColumn()
{
    if (columnCount() == 0)
        return;
    setColumnCount(columnCount() - 1);
    m_limits.removeLast();
    m_alignments.removeLast();
}

QTableWidgetItem *TListView::newCell(int column) const
{
    auto *it = new QTableWidgetItem;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (column == 0 && m_checkBoxes) {
        flags |= Qt::ItemIsUserCheckable;
        it->setCheckState(Qt::Unchecked);
    }
    it->setFlags(flags);
    it->setTextAlignment(m_alignments.value(column, Qt::AlignLeft) | Qt::AlignVCenter);
    return it;
}

QTableWidgetItem *TListView::cell(int row, int column) const
{
    return item(row, column);
}

int TListView::AddItem()
{
    const int row = rowCount();
    insertRow(row);
    for (int column = 0; column < columnCount(); ++column)
        setItem(row, column, newCell(column));
    return row;
}

void TListView::DeleteLast()
{
    if (rowCount() > 0)
        removeRow(rowCount() - 1);
}

// Columns and headers stay. A selected row is still announced as deselected, through
// rowsAboutToBeRemoved.
void TListView::Clear()
{
    setRowCount(0);
}

QString TListView::Caption(int row) const
{
    const QTableWidgetItem *it = cell(row, 0);
    return it ? it->text() : QString();
}

void TListView::SetCaption(int row, const QString &text)
{
    if (QTableWidgetItem *it = cell(row, 0))
        it->setText(text);
}

// Sub-item 0 lies in column 1, after the caption. A row or column outside the table gives an empty
// string.
QString TListView::SubItem(int row, int index) const
{
    const QTableWidgetItem *it = cell(row, index + 1);
    return it ? it->text() : QString();
}

void TListView::SetSubItem(int row, int index, const QString &text)
{
    if (QTableWidgetItem *it = cell(row, index + 1))
        it->setText(text);
}

QString TListView::RowData(int row) const
{
    const QTableWidgetItem *it = cell(row, 0);
    return it ? it->data(Qt::UserRole).toString() : QString();
}

void TListView::SetRowData(int row, const QString &text)
{
    if (QTableWidgetItem *it = cell(row, 0))
        it->setData(Qt::UserRole, text);
}

bool TListView::Checked(int row) const
{
    const QTableWidgetItem *it = cell(row, 0);
    return it && it->checkState() == Qt::Checked;
}

// Raises no CheckToggledByKey; that signal comes from keyPressEvent alone.
void TListView::SetChecked(int row, bool checked)
{
    if (QTableWidgetItem *it = cell(row, 0))
        it->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void TListView::SetSelected(int row)
{
    if (row < 0 || row >= rowCount()) {
        // Any row outside the table clears the selection, not just -1. The current row stays where
        // it was.
        clearSelection();
        return;
    }
    selectRow(row);
}

void TListView::SetItemFocused(int row)
{
    // NoUpdate moves the current cell without touching the selection, so the focused row and the
    // selected row can differ.
    if (row >= 0 && row < rowCount())
        selectionModel()->setCurrentIndex(model()->index(row, 0), QItemSelectionModel::NoUpdate);
}

void TListView::MakeVisible(int row)
{
    if (QTableWidgetItem *it = cell(row, 0))
        scrollToItem(it, QAbstractItemView::EnsureVisible);
}

void TListView::selectionMoved()
{
    const QModelIndexList rows = selectionModel()->selectedRows();
    const int now = rows.isEmpty() ? -1 : rows.first().row();
    if (now == m_selected)
        return;
    // Stored before the signals go out, so a handler that asks Selected() already gets the new
    // row. A move from row 2 to row 5 emits (2, false), then (5, true).
    const int before = std::exchange(m_selected, now);
    if (before >= 0)
        emit SelectItem(before, false);
    if (now >= 0)
        emit SelectItem(now, true);
}

void TListView::rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end)
{
    // The item view would move the current row, and with it the selection,
    // to a neighbour of a removed current row; the table selects nothing then.
    const QModelIndex current = currentIndex();
    if (current.isValid() && current.row() >= start && current.row() <= end)
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    // The rows still exist at this point, so a handler of SelectItem can read the one that is
    // leaving. With nothing selected, -1 matches neither branch.
    if (m_selected >= start && m_selected <= end) {
        const int row = std::exchange(m_selected, -1);
        selectionModel()->clearSelection(); // m_selected is -1 already: no second notice
        emit SelectItem(row, false);
    } else if (m_selected > end) {
        // With row 7 selected and rows 2 to 4 removed, 7 becomes 4. No signal is raised, since the
        // selected row is the same one.
        m_selected -= end - start + 1; // the same row, moved up
    }
    // The base class comes last, when it no longer finds a current row among those being removed.
    QTableWidget::rowsAboutToBeRemoved(parent, start, end);
}

// In viewport coordinates. The empty result for row -1 lets updateRow take the row of an invalid
// index without a check.
QRect TListView::rowRect(int row) const
{
    if (row < 0 || row >= rowCount() || columnCount() == 0)
        return {};
    // The cells' own rectangles, which leave the grid lines out, from the
    // first column to the last.
    return visualRect(model()->index(row, 0)).united(visualRect(model()->index(row, columnCount() - 1)));
}

void TListView::updateRow(int row)
{
    const QRect rect = rowRect(row);
    if (!rect.isEmpty())
        viewport()->update(rect);
}

void TListView::paintEvent(QPaintEvent *event)
{
    // The cells are painted first, so that the frame lies on top of them.
    QTableWidget::paintEvent(event);
    // Shown when the item view would show a cell's: the list has the focus.
    const QModelIndex current = currentIndex();
    if (!current.isValid() || !(hasFocus() || viewport()->hasFocus()))
        return;
    const QRect frame = rowRect(current.row());
    if (frame.isEmpty())
        return;
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.rect = frame;
    // Some styles draw the focus frame only when the keyboard flag is set.
    option.state |= QStyle::State_HasFocus | QStyle::State_KeyboardFocusChange | QStyle::State_Item;
    const QPalette::ColorGroup group = (option.state & QStyle::State_Active) ? QPalette::Active : QPalette::Inactive;
    const bool selected = selectionModel()->isRowSelected(current.row(), QModelIndex());
    // The style may choose the frame's colour by its background, so it is told the one the row
    // really has.
    option.backgroundColor = palette().color(group, selected ? QPalette::Highlight : QPalette::Base);
    QPainter painter(viewport());
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}

void TListView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    // The frame spans the row, so both rows are repainted from edge to edge, not just the two
    // cells.
    QTableWidget::currentChanged(current, previous);
    updateRow(previous.row());
    updateRow(current.row());
}

void TListView::focusInEvent(QFocusEvent *event)
{
    QTableWidget::focusInEvent(event);
    updateRow(currentRow());
}

void TListView::focusOutEvent(QFocusEvent *event)
{
    QTableWidget::focusOutEvent(event);
    updateRow(currentRow());
}

void TListView::mouseReleaseEvent(QMouseEvent *event)
{
    QTableWidget::mouseReleaseEvent(event);
    // Releasing another button raises no Click.
    if (event->button() == Qt::LeftButton)
        emit Click();
}

void TListView::keyPressEvent(QKeyEvent *event)
{
    const bool toggleKey = event->key() == Qt::Key_Space || event->key() == Qt::Key_Select;
    if (toggleKey && m_checkBoxes) {
        // The item view would toggle the box behind the owner's back, for any
        // modifier; here every toggle is announced. With Ctrl, Alt or Meta the
        // key is no toggle and goes on to the window.
        if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
            event->ignore();
            return;
        }
        // Space toggles the focused row's check box, whichever cell has the focus.
        const int row = currentRow() >= 0 ? currentRow() : m_selected;
        // Without a current row the selected one is toggled. With neither, row is -1 and the key
        // is consumed without effect.
        if (row >= 0 && row < rowCount()) {
            // Toggled before the signal, so a handler reads the new state from Checked.
            SetChecked(row, !Checked(row));
            emit CheckToggledByKey(row);
        }
        event->accept();
        return;
    }
    QTableWidget::keyPressEvent(event);
}
