// The command-line runner's footprint beside a Qt Core peer (bench_core_peer,
// a one-second timer and nothing else):
//
//   bench_runner_footprint [runs=10] [seconds=3]
//
// rss      `lpt-channels --run FILE --cycle` (two channels, not live) and the
//          peer, each started `runs` times with no display; VmRSS after
//          `seconds`, then ended. Also the shared objects each has mapped.
// version  `lpt-channels --version` and `bench_core_peer --version`, 5 ×
//          `runs` times each, from QProcess::start to the end.
// Prints the figures of both and the runner's median over the peer's.
#include "Figures.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

QProcessEnvironment withoutDisplay()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString &name : {u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s, u"QT_QPA_PLATFORM"_s, u"NOTIFY_SOCKET"_s})
        environment.remove(name);
    return environment;
}

// VmRSS of a running process in MB, and the shared objects it has mapped.
std::pair<double, int> footprintOf(qint64 pid)
{
    QFile status(u"/proc/%1/status"_s.arg(pid));
    double rss = -1;
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("VmRSS:"))
                rss = line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    QFile maps(u"/proc/%1/maps"_s.arg(pid));
    QSet<QByteArray> objects;
    if (maps.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : maps.readAll().split('\n'))
            if (const qsizetype slash = line.indexOf('/'); slash >= 0 && line.contains(".so"))
                objects.insert(line.mid(slash));
    }
    return {rss, static_cast<int>(objects.size())};
}

struct Footprint {
    benchfigures::Figures rss;
    int objects = 0;
};

Footprint sampleRss(int runs, int seconds, const QString &program, const QStringList &arguments)
{
    Footprint footprint;
    for (int i = 0; i < runs; ++i) {
        QProcess process;
        process.setProcessEnvironment(withoutDisplay());
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        process.start(program, arguments);
        if (!process.waitForStarted(10000)) {
            ++footprint.rss.failures;
            continue;
        }
        QThread::sleep(seconds);
        const auto [rss, objects] = footprintOf(process.processId());
        if (process.state() != QProcess::Running || rss < 0)
            ++footprint.rss.failures;
        else
            footprint.rss.values.push_back(rss);
        footprint.objects = objects;
        process.terminate();
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    return footprint;
}

benchfigures::Figures timeVersion(int runs, const QString &program)
{
    benchfigures::Figures figures;
    for (int i = 0; i < runs; ++i) {
        QProcess process;
        process.setProcessEnvironment(withoutDisplay());
        process.setStandardOutputFile(QProcess::nullDevice());
        QElapsedTimer clock;
        clock.start();
        process.start(program, {u"--version"_s});
        const bool ended = process.waitForFinished(10000);
        const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        if (!ended || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
            ++figures.failures;
        else
            figures.values.push_back(ms);
    }
    return figures;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const int seconds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const QString program = QString::fromUtf8(LPT_PROGRAM_FILE);
    const QString peer = QString::fromUtf8(LPT_PEER_FILE);

    QTemporaryDir dir;
    const QString project = dir.filePath(u"cycle.lpt"_s);
    QFile file(project);
    if (!file.open(QIODevice::WriteOnly)
        || file.write("[General]\r\nNumber channel=2\r\n[Channel 1]\r\nDuration=2\r\nStart=0\r\nActive=1\r\n"
                      "[Channel 2]\r\nDuration=3\r\nStart=1\r\nActive=1\r\n")
            < 0)
        return 1;
    file.close();

    std::printf("resident memory after %d s (VmRSS)\n", seconds);
    const Footprint runner = sampleRss(runs, seconds, program, {u"--run"_s, project, u"--cycle"_s});
    const Footprint core = sampleRss(runs, seconds, peer, {});
    benchfigures::print("runner", runner.rss, "MB");
    benchfigures::print("peer", core.rss, "MB");
    std::printf("shared objects mapped: runner %d, peer %d\n", runner.objects, core.objects);
    std::printf("runner / peer (median): %.2f\n\n",
        benchfigures::median(runner.rss.values) / benchfigures::median(core.rss.values));

    std::printf("--version, process start to end\n");
    // One of each first, so that neither pays for a cold page cache.
    timeVersion(1, program);
    timeVersion(1, peer);
    const benchfigures::Figures runnerVersion = timeVersion(5 * runs, program);
    const benchfigures::Figures peerVersion = timeVersion(5 * runs, peer);
    benchfigures::print("runner", runnerVersion);
    benchfigures::print("peer", peerVersion);
    std::printf("runner / peer (median): %.2f\n",
        benchfigures::median(runnerVersion.values) / benchfigures::median(peerVersion.values));
    return 0;
}
