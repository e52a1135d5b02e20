#include "cli/RunnerMain.h"
#include "cli/devices/Devices.h"

// The runner with the outputs file's modules and boards and the page of
// --serve: the program the lpt-channels command hands those command lines to.
int main(int argc, char *argv[])
{
    cli::UseDevices();
    return cli::RunnerMain(argc, argv);
}
