// Relay boards on an RS-485 bus: how long from Follow (a second of a live
// run handing over its lamps) until the last unit of the bus has
// acknowledged its Write Multiple Coils, for 4 units of 16 coils on one bus
// (pymodbus's serial server, tests/outputs/rtu_server.py, on a socat
// pseudo-terminal pair):
//
//   bench_rtu [follows=100]
//
// At 115200 and 9600 baud, beside the time the four requests and their
// answers take on a real wire at that rate (the physical floor: a
// pseudo-terminal passes bytes at once, whatever the rate, so what it
// measures is the program's and the server's own time, and a real bus adds
// the wire's). Each Follow turns every coil over; Follows come 50 ms apart.
// Prints median, p99 and max. Nothing is asserted.
#include "outputs/RtuLine.h"
#include "outputs/modbus/ModbusOutputs.h"
#include "outputs/modbus/RtuBus.h"
#include "timer/LatenessStats.h"

#include <QCoreApplication>
#include <QThread>

#include <chrono>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

constexpr int Units = 4;
constexpr int CoilsEach = 16;

std::vector<outputs::TOutputModule> busOf(const QString &device, int baud)
{
    QByteArray file;
    for (int unit = 1; unit <= Units; ++unit)
        file += "[Bus " + QByteArray::number(unit) + "]\nKind=modbus-rtu\nDevice=" + device.toUtf8()
            + "\nBaud=" + QByteArray::number(baud) + "\nUnit=" + QByteArray::number(unit) + "\nChannels="
            + QByteArray::number((unit - 1) * CoilsEach + 1) + "-" + QByteArray::number(unit * CoilsEach) + "\n";
    return outputs::ReadOutputsBytes(u"bench.ini"_s, file).Modules;
}

std::vector<std::int64_t> followToLastAck(const std::vector<outputs::TOutputModule> &sections, int follows)
{
    TModbusOutputs outputs(sections);
    if (const QString fault = outputs.Reach(); !fault.isEmpty()) {
        std::fprintf(stderr, "bench_rtu: %s\n", qPrintable(fault));
        return {};
    }
    TOutputImage image;
    outputs.BeginFollowing(image);
    outputs.WaitWritten(std::chrono::seconds(2));
    std::vector<std::int64_t> samples;
    for (int i = 0; i < follows; ++i) {
        image.flip();
        const auto start = std::chrono::steady_clock::now();
        outputs.Follow(image);
        const bool written = outputs.WaitWritten(std::chrono::seconds(2));
        const auto end = std::chrono::steady_clock::now();
        if (written)
            samples.push_back(std::chrono::duration_cast<std::chrono::nanoseconds>(end - start).count());
        QThread::msleep(50);
    }
    outputs.EndFollowing();
    outputs.SwitchOffAndWait(std::chrono::seconds(2));
    return samples;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int follows = argc > 1 ? std::max(10, std::atoi(argv[1])) : 100;
    std::printf("Follow to the last unit's write acknowledged, %d units x %d coils on one bus,\n", Units, CoilsEach);
    std::printf("pymodbus serial server on a socat pseudo-terminal pair\n");
    std::printf("%-8s %8s %12s %12s %12s %14s\n", "baud", "follows", "median ms", "p99 ms", "max ms", "wire ms");
    for (const int baud : {115200, 9600}) {
        QStringList units;
        for (int unit = 1; unit <= Units; ++unit)
            units.append(QString::number(unit));
        modbustest::TRtuLine line({units, baud});
        if (!line.Ready()) {
            std::fprintf(stderr, "bench_rtu: the bus did not start (socat, python3-pymodbus)\n");
            return 1;
        }
        const auto sections = busOf(line.Device(), baud);
        const auto samples = followToLastAck(sections, follows);
        // Every unit's write and its answer, one after another on the wire.
        const double wire = std::chrono::duration<double, std::milli>(RtuLongestExchange(sections)).count() * Units;
        const timerbench::Summary s = timerbench::summarize(samples);
        std::printf("%-8d %8zu %12.2f %12.2f %12.2f %14.2f\n", baud, s.count, s.medianUs / 1000.0, s.p99Us / 1000.0,
            s.maxUs / 1000.0, wire);
    }
    return 0;
}
