// The timeline of the longest timetable the dialogs allow, in the real main
// window, both shown on the offscreen platform so that every repaint paints:
// 104 channels in a chain, each 6000 s long and 6000 s after the one before,
// the last finishing at 1,248,000 s.
//   BM_TimelinePaint/fit       a repaint of the whole timetable fitted to the view
//   BM_TimelinePaint/closest   at 50 px a second, scrolled to channel 52
//   BM_TickTimeline            during a run: the timeline's share of one tick
//                              (its run state from the window, then a repaint)
//   BM_TickGrid                the state grid's repaint in the same run
// Each figure is the median of means over 50 repaints; the clock is driven,
// one second between repaints of the run.
#include "OffscreenBenchmark.h"

#include "app/Lpt.h"

#include "app/timetable/TimelineView.h"
#include "app/timetable/TimelineWindow.h"
#include "platform/MmTimer.h"
#include "platform/widgets/TDrawGrid.h"

#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>

#include <chrono>
#include <memory>

namespace {

void settle()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// The main window with the longest timetable built and the timeline shown beside it.
std::unique_ptr<TMainForm> makeForm()
{
    auto form = std::make_unique<TMainForm>();
    form->ChannelCount = MaxChannelNumber;
    for (int n = 1; n <= MaxChannelNumber; ++n)
        form->AddChannelRow(n, 6000, n - 1, 6000, 1);
    form->ButBuild->setEnabled(true);
    form->show();
    form->ButBuildClick();
    form->ItemTimelineClick();
    form->Timeline->resize(800, 500);
    settle();
    return form;
}

void BM_TimelinePaint(benchmark::State &state)
{
    const auto form = makeForm();
    TTimelineView &view = *form->Timeline->View;
    if (view.Timetable().rows.size() != MaxChannelNumber)
        state.SkipWithError("not every channel got its bar");
    if (state.range(0) == 1) {
        view.ZoomTo(timeline::MaxPixelsPerSecond, view.ChartArea().left());
        view.SetCurrentRow(51);
    }
    settle();
    for (auto _ : state)
        view.viewport()->repaint();
    state.SetLabel(state.range(0) == 0 ? "fit" : "closest");
}
BENCHMARK(BM_TimelinePaint)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(50)
    ->Repetitions(21)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

// A running form, its clock moved on one second (one tick) before each repaint.
template<typename Repaint> void runTicks(benchmark::State &state, Repaint repaint)
{
    const auto form = makeForm();
    form->ButRunClick();
    settle();
    for (auto _ : state) {
        state.PauseTiming();
        mmtimer::advance(std::chrono::milliseconds(TRunSession::RunPeriodMilliseconds));
        settle();
        state.ResumeTiming();
        repaint(*form);
    }
    if (!form->Session.Running())
        state.SkipWithError("the run ended");
}

void BM_TickTimeline(benchmark::State &state)
{
    runTicks(state, [](TMainForm &form) {
        form.ShowTimelineRun();
        form.Timeline->View->viewport()->repaint();
    });
}
BENCHMARK(BM_TickTimeline)->Iterations(50)->Repetitions(21)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

void BM_TickGrid(benchmark::State &state)
{
    runTicks(state, [](TMainForm &form) { form.DrawGrid1->Repaint(); });
}
BENCHMARK(BM_TickGrid)->Iterations(50)->Repetitions(21)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    return offscreenbench::Run(argc, argv, [] { mmtimer::useManualClock(); });
}
