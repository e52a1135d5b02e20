// The state grid: one lamp per channel, ten to a row, channel 1 top left.
#include "app/Lpt.h"

#include "app/project/ChannelTableRows.h"
#include "platform/widgets/TDrawGrid.h"
#include "platform/widgets/TListView.h"
#include "platform/widgets/TStatusBar.h"

#include <QPainter>

#include <algorithm>

using namespace Qt::StringLiterals;

void TMainForm::DrawGrid1DrawCell(QPainter &canvas, int column, int row, const QRect &rect)
{
    // Ten cells to a row, so column 3 of row 2 gives k = 23, which is channel 24.
    const int k = ChannelRowOfCell(column, row);
    if (k >= ChannelCount)
        return;
    // The lamps are indexed by channel number, which counts from 1, hence k + 1. The lamp's state
    // serves directly as the index of its picture, and a state without a picture draws nothing.
    const int image = Session.Lamps()[static_cast<std::size_t>(k + 1)];
    if (image < 0 || image >= ImageList2.Images.size())
        return;
    canvas.drawPixmap(rect.left() + CellImageLeft, rect.top() + CellImageTop, ImageList2.Images[image]);
}

void TMainForm::DrawGrid1SelectCell(int column, int row, bool &canSelect)
{
    // The grid's own highlight always moves.
    canSelect = true;
    // During a run, panel 2 and the table selection are left alone.
    if (Session.Running() || ListView1->Count() == 0)
        return;
    const int k = ChannelRowOfCell(column, row);
    if (k < ListView1->Count()) {
        // Selecting a row may lead to ListView1SelectItem, which sets the grid's selection in
        // turn; that does not run this handler again, so the two do not chase each other.
        ListView1->SetSelected(k);
        ListView1->setFocus();
        ListView1->SetItemFocused(k);
        ListView1->MakeVisible(k);
        SetStatus(2, SelectionText(k + 1));
    } else {
        // A cell past the last channel clears the panel but leaves the table's selected row as it
        // was.
        SetStatus(2, QString());
    }
    StatusBar1->Repaint();
}

void TMainForm::DrawGrid1Exit() { }

QString TMainForm::GridCellAccessibleText(int column, int row) const
{
    const int k = ChannelRowOfCell(column, row);
    if (k < 0 || k >= ChannelCount)
        return QString();
    // The order follows the lamp states, 0 to 2.
    static const QString states[] = {u"неактивен"_s, u"выключен"_s, u"включён"_s};
    const int state = Session.Lamps()[static_cast<std::size_t>(k + 1)];
    // The clamp keeps the index inside the three texts: -1 reads as the first, 5 as the last.
    return u"Канал "_s + QString::number(k + 1) + Session.Names().Quoted(k + 1) + u": "_s
        + states[std::clamp(state, 0, 2)];
}

QString TMainForm::GridCellToolTip(int column, int row) const
{
    const int k = ChannelRowOfCell(column, row);
    if (k < 0 || k >= ChannelCount)
        return QString();
    const TChannelNames &names = Session.Names();
    const QString name = names.Name(k + 1);
    // The groups are kept as the project file has them, and shown here.
    QStringList groups;
    // The binary search finds the channel only if the group's channel numbers are in ascending
    // order.
    for (const TChannelGroup &group : names.Groups)
        if (std::binary_search(group.Channels.begin(), group.Channels.end(), k + 1))
            groups.append(group.Name);
    if (name.isEmpty() && groups.isEmpty())
        return QString();
    QString tip = u"Канал "_s + QString::number(k + 1) + (name.isEmpty() ? QString() : u": "_s + name);
    if (!groups.isEmpty())
        tip += u"\nГруппы: "_s + groups.join(u", "_s);
    return tip;
}

void TMainForm::ClearGridSelection()
{
    // A rectangle at -1 lies outside the cells, so none is selected.
    DrawGrid1->setSelection(TGridRect {-1, -1, -1, -1});
}

void TMainForm::SelectGridCell(int column, int row)
{
    DrawGrid1->setSelection(TGridRect {column, row, column, row});
}
