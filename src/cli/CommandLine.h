#pragma once
// The runner's command line: one command (--check, --build, --run, --all-off,
// --check-outputs, --reset-emergency-stop, --help, --version) with the modifiers that belong to it. Anything else on
// the program's command line (a project file, nothing, the window's own
// options) belongs to the window.
#include "cli/RunLines.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <optional>

namespace cli {

enum class TCommandKind { Help, Version, Check, Build, Run, AllOff, CheckOutputs, ResetEmergencyStop };
enum class TTableFormat { Text, Csv, Json };

struct TCommand {
    TCommandKind Kind = TCommandKind::Help;
    QString File; // Check, Build, Run; the outputs file of CheckOutputs
    TTableFormat Format = TTableFormat::Text; // Build
    bool Cycle = false; // Run
    bool Live = false; // Run
    QString OutputsFile; // Run, AllOff: the relay modules that stand for the board
    TRunLineOptions Lines; // Run: --format text|jsonl, --quiet
    QString Serve; // Run: "[ADDRESS:]PORT" of the remote page and API; empty for none
    QStringList ServeHosts; // Run: the names of "--serve-host", beside the server's own
    QString MqttFile; // Run: the MQTT options file; empty for no broker
    std::optional<std::int64_t> StartAt; // Run: the wall clock's moment to start at (ms since the epoch)
    std::chrono::seconds Retry {0}; // AllOff: how long devices that did not confirm are tried again
    QString Project; // CheckOutputs: the project whose channels' names go beside the modules' channels
    bool WaitStart = false; // Run: waits, every output off, for a start input or the page's Start, again after each run
};

struct TParsedCommandLine {
    std::optional<TCommand> Command;
    QString Error; // why there is no command: one line, for the usage message
};

// True when the runner answers the arguments (the program's name first):
// they hold one of its commands before a "--", or an option the window does
// not take ("--bogus", "-h", "--cycle" without "--run"), which the runner
// answers with the usage and status 2. The window takes "--live", Qt's own
// options ("-platform NAME", "-style NAME", ...) and file names, also those
// after "--"; so "--live FILE" and "-- -FILE" start the window.
bool IsRunnerCommandLine(const QStringList &arguments);
// The same on main()'s arguments, before any application object exists.
bool IsRunnerCommandLine(int argc, const char *const *argv);

// True when a runner's command line names what only the devices' program
// has (cli/DeviceParts.h): --outputs, --serve, --serve-host, --mqtt or
// --check-outputs, in either spelling the parser takes. A value or a stray
// argument that merely reads so counts too: that program answers it alike.
bool NeedsDevices(const QStringList &arguments);
bool NeedsDevices(int argc, const char *const *argv);

TParsedCommandLine ParseCommandLine(const QStringList &arguments);

// The short usage that follows an error on standard error.
QString UsageText(const QString &error);
QString HelpText();
QString VersionText();

} // namespace cli
