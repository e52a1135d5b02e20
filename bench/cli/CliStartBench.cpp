// Process start to exit of the command-line runner against the window:
//
//   bench_cli_start [runs=50]
//
// Writes a 104-channel project (a chain, so the builder walks the whole
// table), then starts each of these `runs` times, one after the other, and
// times each from QProcess::start to its end:
//   cli     lpt-channels --build FILE, with DISPLAY and QT_QPA_PLATFORM unset
//   window  this program again (--window-once FILE): a QApplication on the
//           offscreen platform, the main window and its dialogs as the program
//           creates them, the project opened from its command line once the
//           window shows, Build, and the end. The port's pauses are skipped and
//           its writes go nowhere (the runner's --build never writes the port),
//           so the window's figure is a floor.
// Prints min, median, p90 and max in milliseconds for both.
#include "Figures.h"
#include "app/Lpt.h"
#include "app/Program.h"
#include "platform/widgets/TListView.h"
#include "support/HeadlessSeams.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int Channels = 104;

QByteArray chainProject()
{
    QByteArray bytes = "[General]\r\nNumber channel=" + QByteArray::number(Channels) + "\r\n";
    for (int n = 1; n <= Channels; ++n)
        bytes += "[Channel " + QByteArray::number(n) + "]\r\nDuration=" + QByteArray::number(10 + n % 7)
            + "\r\nStart=" + QByteArray::number(n - 1) + "\r\nDelay=" + QByteArray::number(n % 3) + "\r\nActive=1\r\n";
    return bytes;
}

// The window's side, in the child: start as the program does, open, build, end.
int windowOnce(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    headless::UseHeadlessSeams();
    InstallRussianTranslation(app);
    InstallProgramFont(app);
    const QStringList parameters {app.arguments().at(2)};
    TProgramForms forms = CreateForms(parameters);
    forms.MainForm->show();
    // The project named on the command line is opened by a posted message.
    while (forms.MainForm->ListView1->Count() < Channels)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    forms.MainForm->ButBuildClick();
    QCoreApplication::processEvents();
    return forms.MainForm->ListView2->Count() == Channels ? 0 : 1;
}

benchfigures::Figures timeRuns(
    int runs, const QString &program, const QStringList &arguments, const QProcessEnvironment &env)
{
    benchfigures::Figures figures;
    for (int i = 0; i < runs; ++i) {
        QProcess process;
        process.setProcessEnvironment(env);
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        QElapsedTimer clock;
        clock.start();
        process.start(program, arguments);
        const bool ended = process.waitForFinished(60000);
        const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        if (!ended || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
            ++figures.failures;
        figures.values.push_back(ms);
    }
    return figures;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--window-once") == 0)
        return windowOnce(argc, argv);

    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString project = dir.filePath(u"chain104.lpt"_s);
    QFile file(project);
    if (!file.open(QIODevice::WriteOnly) || file.write(chainProject()) < 0)
        return 1;
    file.close();

    QProcessEnvironment cli = QProcessEnvironment::systemEnvironment();
    for (const QString &name : {u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s, u"QT_QPA_PLATFORM"_s})
        cli.remove(name);
    const QProcessEnvironment window = QProcessEnvironment::systemEnvironment();

    std::printf("process start to exit, %d channels in a chain\n", Channels);
    // One run of each first, so that neither pays for a cold page cache.
    timeRuns(1, QString::fromUtf8(LPT_PROGRAM_FILE), {u"--build"_s, project}, cli);
    timeRuns(1, QCoreApplication::applicationFilePath(), {u"--window-once"_s, project}, window);
    benchfigures::print("cli", timeRuns(runs, QString::fromUtf8(LPT_PROGRAM_FILE), {u"--build"_s, project}, cli));
    benchfigures::print(
        "window", timeRuns(runs, QCoreApplication::applicationFilePath(), {u"--window-once"_s, project}, window));
    return 0;
}
