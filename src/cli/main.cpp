#include "cli/CommandLine.h"
#include "cli/Runner.h"
#include "cli/WindowProgram.h"
#include "platform/FileNames.h"

#include <QCoreApplication>

// The runner's commands need no display: they run on a QCoreApplication, and
// this program links nothing of Qt's GUI. Everything else is the window's,
// a program of its own that takes this process's place.
int main(int argc, char *argv[])
{
    if (!cli::IsRunnerCommandLine(argc, argv))
        return cli::ExecWindowProgram(argv);
    QCoreApplication app(argc, argv);
    // Qt's own list of the arguments loses the bytes of a name that is
    // no UTF-8; a file of any name must open.
    return cli::RunOnStandardStreams(lpt::filenames::arguments(argc, argv));
}
