// The Build command and the state grid in the real main window, shown on the
// offscreen platform so that every repaint really paints:
//   BM_Build/chain       104 channels, each after the one before
//   BM_Build/star        104 channels, all after channel 0
//   BM_BuildHiddenList   the chain, built from the editing page (list hidden)
//   BM_GridRepaint       DrawGrid1->repaint() with 104 channels, mixed states
// A build figure is the median of single builds (Iterations(1), many
// repetitions); the repaint figure the median of means over 50 repaints.
#include "OffscreenBenchmark.h"

#include "app/Lpt.h"
#include "app/Program.h"

#include "platform/DynamicLibrary.h"
#include "platform/Sleep.h"
#include "platform/widgets/MessageBox.h"
#include "platform/widgets/TDrawGrid.h"
#include "platform/widgets/TListView.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTabWidget>

#include <memory>

namespace {

enum class Shape { Chain, Star };

// A window with 104 active channels, shown, its result page in front.
std::unique_ptr<TMainForm> makeForm(Shape shape)
{
    auto form = std::make_unique<TMainForm>();
    form->ChannelCount = MaxChannelNumber;
    for (int n = 1; n <= MaxChannelNumber; ++n)
        form->AddChannelRow(n, 10 + n % 7, shape == Shape::Chain ? n - 1 : 0, n % 3, 1);
    form->ButBuild->setEnabled(true);
    form->show();
    QCoreApplication::processEvents();
    return form;
}

void settle()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

void BM_Build(benchmark::State &state)
{
    const auto form = makeForm(state.range(0) == 0 ? Shape::Chain : Shape::Star);
    form->PageControl1->setCurrentWidget(form->TabSheet2);
    settle();
    for (auto _ : state) {
        form->ButBuildClick();
        state.PauseTiming();
        if (form->ListView2->Count() != MaxChannelNumber)
            state.SkipWithError("not every channel got its row");
        settle();
        state.ResumeTiming();
    }
    state.SetLabel(state.range(0) == 0 ? "chain" : "star");
}
BENCHMARK(BM_Build)->Arg(0)->Arg(1)->Iterations(1)->Repetitions(31)->ReportAggregatesOnly(true)->Unit(
    benchmark::kMillisecond);

void BM_BuildHiddenList(benchmark::State &state)
{
    const auto form = makeForm(Shape::Chain);
    for (auto _ : state) {
        state.PauseTiming();
        form->PageControl1->setCurrentWidget(form->TabSheet1);
        settle();
        state.ResumeTiming();
        form->ButBuildClick();
    }
}
BENCHMARK(BM_BuildHiddenList)
    ->Iterations(1)
    ->Repetitions(31)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

void BM_GridRepaint(benchmark::State &state)
{
    const auto form = makeForm(Shape::Chain);
    form->PageControl1->setCurrentWidget(form->TabSheet1);
    for (int n = 1; n <= MaxChannelNumber; ++n)
        form->Session.SetLamp(n, static_cast<TChannelState>(n % 3));
    form->DrawGrid1->setSelection(TGridRect {2, 3, 2, 3});
    settle();
    for (auto _ : state)
        form->DrawGrid1->repaint();
}
BENCHMARK(BM_GridRepaint)->Iterations(50)->Repetitions(21)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    return offscreenbench::Run(argc, argv);
}
