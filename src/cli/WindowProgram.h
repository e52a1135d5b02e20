#pragma once
// The window is a program of its own (lpt-channels-window, on Qt Widgets),
// so that the runner's commands load Qt Core and nothing of the window. The
// lpt-channels command starts it in its own place: same process, same
// arguments, same environment.

namespace cli {

// Replaces this process with the window's program, with main()'s arguments.
// Returns only when that fails, with the status to end with, after saying
// why on standard error.
int ExecWindowProgram(char *argv[]);

} // namespace cli
