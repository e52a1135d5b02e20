// One second of a run, played by the run engine over the result list; the
// window shows what it changed, hands a live run's lamps to its board, and
// performs Stop when the run has ended.
#include "app/Lpt.h"

#include "platform/widgets/TDrawGrid.h"
#include "platform/widgets/TListView.h"
#include "platform/widgets/TStatusBar.h"
#include "run/core/RunEngine.h"
#include "timetable/ResultListRows.h"

#include <QAction>

void TMainForm::RunTick()
{
    const TRunStep step = run::StepRun(ReadResultRows(*ListView2), ChannelStates, RunSecond, ButCycle->isChecked());
    if (step.RunEnded) {
        ButStopClick();
        ButRun->setChecked(false);
        ButStop->setChecked(true);
    } else {
        FollowLamps();
    }
    DrawGrid1->Repaint();
    SetStatus(3, QString::number(RunSecond));
    StatusBar1->Repaint();
    ShowTimelineRun();
}
