// The real MQTT front end over the real run session, on the driven clock:
// started by the Python tests with a project and an MQTT options file, it
// prints "ready" once following the session (or "error TEXT" and exits 6),
// prints each thing the front end says after "said ", then takes lines on
// standard input: "tick N" moves the run's clock on by N seconds ("tick ms
// N" by N milliseconds) and answers "ticked" once every expiry is handed
// over, "start" gives Start as the
// window's button does, "channels N" hands the session a project of N
// channels (as Open of another project does), "quit" ends it. Its wall
// clock is driven with the run's: HarnessEpoch when it starts, and each
// tick moves both on. Its front end is the window's: a Start may come from
// the broker.
#include "cli/ProjectInput.h"
#include "cli/RunPlayer.h"
#include "mqtt/SessionMqtt.h"
#include "mqtt/core/MqttOptions.h"
#include "platform/MmTimer.h"
#include "project/core/ProjectFormat.h"
#include "run/core/PortSession.h"
#include "run/core/RunSession.h"
#include "run/core/StartAt.h"
#include "support/StdinLines.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>
#include <string>

namespace {

constexpr std::int64_t HarnessEpoch = 1800000000000; // 2027-01-15 08:00 UTC

std::int64_t drivenWallClock()
{
    return HarnessEpoch + mmtimer::now().count();
}

void print(const char *what, const QString &text)
{
    std::printf("%s %s\n", what, text.toUtf8().constData());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 3) {
        std::fprintf(stderr, "usage: mqtt_harness PROJECT MQTT-OPTIONS\n");
        return 2;
    }
    const cli::TProjectInput input = cli::ReadProjectFile(arguments[1]);
    const mqtt::TMqttOptionsRead options = mqtt::ReadMqttOptions(arguments[2], QStringLiteral("harness"));
    if (!options.Options) {
        print("error", options.Message);
        return 6;
    }

    mmtimer::useManualClock();
    run::SetWallClock(&drivenWallClock);
    TPortSession port;
    if (port.Open([](const QString &message) { std::fprintf(stderr, "%s\n", message.toUtf8().constData()); })
        != TPortBindOutcome::Bound)
        return 9;
    TRunSession session(port.Outputs());
    const int channelCount = static_cast<int>(input.Channels.size());
    const TChannelStates lamps = cli::LampsOfChannels(input.Channels);
    session.SetChannelCount(channelCount);
    for (int channel = 1; channel <= channelCount; ++channel)
        session.SetLamp(channel, static_cast<TChannelState>(lamps[static_cast<std::size_t>(channel)]));
    session.SetTimetable(cli::BuildTimetableOf(input.Channels).Rows, true);
    session.SetNames(project::NamesOf(input.Channels, input.Groups));

    TRemoteFrontEnd frontEnd;
    frontEnd.Project = [name = QFileInfo(arguments[1]).fileName()] { return name; };
    TSessionMqtt followed(session, frontEnd, *options.Options, [](const QString &message) { print("said", message); });
    print("ready", {});

    const auto commands = FollowStdinLines([&](const std::string &line) {
        if (line.rfind("tick ", 0) == 0) {
            // Each expiry is handed to this thread as a queued call, as the
            // real clock's are; "tick ms N" moves on by N milliseconds.
            const bool ms = line.rfind("tick ms ", 0) == 0;
            const auto step = ms ? std::chrono::milliseconds(1) : std::chrono::milliseconds(1000);
            for (int n = std::stoi(line.substr(ms ? 8 : 5)); n > 0; --n) {
                mmtimer::advance(step);
                QCoreApplication::processEvents();
            }
            print("ticked", QString::number(session.Second()));
        } else if (line == "start") {
            print("started", session.Perform(TRunCommand::Start).Text);
        } else if (line.rfind("channels ", 0) == 0) {
            session.SetChannelCount(std::stoi(line.substr(9)));
            QCoreApplication::processEvents();
            print("channels", QString::number(session.ChannelCount()));
        } else if (line == "quit") {
            QCoreApplication::quit();
        }
    });
    return QCoreApplication::exec();
}
