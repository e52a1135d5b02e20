// The controller side of bench/mqtt/mqtt_bench.py: the real run session,
// its clock shortened to PERIOD milliseconds, told to the broker of an MQTT
// options file by the real front end (or to none: "-"). Prints "ready", then
// takes "go" (a run starts) and "stop" (it stops; one line "tick SECOND NS"
// per second played, when its clock expiry was handled, in CLOCK_MONOTONIC
// nanoseconds, then "end"), and "quit".
#include "BenchProject.h"
#include "cli/ProjectInput.h"
#include "cli/RunPlayer.h"
#include "mqtt/SessionMqtt.h"
#include "mqtt/core/MqttOptions.h"
#include "run/core/PortSession.h"
#include "run/core/RunSession.h"
#include "support/StdinLines.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 4) {
        std::fprintf(stderr, "usage: bench_mqtt_server PROJECT PERIOD_MS MQTT-OPTIONS|-\n");
        return 2;
    }
    const benchrun::TProject project = benchrun::ReadProject(arguments[1]);
    TPortSession port;
    if (!benchrun::OpenPort(port))
        return 9;
    TRunSession::RunPeriodMilliseconds = arguments[2].toUInt();
    TRunSession session(port.Outputs());
    struct Tick {
        std::int64_t Second, Handed;
    };
    std::vector<Tick> ticks;
    ticks.reserve(100000);
    // Before the front end's own slot: the time the second was handled.
    QObject::connect(
        &session, &TRunSession::SecondPlayed, [&](const TRunStep &, std::int64_t second, const TChannelStates &) {
            ticks.push_back({second, benchrun::NowNs()});
        });
    std::unique_ptr<TSessionMqtt> followed;
    if (arguments[3] != u"-") {
        const mqtt::TMqttOptionsRead options = mqtt::ReadMqttOptions(arguments[3], QStringLiteral("bench"));
        if (!options.Options) {
            std::fprintf(stderr, "%s\n", options.Message.toUtf8().constData());
            return 6;
        }
        followed = std::make_unique<TSessionMqtt>(session, TRemoteFrontEnd {}, *options.Options,
            [](const QString &message) { std::fprintf(stderr, "%s\n", message.toUtf8().constData()); });
    }
    std::printf("ready\n");
    std::fflush(stdout);

    const auto commands = FollowStdinLines([&](const std::string &line) {
        if (line == "go") {
            ticks.clear();
            session.Start(project.Rows, cli::LampsOfChannels(project.Input.Channels), project.ChannelCount);
            return;
        }
        session.Stop();
        for (const Tick &tick : ticks)
            std::printf("tick %lld %lld\n", static_cast<long long>(tick.Second), static_cast<long long>(tick.Handed));
        std::printf("end\n");
        std::fflush(stdout);
        if (line == "quit")
            QCoreApplication::quit();
    });
    return QCoreApplication::exec();
}
