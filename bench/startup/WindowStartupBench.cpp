// The window's start-up against a bare Qt window's:
//
//   bench_window_startup [runs=20] [platform=offscreen]
//
// Starts `lpt-channels` (no arguments: the window, on the simulated board
// with its real pauses) and bench_bare_window `runs` times each on the same
// Qt platform (offscreen, or xcb under Xvfb with DISPLAY set), and times
// each from QProcess::start to its first frame: the first "Flushing top
// level" that Qt's widget painting logs (qt.widgets.painting) on standard
// error. The window switches every latch off before it shows; that All off
// is read from the port library's trace (its first write to its last) and
// taken off the window's figure. Prints the figures of both and the window's
// median beyond its All off over the bare window's median.
#include "Figures.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

// The span of a trace in ms: its first write to its last.
double traceSpan(const QString &trace)
{
    QFile file(trace);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> lines = file.readAll().trimmed().split('\n');
    if (lines.size() < 2)
        return -1;
    const auto micros = [](const QByteArray &line) { return line.split(' ').value(0).toDouble(); };
    return (micros(lines.last()) - micros(lines.first())) / 1000.0;
}

// ms from start to the first frame, or -1.
double firstFrame(const QString &program, const QProcessEnvironment &environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setReadChannel(QProcess::StandardError);
    QElapsedTimer clock;
    clock.start();
    process.start(program, {});
    double ms = -1;
    QByteArray seen;
    while (ms < 0 && clock.elapsed() < 10000 && process.waitForReadyRead(10000)) {
        seen += process.readAllStandardError();
        if (seen.contains("Flushing top level"))
            ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    }
    process.kill();
    process.waitForFinished(5000);
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    const QString platform = argc > 2 ? QString::fromLocal8Bit(argv[2]) : u"offscreen"_s;
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(u"runtime"_s);
    QFile::setPermissions(dir.filePath(u"runtime"_s), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString trace = dir.filePath(u"port.trace"_s);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"QT_QPA_PLATFORM"_s, platform);
    environment.insert(u"QT_LOGGING_RULES"_s, u"qt.widgets.painting=true"_s);
    environment.insert(u"HOME"_s, dir.path());
    environment.insert(u"XDG_RUNTIME_DIR"_s, dir.filePath(u"runtime"_s));
    environment.insert(u"INPOUT32_PORT"_s, u"sim"_s);
    environment.insert(u"INPOUT32_TRACE"_s, trace);
    const QString program = QString::fromUtf8(LPT_PROGRAM_FILE);
    const QString bare = QString::fromUtf8(LPT_BARE_WINDOW_FILE);

    // One of each first, so that neither pays for a cold page cache.
    firstFrame(program, environment);
    firstFrame(bare, environment);
    benchfigures::Figures window, allOff, beyond, bareWindow;
    for (int i = 0; i < runs; ++i) {
        QFile::remove(trace);
        const double frame = firstFrame(program, environment);
        const double span = traceSpan(trace);
        if (frame < 0 || span < 0) {
            ++window.failures;
            continue;
        }
        window.values.push_back(frame);
        allOff.values.push_back(span);
        beyond.values.push_back(frame - span);
    }
    for (int i = 0; i < runs; ++i) {
        const double frame = firstFrame(bare, environment);
        if (frame < 0)
            ++bareWindow.failures;
        else
            bareWindow.values.push_back(frame);
    }
    std::printf("process start to the first frame, platform %s\n", qPrintable(platform));
    benchfigures::print("window", window);
    benchfigures::print("all off", allOff);
    benchfigures::print("beyond", beyond);
    benchfigures::print("bare", bareWindow);
    std::printf("window beyond its All off / bare window (median): %.2f\n",
        benchfigures::median(beyond.values) / benchfigures::median(bareWindow.values));
    return 0;
}
