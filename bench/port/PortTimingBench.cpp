// How long the port commands hold the UI thread.
//
//   bench_port_timing [repeats=40] [library path]
//
// On and Off of one channel are one latch write, two pauses of 10 ms, so at
// least 20 ms; All off is 13 latch writes, at least 260 ms. This program runs
// them through the real port library (libinpout32.so, forced into its
// simulated board) and the real Sleep, and prints mean, median and maximum
// wall time of each with the overshoot against those floors. Beside them: one
// Sleep(10) alone and one Out32 call alone, to tell where an overshoot comes
// from. The library is $LPT_BUILD_DIR/lib/libinpout32.so when LPT_BUILD_DIR
// is set, else the one this build made.

#include "outputs/latch/LatchPort.h"
#include "platform/DynamicLibrary.h"
#include "platform/Sleep.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Figures {
    double meanUs = 0;
    double medianUs = 0;
    double maxUs = 0;
};

Figures measure(int repeats, const std::function<void()> &fn)
{
    std::vector<double> us;
    us.reserve(static_cast<std::size_t>(repeats));
    for (int i = 0; i < repeats; ++i) {
        const auto start = Clock::now();
        fn();
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    std::sort(us.begin(), us.end());
    Figures f;
    f.meanUs = std::accumulate(us.begin(), us.end(), 0.0) / static_cast<double>(us.size());
    f.medianUs = us.size() % 2 ? us[us.size() / 2] : (us[us.size() / 2 - 1] + us[us.size() / 2]) / 2;
    f.maxUs = us.back();
    return f;
}

void printRow(const char *name, int repeats, double goalMs, const Figures &f)
{
    const double goalUs = goalMs * 1000.0;
    const auto over = [&](double us) { return goalUs > 0 ? (us - goalUs) / goalUs * 100.0 : 0.0; };
    std::printf("%-26s %7d %9.1f %11.3f %11.3f %11.3f %8.2f %8.2f %8.2f\n", name, repeats, goalMs, f.meanUs / 1000.0,
        f.medianUs / 1000.0, f.maxUs / 1000.0, over(f.meanUs), over(f.medianUs), over(f.maxUs));
}

QString libraryPath(int argc, char **argv)
{
    if (argc > 2)
        return QString::fromLocal8Bit(argv[2]);
    const QByteArray buildDir = qgetenv("LPT_BUILD_DIR");
    if (!buildDir.isEmpty())
        return QString::fromLocal8Bit(buildDir) + QStringLiteral("/lib/libinpout32.so");
    return QStringLiteral(LPT_INPOUT32_FILE);
}

} // namespace

int main(int argc, char **argv)
{
    const int repeats = argc > 1 ? std::atoi(argv[1]) : 40;
    if (repeats < 1) {
        std::fprintf(stderr, "usage: %s [repeats=40] [library path]\n", argv[0]);
        return 2;
    }
    // The simulated board, and no state file: only the protocol's own cost.
    setenv("INPOUT32_PORT", "sim", 1);
    unsetenv("INPOUT32_SIM_STATE");

    const QString path = libraryPath(argc, argv);
    HMODULE library = LoadLibrary(path);
    if (!library) {
        std::fprintf(stderr, "cannot load %s\n", path.toLocal8Bit().constData());
        return 1;
    }
    const auto write = reinterpret_cast<TOut32>(GetProcAddress(library, "Out32"));
    TLatchPort port {write};
    if (!write) {
        std::fprintf(stderr, "no Out32 in %s\n", path.toLocal8Bit().constData());
        return 1;
    }
    std::printf("library %s, %d repeats\n", path.toLocal8Bit().constData(), repeats);

    port.AllChannelsOff(); // warm-up: the first Sleep sets this thread's timer slack
    const Figures sleep10 = measure(repeats * 4, [] { Sleep(10); });
    const Figures out32 = measure(repeats * 50, [&] { write(890, 0); });
    const Figures on = measure(repeats, [&] { port.WriteChannel(9, true); });
    const Figures off = measure(repeats, [&] { port.WriteChannel(9, false); });
    const Figures allOff = measure(std::max(1, repeats / 4), [&] { port.AllChannelsOff(); });

    std::printf("%-26s %7s %9s %11s %11s %11s %8s %8s %8s\n", "operation", "repeats", "floor ms", "mean ms",
        "median ms", "max ms", "mean %", "median %", "max %");
    printRow("Sleep(10)", repeats * 4, 10, sleep10);
    printRow("On (channel 10)", repeats, 20, on);
    printRow("Off (channel 10)", repeats, 20, off);
    printRow("All off (13 latches)", std::max(1, repeats / 4), 260, allOff);
    std::printf("Out32, one call (%d): mean %.3f us, median %.3f us, max %.3f us\n", repeats * 50, out32.meanUs,
        out32.medianUs, out32.maxUs);
    FreeLibrary(library);
    return 0;
}
