#include "app/Program.h"
#include "cli/CommandLine.h"
#include "cli/Runner.h"

#include <QApplication>
#include <QCoreApplication>

#include <csignal>

// The runner's commands need no display: they run on a QCoreApplication, so
// no platform plugin is loaded. Everything else starts the window.
int main(int argc, char *argv[])
{
    if (cli::IsRunnerCommandLine(argc, argv)) {
        QCoreApplication app(argc, argv);
        return cli::RunOnStandardStreams(QCoreApplication::arguments());
    }
    // A reader of standard error that goes away (a launcher, a pipe into a
    // log) must not end a live run by SIGPIPE with outputs on: the write fails.
    std::signal(SIGPIPE, SIG_IGN);
    QApplication app(argc, argv);
    return RunProgram(app);
}
