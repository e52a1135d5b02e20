// The real server over the real run session, on the driven clock: started
// by the Python tests with a project, it prints "port N" once listening (or
// "error TEXT" and exits 12), then takes lines on standard input: "tick N"
// moves the run's clock on by N seconds and answers "ticked" with the number
// of event clients once every second is played, "quit" ends it. Its front
// end is the session's own commands, as the window's buttons are, on the
// simulated board. Given "jsonl" after the address, it prints the run's lines
// as the runner's `--format jsonl` prints them, each after "jsonl ".
#include "cli/ProjectInput.h"
#include "cli/RunPlayer.h"
#include "platform/MmTimer.h"
#include "remote/RemoteServer.h"
#include "remote/RemoteTokens.h"
#include "remote/SessionRemote.h"
#include "run/core/PortSession.h"
#include "run/core/RunSession.h"
#include "support/StdinLines.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>
#include <optional>
#include <string>

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 3 && !(arguments.size() == 4 && arguments[3] == u"jsonl")) {
        std::fprintf(stderr, "usage: remote_harness PROJECT [ADDRESS:]PORT [jsonl]\n");
        return 2;
    }
    const cli::TProjectInput input = cli::ReadProjectFile(arguments[1]);
    const std::vector<TResultRow> rows = cli::BuildTimetableOf(input.Channels).Rows;
    const int channelCount = static_cast<int>(input.Channels.size());
    const TChannelStates lamps = cli::LampsOfChannels(input.Channels);
    const auto address = remote::ParseServeAddress(arguments[2]);
    if (!address) {
        std::fprintf(stderr, "bad address\n");
        return 2;
    }

    mmtimer::useManualClock();
    TPortSession port;
    if (port.Open([](const QString &message) { std::fprintf(stderr, "%s\n", message.toUtf8().constData()); })
        != TPortBindOutcome::Bound)
        return 9;
    TRunSession session(port.Outputs());
    // The project as the window hands it over after a Build.
    session.SetChannelCount(channelCount);
    for (int channel = 1; channel <= channelCount; ++channel)
        session.SetLamp(channel, static_cast<TChannelState>(lamps[static_cast<std::size_t>(channel)]));
    session.SetTimetable(rows, true);
    session.SetNames(project::NamesOf(input.Channels, input.Groups));

    TRemoteFrontEnd frontEnd;
    frontEnd.Project = [name = QFileInfo(arguments[1]).fileName()] { return name; };
    std::optional<cli::TRunPlayer> lines;
    if (arguments.size() == 4)
        lines.emplace(
            session, cli::TRunLineOptions {cli::TRunLineFormat::Jsonl, false},
            [](const QString &line) {
                std::printf("jsonl %s\n", line.toUtf8().constData());
                std::fflush(stdout);
            },
            nullptr);
    TSessionRemote run(session, frontEnd);
    remote::TRemoteServer server(run, remote::LoadOrCreateTokens(remote::TokenFolder()));
    if (const QString error = server.Listen(*address); !error.isEmpty()) {
        std::printf("error %s\n", error.toUtf8().constData());
        return 12;
    }
    std::printf("port %u\n", server.Port());
    std::fflush(stdout);

    const auto commands = FollowStdinLines([&](const std::string &line) {
        if (line.rfind("tick ", 0) == 0) {
            // Each expiry is handed to this thread as a queued call, as the real clock's are.
            mmtimer::advance(std::chrono::seconds(std::stoi(line.substr(5))));
            QCoreApplication::processEvents();
            std::printf("ticked %d\n", server.EventClients());
            std::fflush(stdout);
        } else if (line == "quit") {
            QCoreApplication::quit();
        } else if (line.rfind("emergency ", 0) == 0) {
            // "emergency NAME pressed|released|lost": an emergency-stop input as its reader tells it.
            const QStringList parts = QString::fromStdString(line).split(u' ');
            const QString level = parts.value(2);
            session.SetEmergencyInput(
                parts.value(1), level != QStringLiteral("released"), level == QStringLiteral("lost"));
            QCoreApplication::processEvents();
            std::printf("emergency %s\n", session.Emergency().Held ? "held" : "free");
            std::fflush(stdout);
        }
    });
    return QCoreApplication::exec();
}
