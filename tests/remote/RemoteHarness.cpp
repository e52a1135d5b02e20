// The real server over a run the test drives: started by the Python tests
// with a project, it prints "port N" once listening (or "error TEXT" and
// exits 12), then takes lines on standard input: "tick N" plays N seconds at
// once and answers "ticked", "quit" ends it.
#include "FakeRun.h"

#include "cli/ProjectInput.h"
#include "remote/RemoteServer.h"
#include "remote/RemoteTokens.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSocketNotifier>

#include <cstdio>
#include <iostream>
#include <string>

#include <unistd.h>

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 3) {
        std::fprintf(stderr, "usage: remote_harness PROJECT [ADDRESS:]PORT\n");
        return 2;
    }
    const cli::TProjectInput input = cli::ReadProjectFile(arguments[1]);
    const cli::TTimetable timetable = cli::BuildTimetableOf(input.Channels);
    TFakeRun run(timetable.Rows, static_cast<int>(input.Channels.size()), QFileInfo(arguments[1]).fileName());
    const auto address = remote::ParseServeAddress(arguments[2]);
    if (!address) {
        std::fprintf(stderr, "bad address\n");
        return 2;
    }
    remote::TRemoteServer server(run, remote::LoadOrCreateTokens(remote::TokenFolder()));
    if (const QString error = server.Listen(*address); !error.isEmpty()) {
        std::printf("error %s\n", error.toUtf8().constData());
        return 12;
    }
    std::printf("port %u\n", server.Port());
    std::fflush(stdout);

    QSocketNotifier commands(STDIN_FILENO, QSocketNotifier::Read);
    std::string pending;
    QObject::connect(&commands, &QSocketNotifier::activated, [&] {
        char buffer[256];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof(buffer));
        if (got <= 0) {
            QCoreApplication::quit();
            return;
        }
        pending.append(buffer, static_cast<std::size_t>(got));
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (line.rfind("tick ", 0) == 0) {
                for (int i = std::stoi(line.substr(5)); i > 0; --i)
                    run.Tick();
                std::printf("ticked %d\n", server.EventClients());
                std::fflush(stdout);
            } else if (line == "quit") {
                QCoreApplication::quit();
            }
        }
    });
    return QCoreApplication::exec();
}
