#include "cli/RunnerMain.h"

#include "cli/Runner.h"
#include "cli/StandardError.h"
#include "platform/FileNames.h"

#include <QCoreApplication>

#include <csignal>

#include <unistd.h>

namespace cli {

namespace {
// Reachable to the end, for the messages of the very end.
TStandardError *g_standardError = nullptr;
} // namespace

int RunnerMain(int argc, char *argv[])
{
    // A reader of standard error that goes away (a launcher, a pipe into a
    // log) must not end a live run by SIGPIPE with outputs on: the write fails.
    std::signal(SIGPIPE, SIG_IGN);
    // Qt's messages from the first on go through the queue, so a standard
    // error that stalls holds up no thread of ours. Never given back to Qt's
    // own handler, which waits for the reader: the messages of the very end
    // are dropped once the queue has had its time.
    g_standardError = new TStandardError(STDERR_FILENO);
    int status = 0;
    {
        QCoreApplication app(argc, argv);
        // Qt's own list of the arguments loses the bytes of a name that is
        // no UTF-8; a file of any name must open.
        status = RunOnStandardStreams(lpt::filenames::arguments(argc, argv), *g_standardError);
    }
    g_standardError->Finish(TQueuedOutput::DefaultDrainTime);
    return status;
}

} // namespace cli
