// Start, Pause, Stop and Cycle: each gives the run session one command and
// switches nothing itself; the controls follow the session's state
// (RunTick.cpp). While a run is going or paused, the commands that edit the
// project, rebuild the timetable or switch single outputs are off.
#include "app/Lpt.h"

#include "platform/SignalWatcher.h"
#include "platform/widgets/MessageBox.h"

#include <QAction>

void TMainForm::ButRunClick()
{
    TWhyNot why;
    try {
        why = Session.Perform(Session.StartCommand());
    } catch (...) {
        // A live start that failed half way has nothing on to switch off.
        m_liveRunSignals.reset();
        throw;
    }
    // A live run that cannot reach every device leaves the window as it was,
    // and says which did not answer.
    if (why.Code == TRunRefusal::NotReached) {
        ButStop->setChecked(true);
        MessageBox::ShowPlain(why.Text);
    }
}

void TMainForm::ButPauseClick()
{
    Session.Perform(TRunCommand::Pause);
}

void TMainForm::ButStopClick()
{
    // The session's end of the run shows itself through its signals.
    if (Session.Running()) {
        Session.Perform(TRunCommand::Stop);
        return;
    }
    ButAllOffClick();
    ShowRunEnded();
}

// The menu's twins press their button first, as the button's own click
// does, then give the same command.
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

// Cycle is read at each second: switched on during the last pass, it starts
// the pass again at its end.
void TMainForm::ButCycleClick()
{
    Session.Perform(TRunCommand::Cycle, ButCycle->isChecked() ? 1 : 0);
}

void TMainForm::ItemCycleClick()
{
    Session.Perform(TRunCommand::Cycle, Session.Cycle() ? 0 : 1);
}
