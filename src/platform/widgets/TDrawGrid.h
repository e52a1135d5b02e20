#pragma once

// TDrawGrid: a grid of equal owner-drawn cells with a single selected cell,
// the control behind the channel state display.
//
// Geometry (widget coordinates, no frame, no fixed rows or columns, no
// scrolling): with cell width w, cell height h and line width L, cell (c, r)
// covers x = c*(w+L) .. c*(w+L)+w-1 and y = r*(h+L) .. r*(h+L)+h-1; its grid
// lines lie to its right and below it, so the grid is ColCount*(w+L) by
// RowCount*(h+L) pixels and ends with a line on its right and bottom edges.
// A pixel of a line belongs, for the mouse, to the cell left of / above it.
// The widget may be larger than the grid; the rest shows the window colour.
//
// Callbacks are plain std::function members so that the owner can work on the
// painter it is given and answer through the bool& of OnSelectCell; they are
// called on the UI thread only, and an exception thrown by one is caught and
// written to the error log (Qt's event loop must not see it).

#include <QColor>
#include <QFlags>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>

class QPainter;

// A block of cells, corners inclusive. Left or Top below 0 means "no cell".
struct TGridRect {
    int Left = -1;
    int Top = -1;
    int Right = -1;
    int Bottom = -1;

    bool isEmpty() const { return Left < 0 || Top < 0; }
    bool contains(int col, int row) const
    {
        return !isEmpty() && col >= Left && col <= Right && row >= Top && row <= Bottom;
    }
    friend bool operator==(const TGridRect &, const TGridRect &) = default;
};

// The selection that highlights nothing.
inline constexpr TGridRect NoGridSelection {-1, -1, -1, -1};

enum class TGridDrawStateFlag : unsigned {
    Selected = 0x1, // the cell lies in the selection (and is highlighted)
    Focused = 0x2, // the cell is the current cell and the grid has the keyboard focus
};
Q_DECLARE_FLAGS(TGridDrawState, TGridDrawStateFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(TGridDrawState)

class TDrawGrid : public QWidget {
    Q_OBJECT

public:
    explicit TDrawGrid(QWidget *parent = nullptr);
    ~TDrawGrid() override;

    int ColCount() const { return m_colCount; }
    void setColCount(int count);
    int RowCount() const { return m_rowCount; }
    void setRowCount(int count);
    int DefaultColWidth() const { return m_colWidth; }
    void setDefaultColWidth(int width);
    int DefaultRowHeight() const { return m_rowHeight; }
    void setDefaultRowHeight(int height);
    int GridLineWidth() const { return m_lineWidth; }
    void setGridLineWidth(int width);
    // The colour of the lines; an invalid colour (the default) takes the
    // style's table grid colour.
    QColor GridLineColor() const;
    void setGridLineColor(const QColor &color);

    // The selected block, normalised; NoGridSelection when nothing is selected.
    TGridRect Selection() const;
    // Set by program code: moves the highlight without raising OnSelectCell.
    // Left/Top below 0 clears the selection; corners beyond the grid are
    // pulled onto its last column/row; Right/Bottom below 0 select only the
    // Left/Top cell. The current cell becomes (Left, Top).
    void setSelection(const TGridRect &selection);
    // The current cell; -1 when nothing is selected.
    int Col() const { return m_current.x(); }
    int Row() const { return m_current.y(); }

    // The cell's rectangle in widget coordinates (lines excluded), or an
    // empty QRect when (col, row) is not a cell of the grid.
    QRect CellRect(int col, int row) const;
    // The cell under a widget point; false and -1, -1 when there is none.
    bool MouseToCell(const QPoint &pos, int &col, int &row) const;
    // Rows that fit completely into the widget's height (at least 1): the
    // step of PgUp/PgDn.
    int VisibleRowCount() const;

    bool isCellSelected(int col, int row) const { return Selection().contains(col, row); }
    bool isCellFocused(int col, int row) const;
    // The owner's description of a cell for assistive technology; empty
    // when CellAccessibleText is not set.
    QString accessibleCellText(int col, int row) const;
    QString cellToolTip(int col, int row) const; // the owner's, as CellToolTip gives it

    // Repaint the whole grid: later (Invalidate) or now (Repaint). Both tell
    // assistive technology which cell texts changed since the last time, so
    // the owner calls one of them whenever what the cells show changes.
    void Invalidate();
    void Repaint();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Paints one cell on top of the grid's own background, lines and
    // highlight. The painter is clipped to rect; its state is restored after.
    std::function<void(QPainter &painter, int col, int row, const QRect &rect, TGridDrawState state)> OnDrawCell;
    // The user asks to make (col, row) current, by mouse or keyboard. canSelect
    // comes in true; leaving it false keeps the selection where it is.
    std::function<void(int col, int row, bool &canSelect)> OnSelectCell;
    // The keyboard focus left the grid for another control.
    std::function<void()> OnExit;
    // The accessible name of a cell ("" for a cell that shows nothing).
    std::function<QString(int col, int row)> CellAccessibleText;
    // The tooltip of a cell ("" for none).
    std::function<QString(int col, int row)> CellToolTip;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool event(QEvent *event) override;

private:
    QSize gridExtent() const;
    QColor highlightColor() const;
    // Asks the owner, then moves the selection to one cell. False when the
    // owner refused or the grid went away meanwhile.
    bool selectByUser(int col, int row);
    void moveTo(QPoint current, QPoint anchor);
    // The cell a navigation key leads to, or (-1, -1) for a key we leave alone.
    QPoint keyTarget(int key, bool ctrl) const;
    void dimensionsChanged();

    int m_colCount = 5;
    int m_rowCount = 5;
    int m_colWidth = 64;
    int m_rowHeight = 24;
    int m_lineWidth = 1;
    QColor m_lineColor;
    // Current cell and the opposite corner of the selection; (-1, -1) for none.
    QPoint m_current {-1, -1};
    QPoint m_anchor {-1, -1};
};
