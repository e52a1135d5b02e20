// Start, Pause, Stop and Cycle: each switches its controls and gives the run
// session one command. While a run is going or paused, the commands that
// edit the project, rebuild the timetable or switch single outputs are off.
#include "app/Lpt.h"
#include "app/OutputsTexts.h"

#include "platform/SignalWatcher.h"
#include "platform/widgets/MessageBox.h"
#include "platform/widgets/TDrawGrid.h"
#include "platform/widgets/TListView.h"
#include "platform/widgets/TStatusBar.h"
#include "timetable/ResultListRows.h"

#include <QAction>
#include <QMenu>
#include <QTabWidget>
#include <QToolBar>

using namespace Qt::StringLiterals;

void TMainForm::ButRunClick()
{
    if (!Session.Paused()) {
        // Before anything else changes: a run that cannot start leaves the
        // window as it was. A run is live or not from its Start to its end.
        if (Session.LiveSetting()) {
            // A live run starts only when every device answers (modules on
            // the network); else it says which did not, and nothing starts.
            if (const QString fault = Session.Outputs().Reach(); !fault.isEmpty()) {
                ButStop->setChecked(true);
                MessageBox::ShowPlain(outputs::NotReachedMessage(fault));
                return;
            }
            PrepareLiveRun();
        }
        try {
            Session.Start(ReadResultRows(*ListView2), ChannelStates, ChannelCount);
        } catch (...) {
            m_liveRunSignals.reset();
            throw;
        }
        ClearGridSelection();
        SetProjectGroup(false);
        SetEditGroup(false);
        ToolBar4->setEnabled(false);
        ToolBar5->setEnabled(false);
        ListView1->setEnabled(false);
        ItemBuild->setEnabled(false);
        SetCommand(ButLive, ItemLive, false);
        SetCommand(ButPause, ItemPause, true);
        SetCommand(ButStop, ItemStop, true);
        SetCommand(ButRun, ItemRun, false);
        SetStatus(1, RunModeText(false));
        SetStatus(2, windowtext::RunPanelText(Session.Outputs().Description()));
        SetStatus(3, u"0"_s);
        StatusBar1->Repaint();
        DrawGrid1->Repaint();
    } else {
        Session.Resume();
        SetCommand(ButPause, ItemPause, true);
        SetCommand(ButStop, ItemStop, true);
        SetCommand(ButRun, ItemRun, false);
        SetStatus(1, RunModeText(false));
        StatusBar1->Repaint();
    }
    ShowTimelineRun();
}

void TMainForm::ButPauseClick()
{
    Session.Pause();
    SetCommand(ButPause, ItemPause, false);
    SetCommand(ButStop, ItemStop, true);
    SetCommand(ButRun, ItemRun, true);
    SetStatus(1, RunModeText(true));
    StatusBar1->Repaint();
}

void TMainForm::ButStopClick()
{
    // The session's end of the run shows itself through RunEnded.
    if (Session.Running()) {
        Session.Stop();
        return;
    }
    ButAllOffClick();
    ShowRunEnded();
}

void TMainForm::ShowRunEnded()
{
    // Only with every output off: a signal caught meanwhile then ends the
    // program as it would have without the run.
    m_liveRunSignals.reset();
    SetProjectGroup(true);
    SetEditGroup(true);
    ToolBar4->setEnabled(true);
    ToolBar5->setEnabled(true);
    ListView1->setEnabled(true);
    // Page switches during the run left the grid alone; it takes the rule of
    // the page that is shown now.
    DrawGrid1->setEnabled(PageControl1->currentWidget() == TabSheet1);
    ItemBuild->setEnabled(ButBuild->isEnabled());
    SetCommand(ButLive, ItemLive, true);
    SetCommand(ButPause, ItemPause, false);
    SetCommand(ButStop, ItemStop, false);
    SetCommand(ButRun, ItemRun, true);
    SetStatus(1, u"Редактирование"_s);
    StatusBar1->Repaint();
    ShowTimelineRun();
}

void TMainForm::ItemRunClick()
{
    ButRun->setChecked(true);
    ButRunClick();
}

void TMainForm::ItemPauseClick()
{
    ButPause->setChecked(true);
    ButPauseClick();
}

void TMainForm::ItemStopClick()
{
    ButStop->setChecked(true);
    ButStopClick();
}

void TMainForm::ButCycleClick()
{
    ItemCycle->setChecked(ButCycle->isChecked());
}

void TMainForm::ItemCycleClick()
{
    ButCycle->setChecked(!ButCycle->isChecked());
    ItemCycle->setChecked(ButCycle->isChecked());
}
