// New project, Change parameters, Add channel and Undo.
#include "app/Lpt.h"

#include "app/project/Change.h"
#include "app/project/ChannelTableRows.h"
#include "app/project/New.h"
#include "platform/widgets/CursorGuard.h"
#include "platform/widgets/TDrawGrid.h"
#include "platform/widgets/TListView.h"

#include <QAction>
#include <QDialog>
#include <QTabWidget>

using namespace Qt::StringLiterals;

void TMainForm::ButNewClick()
{
    // The dialog stores its values as it closes; a stopped command gives them back.
    const std::int32_t oldCount = ChannelCount;
    const std::int32_t oldDuration = DefaultDuration;
    const std::int32_t oldDelay = DefaultDelay;
    if (FormNew->ShowModal() != QDialog::Accepted)
        return;
    // A refused save stops the command, so that nothing is lost: the old
    // rows stay, and with them the count and the defaults they go with.
    if (!QuerySaveChanges()) {
        ChannelCount = oldCount;
        DefaultDuration = oldDuration;
        DefaultDelay = oldDelay;
        return;
    }
    PageControl1->setCurrentWidget(TabSheet1);
    {
        const TCursorGuard hourglass;
        UndoJournal.Clear();
        SetCommand(ButUndo, ItemUndo, false);
        {
            const TListUpdate update(ListView1);
            ListView1->Clear();
            for (int i = 1; i <= ChannelCount; ++i)
                AddChannelRow(i, DefaultDuration, i - 1, DefaultDelay, 1);
        }
        ListView1->SetSelected(0);
        ListView1->setFocus();
        ListView1->MakeVisible(0);
        ListView2->Clear();
        Groups.clear();
        ProjectEncoding = lpt::profile::TextEncoding::Ansi;
        Session.SetChannelCount(ChannelCount);
        Session.SetTimetable({}, false);
        ShowNames();
    }
    SetCommand(ButAdd, ItemAdd, ChannelCount < MaxChannelNumber);
    SetCommand(ButSave, ItemSave, true);
    SelectGridCell(0, 0);
    DrawGrid1->Repaint();
    SaveDialog1.FileName.clear();
    SetStatus(0, u"Новый проект"_s);
    SetStatus(1, u"Редактирование"_s);
    SetStatus(2, QString());
    SetStatus(3, QString());
    SetCommand(ButSaveAs, ItemSaveAs, true);
    SetCommand(ButSave, ItemSave, true);
    SetCommand(ButBuild, ItemBuild, true);
}

void TMainForm::ButChangeClick()
{
    if (FormChange->ShowModal() != QDialog::Accepted)
        return;
    SetCommand(ButUndo, ItemUndo, true);
    SetCommand(ButSave, ItemSave, true);
}

void TMainForm::ButAddClick()
{
    const int n = ChannelCount + 1;
    if (n > MaxChannelNumber)
        return;
    AddChannelRow(n, DefaultDuration, ChannelCount, DefaultDelay, 1);
    ChannelCount = n;
    Session.SetChannelCount(ChannelCount);
    SetCommand(ButAdd, ItemAdd, ChannelCount < MaxChannelNumber);
    SetCommand(ButSave, ItemSave, true);
    ListView1->SetSelected(n - 1);
    ListView1->setFocus();
    ListView1->SetItemFocused(n - 1);
    ListView1->MakeVisible(n - 1);
    ShowNames();
    DrawGrid1->Repaint();
    SetCommand(ButUndo, ItemUndo, true);
    UndoJournal.Push(TUndoEntry {0, 0, 0, 0, false, QString()});
}

void TMainForm::ButUndoClick()
{
    if (UndoJournal.Empty())
        return;
    const TUndoEntry e = UndoJournal.Top();
    if (e.Renamed) {
        ListView1->SetRowData(e.ChannelNo - 1, e.OldName);
        UndoJournal.Pop();
        ShowNames();
    } else if (e.ChannelNo != 0) {
        const int row = e.ChannelNo - 1;
        ListView1->SetCaption(row, QString::number(e.ChannelNo));
        WriteChannelValues(*ListView1, row, e.OldDuration, e.OldStartAfter, e.OldDelay);
        UndoJournal.Pop();
    } else {
        ListView1->DeleteLast();
        UndoJournal.Pop();
        --ChannelCount;
        Session.SetChannelCount(ChannelCount);
        ShowNames(); // the channel's name went with it
        // As Add does: the limit is evaluated again and the grid repainted.
        SetCommand(ButAdd, ItemAdd, ChannelCount < MaxChannelNumber);
        DrawGrid1->Repaint();
    }
    SetCommand(ButUndo, ItemUndo, !UndoJournal.Empty());
    // After Save and Undo the table differs from the file.
    SetCommand(ButSave, ItemSave, true);
}
