/*
 * Shows a grid of equally sized cells that never scrolls, and keeps one selection in it. Mouse
 * presses and keys pick a target cell, ask the owner through OnSelectCell, and only then move the
 * selection; setSelection moves it without asking. The selection is two opposite corners,
 * m_current and m_anchor, with -1 coordinates for none. The size setters funnel into a common step
 * that pulls these corners back inside the grid. Painting draws background, lines and focus frame
 * and leaves the contents to OnDrawCell, and changes are also passed on to accessibility.
 */
#include "platform/widgets/TDrawGrid.h"

#include "platform/widgets/PainterStateGuard.h"
#include "platform/widgets/TDrawGridAccessible.h"

#include <QFocusEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QRegion>
#include <QStyle>
#include <QStyleOption>
#include <QToolTip>
#include <QtGlobal>

#include <algorithm>
#include <exception>

namespace {

// Owner callbacks run inside Qt event handlers, which must not unwind.
template<class Fn> bool runOwnerCode(const char *what, Fn &&fn) noexcept
{
    // Being noexcept, this would end the program if anything got past the handlers, so both are
    // needed. A failure is logged under the callback's name and returned as false, which lets
    // selectByUser treat it as a refusal.
    try {
        fn();
        return true;
    } catch (const std::exception &e) {
        qCritical("TDrawGrid: %s failed: %s", what, e.what());
    } catch (...) {
        qCritical("TDrawGrid: %s failed", what);
    }
    return false;
}

} // namespace

TDrawGrid::TDrawGrid(QWidget *parent) : QWidget(parent)
{
    TDrawGridAccessibility::install();
    setFocusPolicy(Qt::StrongFocus);
    // Every pixel is painted in paintEvent; Qt's backing store supplies the
    // double buffering.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

TDrawGrid::~TDrawGrid() = default;

void TDrawGrid::setColCount(int count)
{
    // Clamped before the comparison, so a negative count on a grid without columns changes nothing
    // and sends no notification.
    count = std::max(0, count);
    if (count == m_colCount)
        return;
    m_colCount = count;
    dimensionsChanged();
}

void TDrawGrid::setRowCount(int count)
{
    count = std::max(0, count);
    if (count == m_rowCount)
        return;
    m_rowCount = count;
    dimensionsChanged();
}

void TDrawGrid::setDefaultColWidth(int width)
{
    // At least one pixel: MouseToCell divides by cell width plus line width, and the line width
    // may be 0.
    width = std::max(1, width);
    if (width == m_colWidth)
        return;
    m_colWidth = width;
    dimensionsChanged();
}

void TDrawGrid::setDefaultRowHeight(int height)
{
    // At least one pixel for the same reason as the width: MouseToCell and VisibleRowCount divide
    // by the row pitch.
    height = std::max(1, height);
    if (height == m_rowHeight)
        return;
    m_rowHeight = height;
    dimensionsChanged();
}

void TDrawGrid::setGridLineWidth(int width)
{
    width = std::max(0, width);
    if (width == m_lineWidth)
        return;
    m_lineWidth = width;
    dimensionsChanged();
}

QColor TDrawGrid::GridLineColor() const
{
    // A colour set by the owner wins, then the style's, then the palette's Mid when the style
    // answers -1.
    if (m_lineColor.isValid())
        return m_lineColor;
    QStyleOption option;
    option.initFrom(this);
    const int rgb = style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this);
    return rgb != -1 ? QColor::fromRgba(static_cast<QRgb>(rgb)) : palette().color(QPalette::Mid);
}

void TDrawGrid::setGridLineColor(const QColor &color)
{
    // An invalid colour is accepted and brings the style's own colour back.
    m_lineColor = color;
    update();
}

TGridRect TDrawGrid::Selection() const
{
    if (m_current.x() < 0)
        return NoGridSelection;
    // The corners may lie in any order: current (3,1) with anchor (1,2) gives Left 1, Top 1, Right
    // 3, Bottom 2.
    return TGridRect {std::min(m_current.x(), m_anchor.x()), std::min(m_current.y(), m_anchor.y()),
        std::max(m_current.x(), m_anchor.x()), std::max(m_current.y(), m_anchor.y())};
}

// Left/Top becomes the current cell and Right/Bottom the anchor. Cells beyond the last column or
// row are pulled back to it: Left 7 in a grid of 5 columns becomes 4.
void TDrawGrid::setSelection(const TGridRect &selection)
{
    if (selection.isEmpty() || m_colCount == 0 || m_rowCount == 0) {
        moveTo({-1, -1}, {-1, -1});
        return;
    }
    const auto clampCol = [this](int c) { return std::min(c, m_colCount - 1); };
    const auto clampRow = [this](int r) { return std::min(r, m_rowCount - 1); };
    const QPoint current(clampCol(selection.Left), clampRow(selection.Top));
    // A negative Right or Bottom means no extent in that direction, so the anchor takes the
    // current cell's column or row.
    const QPoint anchor(selection.Right < 0 ? current.x() : clampCol(selection.Right),
        selection.Bottom < 0 ? current.y() : clampRow(selection.Bottom));
    moveTo(current, anchor);
}

QRect TDrawGrid::CellRect(int col, int row) const
{
    if (col < 0 || row < 0 || col >= m_colCount || row >= m_rowCount)
        return {};
    return QRect(col * (m_colWidth + m_lineWidth), row * (m_rowHeight + m_lineWidth), m_colWidth, m_rowHeight);
}

bool TDrawGrid::MouseToCell(const QPoint &pos, int &col, int &row) const
{
    col = -1;
    row = -1;
    // Must come before the divisions, which round towards zero: x = -5 would otherwise count as
    // column 0.
    if (pos.x() < 0 || pos.y() < 0)
        return false;
    const int c = pos.x() / (m_colWidth + m_lineWidth);
    const int r = pos.y() / (m_rowHeight + m_lineWidth);
    if (c >= m_colCount || r >= m_rowCount)
        return false;
    col = c;
    row = r;
    return true;
}

int TDrawGrid::VisibleRowCount() const
{
    const int fit = (height() + m_lineWidth) / (m_rowHeight + m_lineWidth);
    // At least 1, so that a page key always moves; the inner max keeps the clamp's bounds in order
    // when there are no rows.
    return std::clamp(fit, 1, std::max(1, m_rowCount));
}

bool TDrawGrid::isCellFocused(int col, int row) const
{
    // The column test matters when nothing is selected: m_current is then (-1, -1) and would match
    // a question about that very cell.
    return hasFocus() && m_current == QPoint(col, row) && col >= 0;
}

QString TDrawGrid::accessibleCellText(int col, int row) const
{
    QString text;
    // Without a callback, or when it throws, the text stays empty.
    if (CellAccessibleText)
        runOwnerCode("CellAccessibleText", [&] { text = CellAccessibleText(col, row); });
    return text;
}

void TDrawGrid::Invalidate()
{
    // Only schedules the painting, so accessibility hears of it before the pixels change; Repaint
    // paints first and then notifies.
    update();
    TDrawGridAccessibility::notifyRepainted(*this);
}

void TDrawGrid::Repaint()
{
    repaint();
    TDrawGridAccessibility::notifyRepainted(*this);
}

QSize TDrawGrid::gridExtent() const
{
    return QSize(m_colCount * (m_colWidth + m_lineWidth), m_rowCount * (m_rowHeight + m_lineWidth));
}

QSize TDrawGrid::sizeHint() const
{
    return gridExtent();
}

QSize TDrawGrid::minimumSizeHint() const
{
    // Cells are never scrolled into view, so the layout must leave room for all.
    return gridExtent();
}

QColor TDrawGrid::highlightColor() const
{
    // The highlight does not fade when the window is inactive (the current
    // cell is always drawn as selected), only when the grid is disabled.
    return palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Highlight);
}

void TDrawGrid::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QRect dirty = event->rect();
    const QColor base = palette().color(QPalette::Active, QPalette::Base);
    const QColor highlight = highlightColor();
    const QColor line = GridLineColor();
    const TGridRect selection = Selection();
    const bool focused = hasFocus();

    for (int row = 0; row < m_rowCount; ++row) {
        for (int col = 0; col < m_colCount; ++col) {
            const QRect cell = CellRect(col, row);
            // The test includes the lines to the right of and below the cell, since they are
            // painted along with it.
            if (!cell.adjusted(0, 0, m_lineWidth, m_lineWidth).intersects(dirty))
                continue;
            TGridDrawState state;
            if (selection.contains(col, row))
                state |= TGridDrawStateFlag::Selected;
            if (focused && m_current == QPoint(col, row))
                state |= TGridDrawStateFlag::Focused;

            const bool lit
                = state.testFlag(TGridDrawStateFlag::Selected) || state.testFlag(TGridDrawStateFlag::Focused);
            painter.fillRect(cell, lit ? highlight : base);
            if (m_lineWidth > 0) {
                // The vertical strip runs on through the crossing below the cell and the
                // horizontal one stops at the cell's width, so the corner is painted once and
                // leaves no gap.
                painter.fillRect(QRect(cell.right() + 1, cell.top(), m_lineWidth, cell.height() + m_lineWidth), line);
                painter.fillRect(QRect(cell.left(), cell.bottom() + 1, cell.width(), m_lineWidth), line);
            }
            if (OnDrawCell) {
                // The owner's drawing gets a clean painter and its changes are taken back.
                TPainterStateGuard guard(painter);
                // Keeps the owner's drawing off the lines and the neighbouring cells.
                painter.setClipRect(cell);
                runOwnerCode("OnDrawCell", [&] { OnDrawCell(painter, col, row, cell, state); });
            }
        }
    }

    // The widget may be larger than its cells. As it promises Qt to paint every pixel, the rest
    // must be filled here or stale content would show.
    const QRegion beyond = QRegion(rect()).subtracted(QRegion(QRect(QPoint(0, 0), gridExtent())));
    for (const QRect &part : beyond.intersected(dirty))
        painter.fillRect(part, palette().color(QPalette::Window));

    // Drawn after all cells, so that neither a background nor the owner's drawing covers the
    // frame.
    if (focused && m_current.x() >= 0) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = CellRect(m_current.x(), m_current.y());
        option.backgroundColor = highlight;
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

void TDrawGrid::mousePressEvent(QMouseEvent *event)
{
    if (!isEnabled())
        return;
    // Focus is taken before the button and the position are checked, so a right click or a click
    // beside the cells focuses the grid too.
    if (focusPolicy() & Qt::ClickFocus)
        setFocus(Qt::MouseFocusReason);
    int col = -1;
    int row = -1;
    if (event->button() != Qt::LeftButton || !MouseToCell(event->position().toPoint(), col, row)) {
        event->ignore();
        return;
    }
    event->accept();
    // A press on the current cell asks the owner again, as any press does.
    selectByUser(col, row);
}

void TDrawGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The first press of a double click has selected the cell already.
    event->accept();
}

// Gives the cell a key leads to, or (-1, -1) for a key the grid does not use. The grid must have
// at least one column and one row, which keyPressEvent checks, or the final clamps would get
// reversed bounds.
QPoint TDrawGrid::keyTarget(int key, bool ctrl) const
{
    const int last = m_colCount - 1;
    const int bottom = m_rowCount - 1;
    const int page = VisibleRowCount();
    QPoint target = m_current;
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (ctrl)
            return {-1, -1}; // scrolls in a scrollable grid; nothing to do here
        target += key == Qt::Key_Left ? QPoint(-1, 0)
            : key == Qt::Key_Right    ? QPoint(1, 0)
            : key == Qt::Key_Up       ? QPoint(0, -1)
                                      : QPoint(0, 1);
        break;
    case Qt::Key_Home:
        target = ctrl ? QPoint(0, 0) : QPoint(0, target.y());
        break;
    case Qt::Key_End:
        target = ctrl ? QPoint(last, bottom) : QPoint(last, target.y());
        break;
    case Qt::Key_PageUp:
        // Overshooting is left to the clamp at the end: with 4 visible rows, Page Up from row 2
        // gives -2 and lands on row 0.
        target = ctrl ? QPoint(target.x(), 0) : target - QPoint(0, page);
        break;
    case Qt::Key_PageDown:
        // Nothing scrolls, so the last fully visible row is always page - 1.
        target = ctrl ? QPoint(target.x(), page - 1) : target + QPoint(0, page);
        break;
    default:
        return {-1, -1};
    }
    // From "nothing selected" every move lands inside the grid, at its top left.
    return QPoint(std::clamp(target.x(), 0, last), std::clamp(target.y(), 0, bottom));
}

void TDrawGrid::keyPressEvent(QKeyEvent *event)
{
    // Shift is dropped, so Shift with an arrow moves the single cell instead of extending a range.
    // Alt, Meta and the like send the key to the base class.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    if (!isEnabled() || m_colCount == 0 || m_rowCount == 0 || (mods & ~Qt::ControlModifier)) {
        QWidget::keyPressEvent(event);
        return;
    }
    const QPoint target = keyTarget(event->key(), mods & Qt::ControlModifier);
    if (target.x() < 0) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Accepted even if the target is the current cell, so an arrow pressed at the edge does not
    // travel on to the parent; the owner is not asked then.
    event->accept();
    if (target != m_current)
        selectByUser(target.x(), target.y());
}

void TDrawGrid::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // The focus frame and the Focused state given to OnDrawCell depend on the focus, so both focus
    // events repaint.
    update();
    TDrawGridAccessibility::notifyFocus(*this);
}

void TDrawGrid::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
    // Switching to another window or opening a menu keeps the grid the
    // window's focus widget: that is no exit.
    const Qt::FocusReason reason = event->reason();
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
        return;
    if (OnExit)
        runOwnerCode("OnExit", [&] { OnExit(); });
}

void TDrawGrid::changeEvent(QEvent *event)
{
    // The highlight, base and line colours are derived from these three when painting.
    switch (event->type()) {
    case QEvent::EnabledChange:
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
        update();
        break;
    default:
        break;
    }
    QWidget::changeEvent(event);
}

QString TDrawGrid::cellToolTip(int col, int row) const
{
    QString text;
    if (CellToolTip)
        runOwnerCode("CellToolTip", [&] { text = CellToolTip(col, row); });
    return text;
}

bool TDrawGrid::event(QEvent *event)
{
    // A grid whose owner gives no cell tips keeps the widget's own.
    if (event->type() != QEvent::ToolTip || !CellToolTip)
        return QWidget::event(event);
    const auto *help = static_cast<QHelpEvent *>(event);
    int col = -1;
    int row = -1;
    // A miss leaves the text empty and so shares the branch that hides a tip still showing from
    // another cell.
    const QString text = MouseToCell(help->pos(), col, row) ? cellToolTip(col, row) : QString();
    if (text.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
    } else {
        // The tip stays while the pointer is over the same cell.
        QToolTip::showText(help->globalPos(), text, this, CellRect(col, row));
    }
    return true;
}

// Asks the owner, then selects the one cell. The owner refuses by clearing canSelect, and a
// callback that throws counts as a refusal.
bool TDrawGrid::selectByUser(int col, int row)
{
    bool canSelect = true;
    if (OnSelectCell) {
        // The callback may delete the grid; after that no member may be touched, so this is
        // checked before the sizes are read.
        QPointer<TDrawGrid> alive(this);
        const bool ok = runOwnerCode("OnSelectCell", [&] { OnSelectCell(col, row, canSelect); });
        if (!alive || !ok)
            return false;
    }
    // The owner may have changed the grid's size meanwhile.
    if (!canSelect || col >= m_colCount || row >= m_rowCount)
        return false;
    // Current and anchor are the same, so a user's selection is always a single cell.
    moveTo({col, row}, {col, row});
    return true;
}

void TDrawGrid::moveTo(QPoint current, QPoint anchor)
{
    if (current == m_current && anchor == m_anchor)
        return;
    // Taken before the fields are overwritten, since the notification needs the old selection
    // beside the new one.
    const TGridRect before = Selection();
    const QPoint beforeCurrent = m_current;
    m_current = current;
    m_anchor = anchor;
    update();
    TDrawGridAccessibility::notifySelectionChanged(*this, before, beforeCurrent);
}

void TDrawGrid::dimensionsChanged()
{
    if (m_colCount == 0 || m_rowCount == 0) {
        // An emptied grid loses its selection for good: adding cells later does not bring it back.
        m_current = m_anchor = {-1, -1};
    } else if (m_current.x() >= 0) {
        // Cells that still exist stay selected: cutting a grid to 3 columns moves (4, 2) to (2,
        // 2). The owner is not asked about this move.
        const auto pull
            = [this](QPoint p) { return QPoint(std::min(p.x(), m_colCount - 1), std::min(p.y(), m_rowCount - 1)); };
        m_current = pull(m_current);
        m_anchor = pull(m_anchor);
    }
    // Both size hints come from gridExtent, so the layout has to ask for them again.
    updateGeometry();
    update();
    TDrawGridAccessibility::notifyLayoutChanged(*this);
}
