#include "app/Program.h"
#include "cli/CommandLine.h"
#include "cli/Runner.h"
#include "platform/FileNames.h"

#include <QApplication>
#include <QCoreApplication>

#include <csignal>

// The runner's commands need no display: they run on a QCoreApplication, so
// no platform plugin is loaded. Everything else starts the window.
int main(int argc, char *argv[])
{
    if (cli::IsRunnerCommandLine(argc, argv)) {
        QCoreApplication app(argc, argv);
        // Qt's own list of the arguments loses the bytes of a name that is
        // no UTF-8; a file of any name must open.
        return cli::RunOnStandardStreams(lpt::filenames::arguments(argc, argv));
    }
    // A reader of standard error that goes away (a launcher, a pipe into a
    // log) must not end a live run by SIGPIPE with outputs on: the write fails.
    std::signal(SIGPIPE, SIG_IGN);
    QApplication app(argc, argv);
    // Read after Qt has taken its own options out of argv.
    return RunProgram(app, lpt::filenames::arguments(argc, argv));
}
