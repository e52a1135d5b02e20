// On, Off and All off: the commands that drive the outputs by hand, through
// the run session. All off during a run shown on screen only puts out the
// lamps and the run goes on; during a live run it ends the run as Stop does.
#include "app/Lpt.h"

#include "platform/widgets/TDrawGrid.h"
#include "platform/widgets/TListView.h"

void TMainForm::ButOnClick()
{
    const int row = ListView1->Selected();
    if (row < 0)
        return;
    ChannelStates[static_cast<std::size_t>(row + 1)] = csOn;
    DrawGrid1->Repaint();
    Session.SwitchChannel(ListView1->Caption(row).toInt(), true);
}

void TMainForm::ButOffClick()
{
    const int row = ListView1->Selected();
    if (row < 0)
        return;
    ChannelStates[static_cast<std::size_t>(row + 1)] = csOff;
    DrawGrid1->Repaint();
    Session.SwitchChannel(ListView1->Caption(row).toInt(), false);
}

void TMainForm::ButAllOffClick()
{
    Session.AllOff();
    for (int n = 1; n <= ChannelCount; ++n)
        if (ChannelStates[static_cast<std::size_t>(n)] == csOn)
            ChannelStates[static_cast<std::size_t>(n)] = csOff;
    DrawGrid1->Repaint();
    // The timeline shows the lamps as the grid does, at once.
    ShowTimelineRun();
}
