// The window's side of the run session: the run controls, panels 1 and 3,
// the grid and the table follow the session's state (ShowSession), whoever
// gave the command (a click, the page); each second played is painted into
// the grid, panel 3 and the timeline from what the session says.
#include "app/Lpt.h"
#include "app/OutputsTexts.h"

#include "platform/SignalWatcher.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/MessageBox.h"
#include "platform/widgets/TDrawGrid.h"
#include "platform/widgets/TListView.h"
#include "platform/widgets/TStatusBar.h"

#include <QAction>
#include <QTabWidget>
#include <QToolBar>

#include <utility>

using namespace Qt::StringLiterals;

void TMainForm::ConnectRunSession()
{
    connect(&Session, &TRunSession::StateChanged, this,
        [this](const TRunSnapshot &snapshot) { Application::Guarded([&] { ShowSession(snapshot); }); });
    connect(&Session, &TRunSession::SecondPlayed, this,
        [this](const TRunStep &step, std::int64_t second, const TChannelStates &lamps) {
            Application::Guarded([&] { RunTick(step, second, lamps); });
        });
    connect(&Session, &TRunSession::LampsChanged, this, [this] {
        Application::Guarded([this] {
            DrawGrid1->Repaint();
            // The timeline shows the lamps as the grid does, at once.
            ShowTimelineRun();
        });
    });
    // Whoever gave Start (a click, the page): a signal from outside during
    // the live run switches its outputs off, from before its first write.
    connect(
        &Session, &TRunSession::LiveRunStarting, this, [this] { Application::Guarded([this] { PrepareLiveRun(); }); });
    connect(&Session, &TRunSession::RunEnded, this,
        [this](const TRunEnd &end) { Application::Guarded([&] { RunEnded(end); }); });
}

void TMainForm::ShowSession(const TRunSnapshot &snapshot)
{
    const bool stopped = snapshot.State == TRunState::Stopped;
    const TRunState before = std::exchange(m_shownState, snapshot.State);
    ButCycle->setChecked(snapshot.Cycle);
    ItemCycle->setChecked(snapshot.Cycle);
    ItemLive->setChecked(snapshot.LiveSetting);
    ButLive->setChecked(snapshot.LiveSetting);
    SetCommand(ButPause, ItemPause, snapshot.WhyNot(TRunCommand::Pause).Allowed());
    SetCommand(ButStop, ItemStop, snapshot.WhyNot(TRunCommand::Stop).Allowed());
    SetCommand(ButRun, ItemRun,
        snapshot.WhyNot(TRunCommand::Start).Allowed() || snapshot.WhyNot(TRunCommand::Resume).Allowed());
    SetCommand(ButLive, ItemLive, snapshot.WhyNot(TRunCommand::Live).Allowed());
    if (before == snapshot.State)
        return;
    if (stopped) {
        DrawGrid1->Repaint();
        ShowRunEnded();
        return;
    }
    if (snapshot.State == TRunState::Running) {
        ButRun->setChecked(true);
    } else {
        ButPause->setChecked(true);
    }
    SetStatus(1, RunModeText(snapshot.State == TRunState::Paused));
    if (before == TRunState::Stopped) {
        ClearGridSelection();
        SetProjectGroup(false);
        SetEditGroup(false);
        ToolBar4->setEnabled(false);
        ToolBar5->setEnabled(false);
        ListView1->setEnabled(false);
        ItemBuild->setEnabled(false);
        SetStatus(2, windowtext::RunPanelText(Session.Outputs().Description()));
        SetStatus(3, u"0"_s);
        m_startShown = true;
        DrawGrid1->Repaint();
    }
    StatusBar1->Repaint();
    if (snapshot.State == TRunState::Running)
        ShowTimelineRun();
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

void TMainForm::RunTick(const TRunStep &, std::int64_t, const TChannelStates &)
{
    DrawGrid1->Repaint();
    // Start's own second shows as 0; every later one as the next to play.
    SetStatus(3, std::exchange(m_startShown, false) ? u"0"_s : QString::number(Session.Second()));
    StatusBar1->Repaint();
    ShowTimelineRun();
}

void TMainForm::RunEnded(const TRunEnd &end)
{
    // The end of the pass, All off in a live run and outputs that failed
    // leave Stop down, as Stop does; so does a Stop from the page.
    if (end.Reason == TRunEndReason::PassEnded || end.Reason == TRunEndReason::AllOff
        || end.Reason == TRunEndReason::OutputsFailed || end.Reason == TRunEndReason::EmergencyStop) {
        ButRun->setChecked(false);
        ButStop->setChecked(true);
    }
    if (end.Reason == TRunEndReason::Stopped || end.Reason == TRunEndReason::RemoteStopped)
        ButStop->setChecked(true);
    // The emergency stop shows itself in panel 1 and the caption; a message
    // box would only stand in the way of the reset.
    if (end.Reason == TRunEndReason::Failed)
        Application::ShowException(end.Message);
    else if (!end.Message.isEmpty() && (end.Reason != TRunEndReason::EmergencyStop || end.Unconfirmed))
        MessageBox::ShowPlain(end.Message);
}
