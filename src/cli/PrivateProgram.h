#pragma once
// The lpt-channels command runs its plain commands on Qt Core alone. What
// needs more is a program of its own, which the command starts in its own
// place (same process, same arguments, same environment): the window
// (lpt-channels-window, on Qt Widgets), and the outputs file's modules and
// boards with the page of --serve (lpt-channels-devices, on Qt SerialBus,
// Network, HttpServer, WebSockets and hidapi).

namespace cli {

enum class TPrivateProgram { Window, Devices };

// Replaces this process with `program`, with main()'s arguments. Returns
// only when that fails, with the status to end with, after saying why on
// standard error.
int ExecPrivateProgram(TPrivateProgram program, char *argv[]);

} // namespace cli
