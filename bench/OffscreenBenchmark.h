#pragma once
// The main() of the benchmarks that build the program's windows: a
// QApplication on the offscreen platform, quiet about what that platform
// cannot do (size hints, raising a window), the headless seams, then Google
// Benchmark with the command line.
#include "support/HeadlessSeams.h"

#include <benchmark/benchmark.h>

#include <QApplication>

namespace offscreenbench {

inline QtMessageHandler &previousHandler()
{
    static QtMessageHandler handler = nullptr;
    return handler;
}

inline void quietHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.contains(QLatin1StringView("propagateSizeHints"))
        || message.contains(QLatin1StringView("support raise")))
        return;
    if (previousHandler())
        previousHandler()(type, context, message);
}

// prepare runs once the application and the seams are there, before the first benchmark.
template<typename Prepare> int Run(int argc, char **argv, Prepare prepare)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    previousHandler() = qInstallMessageHandler(quietHandler);
    headless::UseHeadlessSeams();
    prepare();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

inline int Run(int argc, char **argv)
{
    return Run(argc, argv, [] {});
}

} // namespace offscreenbench
