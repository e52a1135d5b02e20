// On, Off and All off: the commands that drive the outputs by hand, through
// the run session; the grid follows the session's lamps. All off during a
// run shown on screen only puts out the lamps and the run goes on; during a
// live run it ends the run as Stop does.
#include "app/Lpt.h"

#include "platform/widgets/TListView.h"

void TMainForm::ButOnClick()
{
    if (const int row = ListView1->Selected(); row >= 0)
        Session.Perform(TRunCommand::On, ListView1->Caption(row).toInt());
}

void TMainForm::ButOffClick()
{
    if (const int row = ListView1->Selected(); row >= 0)
        Session.Perform(TRunCommand::Off, ListView1->Caption(row).toInt());
}

void TMainForm::ButAllOffClick()
{
    Session.Perform(TRunCommand::AllOff);
}
