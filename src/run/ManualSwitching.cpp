// On, Off and All off: the commands that drive the relay board by hand.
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
    WriteChannel(ListView1->Caption(row).toInt() - 1, true);
}

void TMainForm::ButOffClick()
{
    const int row = ListView1->Selected();
    if (row < 0)
        return;
    ChannelStates[static_cast<std::size_t>(row + 1)] = csOff;
    DrawGrid1->Repaint();
    WriteChannel(ListView1->Caption(row).toInt() - 1, false);
}

void TMainForm::ButAllOffClick()
{
    // During a live run its board writes the All off, in turn with its other
    // writes; the ticks after it go on following the lamps.
    if (LiveRun())
        LiveBoard.AllOff();
    else
        AllChannelsOff();
    for (int n = 1; n <= ChannelCount; ++n)
        if (ChannelStates[static_cast<std::size_t>(n)] == csOn)
            ChannelStates[static_cast<std::size_t>(n)] = csOff;
    DrawGrid1->Repaint();
    // The timeline shows the lamps as the grid does, at once.
    ShowTimelineRun();
}
