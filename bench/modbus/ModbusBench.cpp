// Relay modules on the network: how long from Follow (a second of a live
// run handing over its lamps) until the last module has acknowledged its
// Write Multiple Coils, on loopback against pymodbus servers, one process
// per module:
//
//   bench_modbus [follows=300]
//
// Two layouts of the 104 channels: 13 modules of 8 coils and 4 of 30 (the
// last one 14). Each Follow turns every coil over, so every bank changes;
// Follows come 20 ms apart rather than a second, to gather enough of them.
// Prints median, p99 and max per layout. Then the bounds with 12 of 13
// modules hanging (servers that accept and never answer): how long Reach
// and an ending's switch-off take, each bounded at 2 s. Nothing is asserted.
#include "outputs/ModbusServer.h"
#include "outputs/modbus/ModbusOutputs.h"
#include "timer/LatenessStats.h"

#include <QCoreApplication>
#include <QThread>

#include <chrono>
#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

std::vector<std::int64_t> followToLastAck(int modules, int coilsEach, int follows)
{
    std::vector<std::unique_ptr<modbustest::TModbusServer>> servers;
    QByteArray file;
    int first = 1;
    for (int i = 0; i < modules; ++i) {
        servers.push_back(std::make_unique<modbustest::TModbusServer>());
        if (!servers.back()->Ready()) {
            std::fprintf(stderr, "bench_modbus: a pymodbus server did not start\n");
            return {};
        }
        const int last = std::min(first + coilsEach - 1, MaxChannelNumber);
        file += "[Module " + QByteArray::number(i + 1)
            + "]\nKind=modbus-tcp\nHost=127.0.0.1\nPort=" + QByteArray::number(servers.back()->Port())
            + "\nChannels=" + QByteArray::number(first) + "-" + QByteArray::number(last) + "\n";
        first = last + 1;
    }
    const outputs::TOutputsFile read = outputs::ReadOutputsBytes(u"bench.ini"_s, file);
    TModbusOutputs outputs(read.Modules);
    if (const QString fault = outputs.Reach(); !fault.isEmpty()) {
        std::fprintf(stderr, "bench_modbus: %s\n", qPrintable(fault));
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
        QThread::msleep(20);
    }
    outputs.EndFollowing();
    outputs.SwitchOffAndWait(std::chrono::seconds(2));
    return samples;
}

// Reach and the ending's switch-off with all modules but the first hanging.
std::pair<double, double> boundsWithHangingModules(int modules)
{
    std::vector<std::unique_ptr<modbustest::TModbusServer>> servers;
    QByteArray file;
    for (int i = 0; i < modules; ++i) {
        modbustest::TServerOptions options;
        options.Silent = i > 0;
        servers.push_back(std::make_unique<modbustest::TModbusServer>(options));
        if (!servers.back()->Ready())
            return {-1, -1};
        file += "[Module " + QByteArray::number(i + 1)
            + "]\nKind=modbus-tcp\nHost=127.0.0.1\nPort=" + QByteArray::number(servers.back()->Port())
            + "\nChannels=" + QByteArray::number(i * 8 + 1) + "-" + QByteArray::number(i * 8 + 8) + "\n";
    }
    TModbusOutputs outputs(outputs::ReadOutputsBytes(u"bench.ini"_s, file).Modules);
    using TClock = std::chrono::steady_clock;
    const auto reachStart = TClock::now();
    outputs.Reach();
    const auto reached = TClock::now();
    TOutputImage image;
    image.flip();
    outputs.BeginFollowing(image);
    QThread::msleep(200);
    outputs.EndFollowing();
    const auto offStart = TClock::now();
    outputs.SwitchOffAndWait(std::chrono::seconds(2));
    const auto off = TClock::now();
    const auto ms = [](TClock::duration span) { return std::chrono::duration<double, std::milli>(span).count(); };
    return {ms(reached - reachStart), ms(off - offStart)};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int follows = argc > 1 ? std::max(10, std::atoi(argv[1])) : 300;
    std::printf("Follow to the last module's write acknowledged, loopback, pymodbus servers\n");
    std::printf("%-28s %8s %12s %12s %12s\n", "layout", "follows", "median ms", "p99 ms", "max ms");
    for (const auto &[modules, coils] : {std::pair {13, 8}, std::pair {4, 30}}) {
        const auto samples = followToLastAck(modules, coils, follows);
        const std::string name = std::to_string(modules) + " modules x " + std::to_string(coils) + " coils";
        const timerbench::Summary s = timerbench::summarize(samples);
        std::printf("%-28s %8zu %12.2f %12.2f %12.2f\n", name.c_str(), s.count, s.medianUs / 1000.0, s.p99Us / 1000.0,
            s.maxUs / 1000.0);
    }
    const auto [reach, off] = boundsWithHangingModules(13);
    std::printf(
        "\n13 modules, 12 hanging: Reach %.2f ms, ending's switch-off %.2f ms (each bounded at 2000)\n", reach, off);
    return 0;
}
