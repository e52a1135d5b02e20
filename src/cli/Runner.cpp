#include "cli/Runner.h"

#include "cli/BoundPort.h"
#include "cli/CommandLine.h"
#include "cli/DeviceParts.h"
#include "cli/ExitStatus.h"
#include "cli/Notify.h"
#include "cli/ProjectInput.h"
#include "cli/QueuedOutput.h"
#include "cli/RunLines.h"
#include "cli/RunPlayer.h"
#include "cli/StandardError.h"
#include "cli/TimetableText.h"
#include "outputs/Descriptions.h"
#include "platform/SignalWatcher.h"
#include "run/core/InputCommands.h"
#include "run/core/PortSession.h"
#include "run/core/RunRecords.h"
#include "run/core/RunSession.h"
#include "run/core/StartAt.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTextStream>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <utility>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace cli {

namespace {

int signalStatus(int signalNumber)
{
    return status::SignalBase + signalNumber;
}

// Reads the file and builds its timetable; a failure is reported on err,
// after the file's slips when `warn`.
std::optional<std::pair<TProjectInput, TTimetable>> readAndBuild(
    const QString &file, QTextStream &err, int &status, bool warn = false)
{
    TProjectInput input = ReadProjectFile(file);
    if (warn)
        for (const QString &warning : input.Warnings)
            err << warning << Qt::endl;
    if (input.Status != status::Ok) {
        err << input.Message << Qt::endl;
        status = input.Status;
        return std::nullopt;
    }
    TTimetable timetable = BuildTimetableOf(input.Channels);
    if (timetable.Status != status::Ok) {
        err << timetable.Message << Qt::endl;
        status = timetable.Status;
        return std::nullopt;
    }
    return std::pair {std::move(input), std::move(timetable)};
}

// What a command prints is its result: output that could not be written (a
// full disk, a reader gone) fails the command.
int reportLostOutput(QTextStream &err)
{
    err << u"lpt-channels: не удалось записать в стандартный вывод"_s << Qt::endl;
    return status::Failure;
}

int printed(int status, QTextStream &out, QTextStream &err)
{
    out.flush();
    if (status != status::Ok || out.status() == QTextStream::Ok)
        return status;
    return reportLostOutput(err);
}

// Everything that keeps a run from starting, as --run would find it (the
// load, then the build), and the slips that would not stop it but are
// plainly not what was meant.
int check(const TCommand &command, QTextStream &err)
{
    int status = status::Ok;
    readAndBuild(command.File, err, status, true);
    return status;
}

// The devices of an outputs file, named by a project's channels when one is
// given; a project that does not load is said as --check says it.
int checkOutputs(const TCommand &command, QTextStream &out, QTextStream &err)
{
    TChannelNames names;
    if (!command.Project.isEmpty()) {
        const TProjectInput input = ReadProjectFile(command.Project);
        if (input.Status != status::Ok) {
            err << input.Message << Qt::endl;
            return input.Status;
        }
        names = project::NamesOf(input.Channels, input.Groups);
    }
    return DeviceParts().CheckOutputs(command.File, names, out, err);
}

int build(const TCommand &command, QTextStream &out, QTextStream &err)
{
    int status = status::Ok;
    const auto project = readAndBuild(command.File, err, status);
    if (project)
        out << TimetableText(project->second.Rows, project->first.Channels, command.Format, project->first.Groups);
    return printed(status, out, err);
}

// The relay modules of --outputs, or null for the board on the port; a
// file that cannot be read or holds a fault is reported on err.
std::optional<std::unique_ptr<TChannelOutputs>> modulesOf(const TCommand &command, QTextStream &err, int &status)
{
    if (command.OutputsFile.isEmpty())
        return std::unique_ptr<TChannelOutputs>();
    return DeviceParts().OpenOutputs(command.OutputsFile, err, status);
}

// All off, and with --retry again each second, until every device
// confirmed or the time is up; the modules keep trying between the tries
// themselves. A signal ends the tries: a unit's stop that timed out.
bool switchedOffInTime(TBoundPort &bound, std::chrono::seconds retry)
{
    using TClock = std::chrono::steady_clock;
    constexpr std::chrono::milliseconds TryInterval {1000};
    const auto deadline = TClock::now() + retry;
    if (bound.Outputs().SwitchOffAndWait(TRunSession::SwitchOffBound))
        return true;
    for (;;) {
        QCoreApplication::processEvents();
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now());
        if (bound.Signal() || left <= std::chrono::milliseconds(0))
            return false;
        if (bound.Outputs().SwitchOffAndWait(std::min(TryInterval, left)))
            return true;
    }
}

int allOff(const TCommand &command, QTextStream &err)
{
    int status = status::Ok;
    auto modules = modulesOf(command, err, status);
    if (!modules)
        return status;
    TBoundPort bound(err, std::move(*modules));
    if (bound.Status() != status::Ok)
        return bound.Status();
    // Every module confirms, or the command names those that did not.
    if (bound.OnModules() && !switchedOffInTime(bound, command.Retry)) {
        const QString unconfirmed = bound.Outputs().UnconfirmedMessage();
        err << (unconfirmed.isEmpty() ? u"Не все модули подтвердили выключение."_s : unconfirmed) << Qt::endl;
        if (const auto signalNumber = bound.Signal())
            return signalStatus(*signalNumber);
        return status::NoBoard;
    }
    // A signal that came during the writes is taken now that they are done.
    QCoreApplication::processEvents();
    if (const auto signalNumber = bound.Signal())
        return signalStatus(*signalNumber);
    // A board brought to a known state is the whole point: the simulated
    // one in its place, or a port that refused the writes, is no success (a
    // unit at boot may try again).
    if (const QString noBoard = bound.Outputs().NoBoardMessage(); !noBoard.isEmpty()) {
        err << noBoard << Qt::endl;
        return status::NoBoard;
    }
    return status::Ok;
}

// How long a run waits for each input's first reading: past a module's
// connection bound, so that one that cannot be reached has said so.
constexpr std::chrono::milliseconds FirstReadingsBound {3000};

// The inputs of --outputs, their presses given to the session; null without any.
std::unique_ptr<TInputCommands> inputsOf(
    const TCommand &command, std::unique_ptr<TRunInputs> &inputs, TRunSession &session, QTextStream &err)
{
    if (command.OutputsFile.isEmpty() || !DeviceParts().OpenInputs)
        return nullptr;
    inputs = DeviceParts().OpenInputs(command.OutputsFile);
    if (!inputs)
        return nullptr;
    auto commands = std::make_unique<TInputCommands>(session, *inputs);
    QObject::connect(commands.get(), &TInputCommands::Said, commands.get(), [&err](const QString &text) {
        try {
            err << text << Qt::endl;
        } catch (const std::exception &) { }
    });
    QElapsedTimer waited;
    waited.start();
    while (!commands->AllRead() && waited.elapsed() < FirstReadingsBound.count())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    return commands;
}

// --start-at: the wall clock's moment, with the outputs off; a signal ends
// the wait, and a time past by more than a second starts nothing. The
// manager hears that the program lives each second meanwhile.
int waitForStart(std::int64_t at, TBoundPort &bound, QTextStream &err)
{
    if (const QString late = run::TooLateToStart(at, run::WallClockMilliseconds()); !late.isEmpty()) {
        err << late << Qt::endl;
        return status::StartTooLate;
    }
    err << u"Прогон начнётся в "_s << run::StartTimeText(at) << u'.' << Qt::endl;
    QEventLoop waiting;
    run::TStartWait wait(at, [&waiting] { waiting.exit(); });
    QTimer alive;
    QObject::connect(&alive, &QTimer::timeout, [] { notify::Watchdog(); });
    alive.start(1000);
    const auto signalled = std::exchange(bound.OnFirstSignal, [&](int signalNumber) {
        err << u"Ожидание старта прервано сигналом "_s << run::SignalName(signalNumber) << u'.' << Qt::endl;
        waiting.exit();
    });
    if (!bound.Signal())
        waiting.exec();
    bound.OnFirstSignal = signalled;
    if (const auto signalNumber = bound.Signal())
        return signalStatus(*signalNumber);
    return status::Ok;
}

// The file and its timetable first: a project that cannot run never
// touches the board. Then the port as start-up binds it, with All off.
int run(const TCommand &command, QTextStream &out, QTextStream &err, TQueuedOutput *runLines)
{
    int status = status::Ok;
    auto project = readAndBuild(command.File, err, status);
    if (!project)
        return status;
    // Tokens that cannot be trusted serve nothing, and nothing is played.
    std::unique_ptr<TRunPage> page;
    if (!command.Serve.isEmpty()) {
        page = DeviceParts().Page(command, err);
        if (!page)
            return status::NoServe;
    }
    // An MQTT options file that cannot be used plays nothing either.
    std::unique_ptr<TRunBroker> broker;
    if (!command.MqttFile.isEmpty()) {
        broker = DeviceParts().Broker(command, err, status);
        if (!broker)
            return status;
    }
    auto modules = modulesOf(command, err, status);
    if (!modules)
        return status;
    TBoundPort bound(err, std::move(*modules));
    if (bound.Status() != status::Ok)
        return bound.Status();
    QEventLoop loop;
    TRunSession session(bound.Outputs());
    session.SetCycle(command.Cycle);
    session.SetLive(command.Live);
    // A live run is there to switch the relays: it does not play on the
    // simulated board unless that was asked for, nor on a port that refuses
    // the writes.
    session.SetLiveNeedsBoard(true);
    const std::vector<TChannelRecord> &channels = project->first.Channels;
    const TChannelStates lamps = LampsOfChannels(channels);
    session.SetChannelCount(static_cast<int>(channels.size()));
    for (int channel = 1; channel <= session.ChannelCount(); ++channel)
        session.SetLamp(channel, static_cast<TChannelState>(lamps[static_cast<std::size_t>(channel)]));
    session.SetTimetable(std::move(project->second.Rows), true);
    session.SetNames(project::NamesOf(channels, project->first.Groups));
    TRunPlayer player(
        session, command.Lines,
        [&out, runLines](const QString &line) {
            if (runLines)
                runLines->Write(line);
            else
                out << line << Qt::endl;
        },
        [&](int ended, const QString &message) {
            status = ended;
            if (!message.isEmpty())
                err << message << Qt::endl;
            // Waiting for a start, a run's end is only the next wait.
            if (!command.WaitStart || bound.Signal())
                loop.exit();
            else
                notify::Status(u"Ожидание пуска"_s);
        });
    // The board goes off first: standard error may be a reader that stalls.
    bound.OnFirstSignal = [&](int signalNumber) {
        const bool waiting = !session.Running();
        session.StopBySignal(signalNumber);
        if (waiting)
            loop.exit();
        try {
            err << u"Прогон остановлен сигналом "_s << run::SignalName(signalNumber) << u'.' << Qt::endl;
        } catch (const std::exception &) { }
    };
    // Gone before the session it serves.
    const std::unique_ptr<TRunPage> served = std::move(page);
    if (served && !served->Serve(session, err))
        return status::NoServe;
    const std::unique_ptr<TRunBroker> followed = std::move(broker);
    if (followed)
        followed->Follow(session, err);
    // Every input read once: an emergency stop already pressed (or out of
    // reach) holds before anything starts.
    std::unique_ptr<TRunInputs> inputs;
    const std::unique_ptr<TInputCommands> inputCommands = inputsOf(command, inputs, session, err);
    // A signal during the start-up's All off ends the run before it begins.
    QCoreApplication::processEvents();
    if (const auto signalNumber = bound.Signal())
        return signalStatus(*signalNumber);
    if (session.Emergency().Held && !command.WaitStart) {
        err << session.Emergency().Text << Qt::endl;
        return status::EmergencyStop;
    }
    QObject::connect(&session, &TRunSession::SecondPlayed, &loop, [] { notify::Watchdog(); });
    player.Begin();
    if (command.WaitStart) {
        // The show plays at each start; between runs the manager hears that
        // the runner lives, for nothing plays.
        QTimer alive;
        QObject::connect(&alive, &QTimer::timeout, &loop, [&session] {
            if (!session.Running())
                notify::Watchdog();
        });
        alive.start(1000);
        notify::Ready(u"Ожидание пуска"_s);
        loop.exec();
        // Only a signal ends the wait, whatever ended the run before it.
        if (const auto signalNumber = bound.Signal())
            status = signalStatus(*signalNumber);
    } else {
        // The manager learns of the run once the board is off and the run
        // begins, before its first write and its first second; a hung run
        // stops telling it that it lives.
        bool readyTold = false;
        const auto ready = [&] {
            if (!std::exchange(readyTold, true))
                notify::Ready(command.Live ? u"Прогон на плате"_s : u"Прогон"_s);
        };
        QObject::connect(&session, &TRunSession::LiveRunStarting, &loop, ready);
        QObject::connect(&session, &TRunSession::StateChanged, &loop, [&](const TRunSnapshot &snapshot) {
            if (snapshot.State == TRunState::Running)
                ready();
        });
        // A start at a given moment: the manager hears that the runner is
        // ready once it begins to wait.
        if (command.StartAt) {
            ready();
            if (const int waited = waitForStart(*command.StartAt, bound, err); waited != status::Ok)
                return waited;
        }
        // Every module and board answers before a live run begins, as in the
        // window; else the run does not start, and says which did not.
        if (const TWhyNot why = session.Perform(TRunCommand::Start); !why.Allowed()) {
            err << why.Text << Qt::endl;
            return why.Code == TRunRefusal::EmergencyStop ? status::EmergencyStop : status::NoBoard;
        }
        if (session.Running())
            loop.exec();
    }
    // A signal that came while the end's All off was being written ends the
    // run as much as one that came before it.
    QCoreApplication::processEvents();
    if (const auto signalNumber = bound.Signal(); signalNumber && status == status::Ok)
        status = signalStatus(*signalNumber);
    notify::Stopping();
    // A live run that ended by itself is a success only if the port took
    // its writes; one ended by a signal keeps the signal's status.
    if (command.Live && status == status::Ok) {
        if (const QString noBoard = bound.Outputs().NoBoardMessage(); !noBoard.isEmpty()) {
            err << noBoard << Qt::endl;
            return status::NoBoard;
        }
    }
    return status;
}

// A standard output that refuses the lines (closed, a full disk) never
// stops or holds up the run: the board is what a run is for. Once its
// lines are out, a run that ended by itself says that they were lost and
// fails; any other ending keeps its own status.
int runAndReport(const TCommand &command, QTextStream &out, QTextStream &err, TQueuedOutput *runLines)
{
    if (runLines) {
        runLines->SetDroppedLine([lines = command.Lines](std::size_t count) { return DroppedLine(lines, count); });
    }
    const int status = run(command, out, err, runLines);
    if (!runLines) {
        out.flush();
        return status == status::Ok && out.status() != QTextStream::Ok ? reportLostOutput(err) : status;
    }
    runLines->Finish(TQueuedOutput::DefaultDrainTime);
    return status == status::Ok && runLines->Failed() ? reportLostOutput(err) : status;
}

} // namespace

int Run(const QStringList &arguments, QTextStream &out, QTextStream &err, TQueuedOutput *runLines)
{
    const TParsedCommandLine parsed = ParseCommandLine(arguments);
    if (!parsed.Command) {
        err << UsageText(parsed.Error) << Qt::flush;
        return status::Usage;
    }
    const TCommand &command = *parsed.Command;
    try {
        switch (command.Kind) {
        case TCommandKind::Help:
            out << HelpText();
            return printed(status::Ok, out, err);
        case TCommandKind::Version:
            out << VersionText();
            return printed(status::Ok, out, err);
        case TCommandKind::Check:
            return check(command, err);
        case TCommandKind::Build:
            return build(command, out, err);
        case TCommandKind::Run:
            return runAndReport(command, out, err, runLines);
        case TCommandKind::AllOff:
            return allOff(command, err);
        case TCommandKind::CheckOutputs:
            return printed(checkOutputs(command, out, err), out, err);
        case TCommandKind::ResetEmergencyStop:
            return DeviceParts().ResetEmergencyStop(command, err);
        }
    } catch (const std::exception &error) {
        err << u"lpt-channels: "_s << QString::fromLocal8Bit(error.what()) << Qt::endl;
    }
    return status::Failure;
}

int RunOnStandardStreams(const QStringList &arguments, TStandardError &standardError)
{
    // A reader that goes away (a pipe into head, a journal restarted) must not
    // end a run by SIGPIPE with the board switched on: the write fails instead.
    std::signal(SIGPIPE, SIG_IGN);
    // A signal that comes once the run's watcher is gone waits for the last
    // lines to be written, and gives the status.
    TSignalWatcher::CatchOutsideWatchers(ProgramEndingSignals);
    QTextStream out(stdout);
    // Messages go out as the run's lines do: a standard error that stalls
    // (after a signal, say) holds up neither the board nor the end.
    TQueuedDevice messageDevice(standardError.Output());
    QTextStream err(&messageDevice);
    TQueuedOutput runLines(STDOUT_FILENO);
    int status = Run(arguments, out, err, &runLines);
    err.flush();
    runLines.Finish(TQueuedOutput::DefaultDrainTime);
    standardError.Finish(TQueuedOutput::DefaultDrainTime);
    if (const auto held = TSignalWatcher::HeldSignal(); held && status < status::SignalBase)
        status = signalStatus(*held);
    return status;
}

} // namespace cli
