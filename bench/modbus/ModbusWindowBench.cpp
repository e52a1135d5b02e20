// A live run on relay modules beside the same run not live, on a real main
// window started with --outputs, against 13 pymodbus servers of 8 coils on
// loopback (one process each):
//
//   bench_modbus_window [duration_s=10]
//
// The project is the live-run benchmark's: 104 one-second channels, eight
// after each other on every module, with Cycle, so every module's bank
// changes every second. For each run it prints the tick lateness where the
// tick takes effect on the UI thread (the live run's p99 should stay within
// 1 ms of the other's) and the UI thread's longest stall (a 1 ms probe
// timer; expected under 16 ms). Nothing is asserted.
#include "outputs/ModbusServer.h"
#include "run/RunBenchSupport.h"
#include "timer/LatenessStats.h"

#include "platform/widgets/MessageBox.h"

#include <QTemporaryDir>

#include <memory>

namespace {

QByteArray everyModuleProject()
{
    QByteArray text = "[General]\r\nNumber channel=104\r\n";
    for (int n = 1; n <= 104; ++n) {
        text += "[Channel " + QByteArray::number(n) + "]\r\nDuration=1\r\n";
        text += "Start=" + QByteArray::number((n - 1) % 8 == 0 ? 0 : n - 1) + "\r\nDelay=0\r\nActive=1\r\n";
    }
    return text;
}

struct Outcome {
    timerbench::Summary lateness;
    double longestStallMs = 0;
};

bool play(const QString &project, const QString &modules, bool live, std::int64_t ticks, Outcome &outcome)
{
    TProgramForms forms;
    TMainForm *built = runbench::OpenBuilt(forms, project, {QStringLiteral("--outputs"), modules});
    if (!built)
        return false;
    TMainForm &form = *built;
    form.ItemCycle->trigger();
    if (live)
        form.ItemLive->trigger();
    runbench::TickClock clock(form, ticks);
    runbench::StallProbe probe;
    probe.Start();
    form.ItemRunClick();
    if (live && !form.Session.Live()) {
        std::fprintf(stderr, "the live run did not start\n");
        return false;
    }
    clock.startNs = runbench::TimerStartNs(form.Session);
    QApplication::exec();
    probe.Stop();
    form.ButStop->trigger();
    outcome.lateness = timerbench::summarize(clock.latenessNs());
    outcome.longestStallMs = probe.LongestMs();
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    const long durationS = runbench::DurationArgument(argc, argv, 10, 2);
    if (durationS < 0)
        return 2;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    MessageBox::setTestMode(true); // no box may wait for a person
    const FARPROC out32 = runbench::LoadSimulatedOut32();
    if (!out32)
        return 1;
    runbench::BindPort(out32);

    std::vector<std::unique_ptr<modbustest::TModbusServer>> servers;
    QByteArray file;
    for (int i = 0; i < 13; ++i) {
        servers.push_back(std::make_unique<modbustest::TModbusServer>());
        if (!servers.back()->Ready()) {
            std::fprintf(stderr, "a pymodbus server did not start\n");
            return 1;
        }
        file += "[Module " + QByteArray::number(i + 1)
            + "]\nKind=modbus-tcp\nHost=127.0.0.1\nPort=" + QByteArray::number(servers.back()->Port())
            + "\nChannels=" + QByteArray::number(i * 8 + 1) + "-" + QByteArray::number(i * 8 + 8) + "\n";
    }
    QTemporaryDir dir;
    const QString project = dir.filePath(QStringLiteral("every-module.lpt"));
    const QString modules = dir.filePath(QStringLiteral("modules.ini"));
    if (!runbench::WriteProject(project, everyModuleProject()) || !runbench::WriteProject(modules, file))
        return 1;

    std::printf("104 channels on 13 Modbus TCP modules x 8 coils (pymodbus, loopback), every bank changes every "
                "second; %ld ticks per run, real clock, real TMainForm offscreen\n",
        durationS);
    std::fflush(stdout);
    Outcome warmUp;
    Outcome plain;
    Outcome live;
    if (!play(project, modules, true, 2, warmUp) || !play(project, modules, false, durationS, plain)
        || !play(project, modules, true, durationS, live))
        return 1;
    timerbench::printHeader();
    timerbench::printRow("tick lateness, run not live", plain.lateness);
    timerbench::printRow("tick lateness, live run on modules", live.lateness);
    std::printf("tick lateness p99: live %.3f ms, not live %.3f ms, difference %.3f ms (expected within 1 ms)\n",
        live.lateness.p99Us / 1000.0, plain.lateness.p99Us / 1000.0,
        (live.lateness.p99Us - plain.lateness.p99Us) / 1000.0);
    std::printf("UI thread's longest stall (1 ms probe): live %.2f ms, not live %.2f ms (expected under 16 ms)\n",
        live.longestStallMs, plain.longestStallMs);
    return 0;
}
