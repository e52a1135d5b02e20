// The program's own outputs of an outputs file (one kind driven from
// threads: USB relay boards, GPIO lines) driven tick by tick, for the
// benchmarks in the virtual machine (hid_bench.py, gpio_bench.py): each
// Follow turns every output over (odd channels on, then the even ones) and
// its CLOCK_MONOTONIC time is printed; the fakes log when each write
// reaches them.
//
//   bench_outputs_follow OUTPUTS.ini [follows=120] [period_ms=500]
//
// Prints "follow SECONDS" a tick and "end SECONDS" before the ending's All
// off, then "written N of M" (ticks whose writes all reached the devices
// within the period). Nothing is asserted.
#include "outputs/DeviceOutputs.h"
#include "outputs/open/OpenOutputs.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>

namespace {

double monotonicSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_outputs_follow OUTPUTS.ini [follows] [period_ms]\n");
        return 2;
    }
    const int follows = argc > 2 ? std::max(2, std::atoi(argv[2])) : 120;
    const auto period = std::chrono::milliseconds(argc > 3 ? std::max(50, std::atoi(argv[3])) : 500);
    const QString fileName = QString::fromLocal8Bit(argv[1]);
    const outputs::TOpenedOutputs opened = outputs::OpenOutputsFile(fileName);
    auto *devices = dynamic_cast<TDeviceOutputs *>(opened.Outputs.get());
    if (!devices) {
        std::fprintf(stderr, "bench_outputs_follow: %s\n",
            opened.Message.isEmpty() ? "the file names more than one kind" : qPrintable(opened.Message));
        return 1;
    }
    TDeviceOutputs &boards = *devices;
    if (const QString fault = boards.Reach(); !fault.isEmpty()) {
        std::fprintf(stderr, "bench_outputs_follow: %s\n", qPrintable(fault));
        return 1;
    }
    TOutputImage odd;
    for (int channel = 1; channel <= MaxChannelNumber; channel += 2)
        odd.set(static_cast<std::size_t>(channel - 1));
    TOutputImage image;
    boards.BeginFollowing(image);
    boards.WaitWritten(std::chrono::seconds(2));
    int written = 0;
    auto next = std::chrono::steady_clock::now() + period;
    for (int i = 0; i < follows; ++i) {
        std::this_thread::sleep_until(next);
        next += period;
        image = (i % 2 == 0) ? odd : ~odd;
        const double tick = monotonicSeconds();
        boards.Follow(image);
        std::printf("follow %.6f\n", tick);
        std::fflush(stdout);
        written += boards.WaitWritten(period * 9 / 10) ? 1 : 0;
    }
    std::printf("end %.6f\n", monotonicSeconds());
    boards.EndFollowing();
    boards.SwitchOffAndWait(std::chrono::seconds(2));
    std::printf("written %d of %d\n", written, follows);
    return 0;
}
