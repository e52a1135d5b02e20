// Start, Pause, Stop and Cycle. While a run is going or paused, the commands
// that edit the project, rebuild the timetable or switch single outputs are off.
#include "app/Lpt.h"

#include "platform/SignalWatcher.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/TDrawGrid.h"
#include "platform/widgets/TListView.h"
#include "platform/widgets/TStatusBar.h"
#include "run/core/RunEngine.h"
#include "timetable/ResultListRows.h"

#include <QAction>
#include <QMenu>
#include <QTabWidget>
#include <QToolBar>

using namespace Qt::StringLiterals;

void TMainForm::RunClockTick()
{
    Application::Guarded([this] { RunTick(); });
}

void TMainForm::StartRunTimer()
{
    RunClock.Start(RunPeriodMilliseconds, TimerPeriodMin);
}

void TMainForm::ButRunClick()
{
    if (!Paused) {
        // Before anything else changes: a board that cannot start leaves the
        // window as it was. A run is live or not from its Start to its end.
        if (ItemLive->isChecked())
            StartLiveBoard();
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
        SetStatus(2, u"LPT 1: 0x378"_s);
        SetStatus(3, u"0"_s);
        StatusBar1->Repaint();
        run::BeginRun(ReadResultRows(*ListView2), ChannelStates, RunSecond);
        FollowLamps();
        DrawGrid1->Repaint();
    } else {
        SetCommand(ButPause, ItemPause, true);
        SetCommand(ButStop, ItemStop, true);
        SetCommand(ButRun, ItemRun, false);
        SetStatus(1, RunModeText(false));
        StatusBar1->Repaint();
    }
    Running = true;
    StartRunTimer();
    Paused = false;
    ShowTimelineRun();
}

void TMainForm::ButPauseClick()
{
    RunClock.KillAndEndPeriod();
    Paused = true;
    SetCommand(ButPause, ItemPause, false);
    SetCommand(ButStop, ItemStop, true);
    SetCommand(ButRun, ItemRun, true);
    // The outputs stay as they are: the board has nothing new to follow.
    SetStatus(1, RunModeText(true));
    StatusBar1->Repaint();
}

void TMainForm::ButStopClick()
{
    if (!Paused)
        RunClock.KillAndEndPeriod();
    // A live run's board stops first, so that no write of the run follows
    // the All off; the All off then goes to the port as always.
    LiveBoard.Stop();
    ButAllOffClick();
    // Only with every output off: a signal caught meanwhile then ends the
    // program as it would have without the run.
    m_liveRunSignals.reset();
    Running = false;
    Paused = false;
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
