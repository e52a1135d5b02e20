#pragma once
// The runner's main(): the commands on a QCoreApplication, with Qt's
// messages through the program's standard error. The lpt-channels command
// and the devices' program both end in it.

namespace cli {

int RunnerMain(int argc, char *argv[]);

} // namespace cli
