#pragma once

#include <chrono>
#include <functional>

namespace inpout32 {

// Runs `call` in a child process and waits at most `limit` for it. The
// child shares our open files, so what the call does to a descriptor (a
// claim on a port) holds for us as well; but a call that hangs in the
// kernel hangs only the child, which is then killed and left behind.
//
// `call` runs in a copy of a possibly multi-threaded process: it must do
// nothing but system calls. It returns 0 or an errno value (1..255).
// Returns what the call returned, ETIMEDOUT when it did not finish in time,
// EINTR when the child died without answering, or the errno value of a
// pipe(), fork() or poll() that failed. The answer comes through a pipe, so
// that it arrives even where SIGCHLD is ignored and the child is reaped
// by the kernel.
int callWithin(std::chrono::milliseconds limit, const std::function<int()> &call);

} // namespace inpout32
