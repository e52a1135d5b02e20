// Picking a channel in the table and switching it between active and inactive.
#include "app/Lpt.h"

#include "app/project/ChannelTableRows.h"
#include "platform/widgets/TDrawGrid.h"
#include "platform/widgets/TListView.h"
#include "platform/widgets/TStatusBar.h"

#include <QAction>

using namespace Qt::StringLiterals;

QString TMainForm::SelectionText(int channel) const
{
    return u"Выбран "_s + QString::number(channel) + u" канал"_s + Session.Names().Quoted(channel);
}

void TMainForm::ListView1SelectItem(int row, bool selected)
{
    if (selected) {
        const int channel = ListView1->Caption(row).toInt();
        // Moving the grid's selection from here does not run the grid's own handler.
        const TGridCell cell = GridCellOfChannelRow(channel - 1);
        SelectGridCell(cell.Column, cell.Row);
        SetCommand(ButChange, ItemChange, true);
        ItemName->setEnabled(true);
        const bool active = ListView1->Checked(row);
        SetCommand(ButOn, ItemOn, active);
        SetCommand(ButOff, ItemOff, active);
        SetStatus(2, SelectionText(channel));
    } else {
        SetCommand(ButChange, ItemChange, false);
        ItemName->setEnabled(false);
        SetCommand(ButOn, ItemOn, false);
        SetCommand(ButOff, ItemOff, false);
        SetStatus(2, QString());
    }
    StatusBar1->Repaint();
}

void TMainForm::ListView1Click()
{
    const int rows = ListView1->Count();
    if (rows == 0)
        return;
    // One row is taken over per click, the topmost that differs.
    for (int i = 0; i < rows; ++i) {
        const std::uint8_t checked = ListView1->Checked(i) ? 1 : 0;
        if (checked != ActiveFlags[static_cast<std::size_t>(i)]) {
            ActiveFlags[static_cast<std::size_t>(i)] = checked;
            Session.SetLamp(i + 1, checked != 0 ? csOff : csInactive);
            DrawGrid1->Repaint();
            SetCommand(ButSave, ItemSave, true);
            break;
        }
    }
    const int selectedRow = ListView1->Selected();
    if (selectedRow >= 0) {
        // The menu items follow their buttons here too.
        const bool active = ActiveFlags[static_cast<std::size_t>(selectedRow)] == 1;
        SetCommand(ButOn, ItemOn, active);
        SetCommand(ButOff, ItemOff, active);
    } else {
        ClearGridSelection();
        DrawGrid1->Repaint();
    }
}
