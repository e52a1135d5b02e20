// LoadProject and SaveProject of a full project (104 channels) through the
// main window, shown on the offscreen platform:
//   BM_LoadProject          reading the file into the channel table
//   BM_LoadProjectPainted   the same, with the repaint that follows it
//   BM_SaveProjectOver      saving over the file the project came from
//   BM_SaveProjectNew       saving into a file that does not exist yet
//   BM_ReadProjectFormat    the project format alone reading the file's bytes
//                           from memory, without the window
//   BM_WriteProjectFormat   the project format alone writing 104 channels over
//                           those bytes in memory
// Load, save, read and write each run twice: named:0 a project without names,
// named:1 the same with a Cyrillic name on every channel (in the file's
// Windows-1251) and a [Groups] section of eleven groups.
// Each figure is the median of single runs (Iterations(1), many repetitions).
// A save flushes its file to disk before it replaces the old one, so the save
// figures depend on the disk under the temporary directory.
#include "OffscreenBenchmark.h"

#include "app/Lpt.h"
#include "app/Program.h"

#include "platform/DynamicLibrary.h"
#include "platform/IniFile.h"
#include "platform/PrivateProfileCodec.h"
#include "platform/Sleep.h"
#include "platform/widgets/MessageBox.h"
#include "platform/widgets/TListView.h"
#include "project/core/ProjectFormat.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

namespace {

QTemporaryDir &workDir()
{
    static QTemporaryDir dir;
    return dir;
}

// A project as the program writes it, with every key of 104 channels, and
// with a name on each and groups when `named`.
QByteArray fullProjectBytes(bool named)
{
    QByteArray text = "[General]\r\nNumber channel=104\r\n";
    for (int n = 1; n <= MaxChannelNumber; ++n) {
        text += "[Channel " + QByteArray::number(n) + "]\r\nDuration=" + QByteArray::number(10 + n % 7)
            + "\r\nStart=" + QByteArray::number(n - 1) + "\r\nDelay=" + QByteArray::number(n % 3)
            + "\r\nActive=" + QByteArray(n % 5 ? "1" : "0") + "\r\n";
        if (named)
            text += lpt::profile::encodeAnsi(QStringLiteral("Name=Насос полива участка %1\r\n").arg(n));
    }
    if (named) {
        text += "[Groups]\r\n";
        for (int g = 0; g * 10 < MaxChannelNumber; ++g)
            text += lpt::profile::encodeAnsi(QStringLiteral("Участок %1=%2-%3,%4\r\n")
                                                 .arg(g + 1)
                                                 .arg(g * 10 + 1)
                                                 .arg(std::min(g * 10 + 10, MaxChannelNumber))
                                                 .arg(MaxChannelNumber - g));
    }
    return text;
}

QString fullProjectFile(bool named = false)
{
    const QString path = QDir(workDir().path()).filePath(QStringLiteral("full.lpt"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(fullProjectBytes(named));
    return path;
}

lpt::profile::FileContents fullProjectContents(bool named)
{
    return {lpt::profile::FileState::Loaded, fullProjectBytes(named)};
}

void settle()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

TProgramForms shownForms()
{
    TProgramForms forms = CreateForms({});
    forms.MainForm->show();
    settle();
    return forms;
}

void checkLoaded(benchmark::State &state, const TMainForm &form, bool named = false)
{
    if (form.ListView1->Count() != MaxChannelNumber || !MessageBox::takeShown().isEmpty()
        || form.Session.Names().HasNames() != named || form.Session.Names().Groups.empty() == named)
        state.SkipWithError("the project did not load");
}

void BM_LoadProject(benchmark::State &state)
{
    const TProgramForms forms = shownForms();
    const bool named = state.range(0) != 0;
    const QString file = fullProjectFile(named);
    for (auto _ : state) {
        forms.MainForm->LoadProject(file);
        state.PauseTiming();
        checkLoaded(state, *forms.MainForm, named);
        settle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadProject)
    ->ArgName("named")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Repetitions(31)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

void BM_LoadProjectPainted(benchmark::State &state)
{
    const TProgramForms forms = shownForms();
    const QString file = fullProjectFile();
    for (auto _ : state) {
        forms.MainForm->LoadProject(file);
        settle();
        state.PauseTiming();
        checkLoaded(state, *forms.MainForm);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadProjectPainted)
    ->Iterations(1)
    ->Repetitions(31)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

void BM_SaveProjectOver(benchmark::State &state)
{
    const TProgramForms forms = shownForms();
    const bool named = state.range(0) != 0;
    const QString file = fullProjectFile(named);
    forms.MainForm->LoadProject(file);
    checkLoaded(state, *forms.MainForm, named);
    for (auto _ : state)
        forms.MainForm->SaveProject(file);
}
BENCHMARK(BM_SaveProjectOver)
    ->ArgName("named")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Repetitions(31)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

void BM_SaveProjectNew(benchmark::State &state)
{
    const TProgramForms forms = shownForms();
    forms.MainForm->LoadProject(fullProjectFile());
    checkLoaded(state, *forms.MainForm);
    const QString target = QDir(workDir().path()).filePath(QStringLiteral("new.lpt"));
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(target);
        state.ResumeTiming();
        forms.MainForm->SaveProject(target);
    }
}
BENCHMARK(BM_SaveProjectNew)->Iterations(1)->Repetitions(31)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

void BM_ReadProjectFormat(benchmark::State &state)
{
    const lpt::profile::FileContents contents = fullProjectContents(state.range(0) != 0);
    for (auto _ : state) {
        const TIniFile ini(QStringLiteral("full.lpt"), contents);
        const TProjectRead read = project::ReadProject(ini, 1, 0);
        if (read.Channels.size() != std::size_t(MaxChannelNumber))
            state.SkipWithError("the project did not read");
        benchmark::DoNotOptimize(read);
    }
}
BENCHMARK(BM_ReadProjectFormat)
    ->ArgName("named")
    ->Arg(0)
    ->Arg(1)
    ->Repetitions(11)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

void BM_WriteProjectFormat(benchmark::State &state)
{
    const lpt::profile::FileContents contents = fullProjectContents(state.range(0) != 0);
    const TProjectRead read = project::ReadProject(TIniFile(QString(), contents), 1, 0);
    for (auto _ : state) {
        TIniFile ini(QStringLiteral("full.lpt"), contents);
        project::WriteProject(ini, read.Channels, read.Groups);
        benchmark::DoNotOptimize(ini.Document().toBytes());
    }
}
BENCHMARK(BM_WriteProjectFormat)
    ->ArgName("named")
    ->Arg(0)
    ->Arg(1)
    ->Repetitions(11)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    return offscreenbench::Run(argc, argv);
}
