// The server side of bench/remote/remote_bench.py: the real remote server
// over the real run session, its clock shortened to PERIOD milliseconds. Prints "port N",
// then on "stop" or "quit" (standard input) one line "start NS" and one
// "tick SECOND NS SENT" per second played: when its clock expiry was handled
// and when the server had handed it to every client, in CLOCK_MONOTONIC
// nanoseconds, for the client to match with what it received.
#include "BenchProject.h"
#include "cli/ProjectInput.h"
#include "cli/RunPlayer.h"
#include "remote/RemoteServer.h"
#include "remote/RemoteTokens.h"
#include "remote/SessionRemote.h"
#include "run/core/PortSession.h"
#include "run/core/RunSession.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSocketNotifier>

#include <chrono>
#include <cstdio>
#include <vector>

#include <unistd.h>

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 3) {
        std::fprintf(stderr, "usage: bench_remote_server PROJECT PERIOD_MS\n");
        return 2;
    }
    const benchrun::TProject project = benchrun::ReadProject(arguments[1]);
    TPortSession port;
    if (!benchrun::OpenPort(port))
        return 9;
    TRunSession::RunPeriodMilliseconds = arguments[2].toUInt();
    TRunSession session(port.Outputs());
    TRemoteFrontEnd frontEnd;
    frontEnd.Project = [name = QFileInfo(arguments[1]).fileName()] { return name; };
    // Before the server's own slot: the time the second was handed over.
    struct Tick {
        std::int64_t Second, Handed, Sent;
    };
    std::vector<Tick> ticks;
    ticks.reserve(100000);
    QObject::connect(
        &session, &TRunSession::SecondPlayed, [&](const TRunStep &, std::int64_t second, const TChannelStates &) {
            ticks.push_back({second, benchrun::NowNs(), 0});
        });
    TSessionRemote run(session, frontEnd);
    remote::TRemoteServer server(run, remote::LoadOrCreateTokens(remote::TokenFolder()));
    // After the server's slot: the second is in every client's socket.
    QObject::connect(&session, &TRunSession::SecondPlayed, [&] {
        if (!ticks.empty())
            ticks.back().Sent = benchrun::NowNs();
    });
    if (const QString error = server.Listen({QHostAddress(QHostAddress::LocalHost), 0, {}}); !error.isEmpty()) {
        std::printf("error %s\n", error.toUtf8().constData());
        return 12;
    }
    std::int64_t start = 0;
    std::printf("port %u\n", server.Port());
    std::fflush(stdout);

    QSocketNotifier commands(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&commands, &QSocketNotifier::activated, [&] {
        char buffer[64];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof(buffer));
        const std::string line = got > 0 ? std::string(buffer, static_cast<std::size_t>(got)) : "quit";
        if (line.rfind("go", 0) == 0) {
            ticks.clear();
            start = benchrun::NowNs();
            session.Start(project.Rows, cli::LampsOfChannels(project.Input.Channels), project.ChannelCount);
            return;
        }
        session.Stop();
        std::printf("start %lld\n", static_cast<long long>(start));
        for (const Tick &tick : ticks)
            std::printf("tick %lld %lld %lld\n", static_cast<long long>(tick.Second),
                static_cast<long long>(tick.Handed), static_cast<long long>(tick.Sent));
        std::printf("end\n");
        std::fflush(stdout);
        if (line.rfind("quit", 0) == 0)
            QCoreApplication::quit();
    });
    return QCoreApplication::exec();
}
