// Channel names in the window: the command «Имя канала…», a name given
// through the undo journal, and the names handed to the session, from which
// every front end shows them.
#include "app/Lpt.h"

#include "app/project/ChannelTableRows.h"
#include "app/project/NameDialog.h"
#include "platform/widgets/TDrawGrid.h"
#include "platform/widgets/TListView.h"

#include <QAction>

using namespace Qt::StringLiterals;

void TMainForm::ItemNameClick()
{
    if (ListView1->Selected() < 0)
        return;
    FormName->ShowModal();
}

void TMainForm::RenameChannel(int row, const QString &name)
{
    const TChannelRecord old = ReadChannelRow(*ListView1, row);
    if (old.Name == name)
        return;
    UndoJournal.Push(TUndoEntry {row + 1, old.Duration, old.StartAfter, old.Delay, true, old.Name});
    ListView1->SetRowData(row, name);
    SetCommand(ButUndo, ItemUndo, true);
    SetCommand(ButSave, ItemSave, true);
    ShowNames();
}

void TMainForm::ShowNames()
{
    Session.SetNames(project::NamesOf(ReadChannelRows(*ListView1), Groups));
    const bool named = Session.Names().HasNames();
    const bool shown = ListView1->columnCount() > ChannelColumnsWithoutNames;
    if (named && !shown)
        ListView1->AddColumn(u"Имя"_s, Qt::AlignLeft, 140, 40, 400);
    else if (!named && shown)
        ListView1->RemoveLastColumn();
    if (named)
        for (int row = 0; row < ListView1->Count(); ++row)
            ListView1->SetSubItem(row, ccName, ListView1->RowData(row));
    if (const int row = ListView1->Selected(); row >= 0)
        SetStatus(2, SelectionText(row + 1));
    // The cells' accessible names and tooltips follow, and the timeline's labels.
    DrawGrid1->Invalidate();
    if (ListView2->Count() > 0)
        ShowTimelineTimetable();
}
