#pragma once
// Helpers for the tests of Build, the state grid and the table's selection:
// showing the window so that geometry exists, reading the result list back as
// text, and clicking where a user clicks (a row's check box, a grid cell).
#include "app/Lpt.h"
#include "support/MainFormFixture.h"

#include "platform/widgets/TDrawGrid.h"
#include "platform/widgets/TListView.h"

#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <vector>

namespace build_grid_selection {

// The fixture's project row, for tables of cases outside the fixture.
class RowAccess : public MainFormTest {
public:
    using MainFormTest::Row;
};
using ProjectRow = RowAccess::Row;

// One row of a list view as the user reads it: caption and three sub-items.
using TextRow = std::array<QString, 4>;

inline std::vector<TextRow> textRows(const TListView *list)
{
    std::vector<TextRow> rows;
    for (int row = 0; row < list->Count(); ++row)
        rows.push_back({list->Caption(row), list->SubItem(row, 0), list->SubItem(row, 1), list->SubItem(row, 2)});
    return rows;
}

inline TextRow textRow(const char *caption, const char *start, const char *finish, const char *duration)
{
    return {QString::fromLatin1(caption), QString::fromLatin1(start), QString::fromLatin1(finish),
        QString::fromLatin1(duration)};
}

// Shown and active, so that views have their geometry and take the focus.
inline bool showActive(TMainForm &form)
{
    form.show();
    form.activateWindow();
    return QTest::qWaitForWindowActive(&form);
}

// The centre of a row's check box, where the style places it in the cell.
inline QPoint checkIndicatorCentre(TListView *view, int row)
{
    QTableWidgetItem *item = view->item(row, 0);
    QStyleOptionViewItem option;
    option.initFrom(view->viewport());
    option.rect = view->visualItemRect(item);
    option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    option.checkState = item->checkState();
    option.text = item->text();
    option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    option.showDecorationSelected = true;
    const QRect indicator = view->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, view);
    return indicator.center();
}

inline void clickCheckBox(TListView *view, int row)
{
    view->scrollToItem(view->item(row, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, checkIndicatorCentre(view, row));
}

// A click on the row's text in its last column, away from the check box.
inline void clickRowText(TListView *view, int row)
{
    view->scrollToItem(view->item(row, 0));
    const QRect cell = view->visualItemRect(view->item(row, view->columnCount() - 1));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
}

inline QPoint cellCentre(const TDrawGrid *grid, int col, int row)
{
    return grid->CellRect(col, row).center();
}

inline void clickCell(TDrawGrid *grid, int col, int row)
{
    QTest::mouseClick(grid, Qt::LeftButton, Qt::NoModifier, cellCentre(grid, col, row));
}

inline TGridRect gridCell(int col, int row)
{
    return TGridRect {col, row, col, row};
}

} // namespace build_grid_selection

inline void PrintTo(const TGridRect &r, std::ostream *os)
{
    *os << "{" << r.Left << ", " << r.Top << ", " << r.Right << ", " << r.Bottom << "}";
}
