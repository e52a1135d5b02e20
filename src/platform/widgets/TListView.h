#pragma once
// A report-style list view in the manner of the class library's: rows with a
// caption and sub-items as text, optional check boxes, whole-row selection of
// one row at a time, grid lines, no editing in place, headers that do not sort;
// the focus frame, like the selection, covers the whole row.
#include <QTableWidget>

class TListView : public QTableWidget {
    Q_OBJECT
public:
    explicit TListView(QWidget *parent = nullptr);

    void SetCheckBoxes(bool on) { m_checkBoxes = on; }
    bool CheckBoxes() const { return m_checkBoxes; }
    // A column added after rows gives each row an empty cell in it.
    void AddColumn(const QString &caption, Qt::Alignment alignment, int width, int minWidth, int maxWidth);
    void RemoveLastColumn();

    int Count() const { return rowCount(); }
    int AddItem(); // appends an empty row, returns its index
    void DeleteLast();
    void Clear();
    QString Caption(int row) const;
    void SetCaption(int row, const QString &text);
    QString SubItem(int row, int index) const;
    void SetSubItem(int row, int index, const QString &text); // sub-item index counts from 0 (column 1)
    // Text kept with a row that no column shows (it goes with the row).
    QString RowData(int row) const;
    void SetRowData(int row, const QString &text);
    bool Checked(int row) const;
    void SetChecked(int row, bool checked);

    int Selected() const { return m_selected; } // -1: none
    void SetSelected(int row); // -1 clears; raises SelectItem like the user's choice
    void SetItemFocused(int row);
    void MakeVisible(int row);

signals:
    // A row became selected (true) or stopped being selected (false),
    // also when a selected row leaves the table.
    void SelectItem(int row, bool selected);
    // After every mouse click in the list, once the click has done its work.
    void Click();
    // A check box was toggled from the keyboard (Space).
    void CheckToggledByKey(int row);

protected:
    // The keyboard focus frame goes round the whole current row, as the
    // selection does, not round one cell of it.
    void paintEvent(QPaintEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    // A selected row that leaves counts as deselected; no other row is
    // selected in its place.
    void rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end) override;

private:
    void selectionMoved();
    QRect rowRect(int row) const;
    void updateRow(int row);
    QTableWidgetItem *cell(int row, int column) const;
    QTableWidgetItem *newCell(int column) const;

    struct ColumnLimits {
        int min;
        int max;
    };
    QList<ColumnLimits> m_limits;
    QList<Qt::Alignment> m_alignments;
    bool m_checkBoxes = false;
    int m_selected = -1;
};

// Suspends the list's repainting for a bulk change; resumes on every way out.
class TListUpdate {
public:
    explicit TListUpdate(TListView *list) : m_list(list) { m_list->setUpdatesEnabled(false); }
    ~TListUpdate()
    {
        m_list->setUpdatesEnabled(true);
        m_list->viewport()->update();
    }
    TListUpdate(const TListUpdate &) = delete;
    TListUpdate &operator=(const TListUpdate &) = delete;

private:
    TListView *m_list;
};
