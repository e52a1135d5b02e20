// The server side of bench/remote/remote_bench.py: the real remote server
// over a run whose clock ticks every PERIOD milliseconds. Prints "port N",
// then on "quit" (standard input) one line "start NS" and one "tick SECOND
// NS" per second played: when its clock expiry was handled, in
// CLOCK_MONOTONIC nanoseconds, for the client to match with what it received.
#include "FakeRun.h"

#include "cli/ProjectInput.h"
#include "remote/RemoteServer.h"
#include "remote/RemoteTokens.h"
#include "run/core/RunClock.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSocketNotifier>

#include <chrono>
#include <cstdio>
#include <vector>

#include <unistd.h>

namespace {

std::int64_t nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 3) {
        std::fprintf(stderr, "usage: bench_remote_server PROJECT PERIOD_MS\n");
        return 2;
    }
    const cli::TProjectInput input = cli::ReadProjectFile(arguments[1]);
    const cli::TTimetable timetable = cli::BuildTimetableOf(input.Channels);
    TFakeRun run(timetable.Rows, static_cast<int>(input.Channels.size()), QFileInfo(arguments[1]).fileName());
    remote::TRemoteServer server(run, remote::LoadOrCreateTokens(remote::TokenFolder()));
    if (const QString error = server.Listen({QHostAddress(QHostAddress::LocalHost), 0}); !error.isEmpty()) {
        std::printf("error %s\n", error.toUtf8().constData());
        return 12;
    }
    std::vector<std::pair<std::int64_t, std::int64_t>> ticks; // second, ns
    ticks.reserve(100000);
    QObject::connect(&run, &TRemoteRun::SecondPlayed,
        [&](const TRemoteChange &change) { ticks.emplace_back(change.Second, nowNs()); });
    std::int64_t start = 0;
    TRunClock clock([&] { run.Tick(); });
    std::printf("port %u\n", server.Port());
    std::fflush(stdout);

    QSocketNotifier commands(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&commands, &QSocketNotifier::activated, [&] {
        char buffer[64];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof(buffer));
        const std::string line = got > 0 ? std::string(buffer, static_cast<std::size_t>(got)) : "quit";
        if (line.rfind("go", 0) == 0) {
            ticks.clear();
            run.Perform(TRemoteCommand::Start, 0);
            start = nowNs();
            clock.Start(static_cast<unsigned>(arguments[2].toUInt()), 1);
            return;
        }
        clock.KillAndEndPeriod();
        std::printf("start %lld\n", static_cast<long long>(start));
        for (const auto &[second, ns] : ticks)
            std::printf("tick %lld %lld\n", static_cast<long long>(second), static_cast<long long>(ns));
        std::printf("end\n");
        std::fflush(stdout);
        if (line.rfind("quit", 0) == 0)
            QCoreApplication::quit();
        else
            run.Perform(TRemoteCommand::Stop, 0);
    });
    return QCoreApplication::exec();
}
