// One second of a run: channels go on at their start second and off at their
// finish second; when every channel of the pass has finished, the pass starts
// again (Cycle) or the run ends.
#include "app/Lpt.h"

#include "platform/widgets/TDrawGrid.h"
#include "platform/widgets/TListView.h"
#include "platform/widgets/TStatusBar.h"

#include <QAction>

void TMainForm::RunTick()
{
    bool runEnded = false;
    for (int i = 0; i < ListView2->Count(); ++i) {
        const int channel = ListView2->Caption(i).toInt();
        if (channel < 1 || channel > MaxChannels)
            continue;
        auto &state = ChannelStates[static_cast<std::size_t>(channel)];
        const std::int64_t start = ListView2->SubItem(i, 0).toLongLong();
        const std::int64_t finish = ListView2->SubItem(i, 1).toLongLong();
        if (start == RunSecond)
            state = csOn;
        if (finish <= RunSecond && state == csOn) {
            state = csOff;
            ++ChannelStates[0];
            if (ChannelStates[0] > ListView2->Count()) {
                if (ButCycle->isChecked()) {
                    RunSecond = -1;
                    ChannelStates[0] = 1;
                } else if (!runEnded) {
                    runEnded = true;
                    ButStopClick();
                    ButRun->setChecked(false);
                    ButStop->setChecked(true);
                }
            }
        }
    }
    ++RunSecond;
    DrawGrid1->Repaint();
    SetStatus(3, QString::number(RunSecond));
    StatusBar1->Repaint();
}
