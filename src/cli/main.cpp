#include "cli/CommandLine.h"
#include "cli/Runner.h"
#include "cli/StandardError.h"
#include "cli/WindowProgram.h"
#include "platform/FileNames.h"

#include <QCoreApplication>

#include <csignal>

#include <unistd.h>

namespace {
// Reachable to the end, for the messages of the very end.
cli::TStandardError *g_standardError = nullptr;
} // namespace

// The runner's commands need no display: they run on a QCoreApplication, and
// this program links nothing of Qt's GUI. Everything else is the window's,
// a program of its own that takes this process's place.
int main(int argc, char *argv[])
{
    if (!cli::IsRunnerCommandLine(argc, argv))
        return cli::ExecWindowProgram(argv);
    // A reader of standard error that goes away (a launcher, a pipe into a
    // log) must not end a live run by SIGPIPE with outputs on: the write fails.
    std::signal(SIGPIPE, SIG_IGN);
    // Qt's messages from the first on go through the queue, so a standard
    // error that stalls holds up no thread of ours. Never given back to Qt's
    // own handler, which waits for the reader: the messages of the very end
    // are dropped once the queue has had its time.
    g_standardError = new cli::TStandardError(STDERR_FILENO);
    int status = 0;
    {
        QCoreApplication app(argc, argv);
        // Qt's own list of the arguments loses the bytes of a name that is
        // no UTF-8; a file of any name must open.
        status = cli::RunOnStandardStreams(lpt::filenames::arguments(argc, argv), *g_standardError);
    }
    g_standardError->Finish(cli::TQueuedOutput::DefaultDrainTime);
    return status;
}
