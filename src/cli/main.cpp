#include "cli/CommandLine.h"
#include "cli/PrivateProgram.h"
#include "cli/RunnerMain.h"

// The runner's plain commands need no display and no network: they run on
// a QCoreApplication, and this program links nothing of Qt's GUI, Network
// or SerialBus, nor hidapi. The window, and the runner's commands with the
// outputs file's modules and boards or the page, are programs of their own
// that take this process's place.
int main(int argc, char *argv[])
{
    if (!cli::IsRunnerCommandLine(argc, argv))
        return cli::ExecPrivateProgram(cli::TPrivateProgram::Window, argv);
    if (cli::NeedsDevices(argc, argv))
        return cli::ExecPrivateProgram(cli::TPrivateProgram::Devices, argv);
    return cli::RunnerMain(argc, argv);
}
