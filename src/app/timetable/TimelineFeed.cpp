// The main window's side of the timeline: the menu item that shows it, the
// timetable after each Build, the run after Start, each tick and Stop, and
// the row of a clicked bar. The window reads the result list and the channel
// table as they stand; an emptied result list (New, Open, a Build that found
// nothing after channel 0) empties the timeline too.
#include "app/Lpt.h"

#include "app/project/ChannelTableRows.h"
#include "app/timetable/ResultListRows.h"
#include "app/timetable/TimelineWindow.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/TListView.h"

#include <QTabWidget>

void TMainForm::CreateTimeline()
{
    Timeline = new TTimelineWindow(this);
    Timeline->ProjectFileName = [this] { return SaveDialog1.FileName; };
    connect(Timeline, &TTimelineWindow::ChannelActivated, this, [this](int channel) {
        Application::Guarded([&] {
            for (int row = 0; row < ListView2->Count(); ++row) {
                if (ReadResultRow(*ListView2, row).Channel != channel)
                    continue;
                PageControl1->setCurrentWidget(TabSheet2);
                ListView2->SetSelected(row);
                ListView2->MakeVisible(row);
                return;
            }
        });
    });
    connect(ListView2->model(), &QAbstractItemModel::rowsRemoved, Timeline, [this] {
        if (ListView2->Count() == 0)
            Timeline->ShowTimetable({});
    });
}

void TMainForm::ItemTimelineClick()
{
    Timeline->Present();
}

void TMainForm::ShowTimelineTimetable()
{
    Timeline->ShowTimetable(timeline::TimetableOf(ReadResultRows(*ListView2), ReadChannelRows(*ListView1)));
}

void TMainForm::ShowTimelineRun()
{
    Timeline->ShowRun(Session.Running(), Session.Second(), Session.Lamps());
}
