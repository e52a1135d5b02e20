// The window's side of the run session: each second played is painted into
// the grid, panel 3 and the timeline from what the session says, and the end
// of a run switches the controls back as Stop does.
#include "app/Lpt.h"

#include "platform/widgets/Application.h"
#include "platform/widgets/MessageBox.h"
#include "platform/widgets/TDrawGrid.h"
#include "platform/widgets/TStatusBar.h"

#include <QAction>

void TMainForm::ConnectRunSession()
{
    connect(&Session, &TRunSession::SecondPlayed, this,
        [this](const TRunStep &step, std::int64_t second, const TChannelStates &lamps) {
            Application::Guarded([&] { RunTick(step, second, lamps); });
        });
    connect(&Session, &TRunSession::RunEnded, this,
        [this](const TRunEnd &end) { Application::Guarded([&] { RunEnded(end); }); });
    // The Cycle button is read at each second: switched on during the last
    // pass, it starts the pass again at its end.
    connect(ButCycle, &QAction::toggled, &Session, &TRunSession::SetCycle);
}

void TMainForm::RunTick(const TRunStep &, std::int64_t, const TChannelStates &lamps)
{
    ChannelStates = lamps;
    DrawGrid1->Repaint();
    SetStatus(3, QString::number(Session.Second()));
    StatusBar1->Repaint();
    ShowTimelineRun();
}

void TMainForm::RunEnded(const TRunEnd &end)
{
    ChannelStates = Session.Lamps();
    DrawGrid1->Repaint();
    ShowRunEnded();
    // The end of the pass and All off in a live run leave Stop down, as Stop does.
    if (end.Reason == TRunEndReason::PassEnded || end.Reason == TRunEndReason::AllOff) {
        ButRun->setChecked(false);
        ButStop->setChecked(true);
    }
    if (end.Reason == TRunEndReason::Failed)
        Application::ShowException(end.Message);
    else if (!end.Message.isEmpty())
        MessageBox::ShowPlain(end.Message);
}
