#pragma once
// The runner's device parts (cli/DeviceParts.h) as this program has them:
// the outputs file's modules and boards, --check-outputs and the page.
// Called by the programs that link them (lpt-channels-devices, the window's)
// and by the tests, before anything is run; once is enough.

namespace cli {

void UseDevices();

} // namespace cli
