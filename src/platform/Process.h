#pragma once
// Starting, querying and ending a child process, in the manner the program was
// written against (CreateProcess / OpenProcess / GetExitCodeProcess /
// TerminateProcess / CloseHandle), on POSIX.
//
// Behaviour:
// - CreateProcess starts applicationName (a path; no search on PATH) with
//   posix_spawn, inheriting the environment and the current directory. The
//   child gets ONE argument: commandLine trimmed of surrounding white space,
//   or no argument when that is empty. (The help viewer of the old platform
//   read its whole command tail as the file name, so a path with blanks in it
//   must reach the viewer as one argument.) A program that is missing or
//   cannot be executed makes CreateProcess return false and leaves *pi as it
//   was. The child runs in a session of its own with default signal
//   dispositions and an empty signal mask: it does not die with our terminal
//   or our process group, and nothing of ours ends it when we end.
// - Every child has a reaper thread that collects it as soon as it ends, so no
//   zombie is left behind, even when nobody asks for its exit code. The exit
//   code and the state stay queryable through the handles afterwards.
// - GetExitCodeProcess gives STILL_ACTIVE (259) while the child runs, else its
//   exit status (0..255). A child killed by a signal reports 128 + the signal
//   number, except that a child ended by TerminateProcess's own signals reports
//   the exit code given to TerminateProcess, as on the old platform.
// - TerminateProcess sends SIGTERM, waits up to a short grace (1 s) for the
//   child to end, sends SIGKILL if it has not, and waits until it has been
//   collected (5 s at most after SIGKILL). It fails, signalling nothing, for a
//   child that has already ended or been collected.
// - A process id is only ever signalled while its child has not been
//   collected: collecting and signalling take the same lock, so a signal can
//   never reach another process that was given a reused id.
// - OpenProcess opens only a process that this program started (the newest
//   one with that id) and whose process object is still alive (its reaper
//   still waits or a handle to it is open); any other id gives nullptr.
// - Handles are small objects of ours, numbered like the old platform's
//   handles and never reused within a run; CloseHandle frees them, and a closed
//   or unknown handle makes every call fail cleanly. Handles of CreateProcess
//   carry every right; a handle of OpenProcess only the rights asked for:
//   queries need PROCESS_QUERY_INFORMATION (or ..._LIMITED_...), termination
//   PROCESS_TERMINATE. The thread handle stands for the child's main thread:
//   it can be closed, nothing else.
// - A child whose end was collected by someone else (a waitpid(-1) elsewhere in
//   the program, or SIGCHLD set to be ignored) reports the exit code 0.
// Everything is thread-safe.
#include <QString>

#include <chrono>
#include <cstdint>

#include <sys/types.h>

using HANDLE = void *;
using DWORD = std::uint32_t;

constexpr DWORD STILL_ACTIVE = 259;

constexpr DWORD PROCESS_TERMINATE = 0x0001;
constexpr DWORD PROCESS_QUERY_INFORMATION = 0x0400;
constexpr DWORD PROCESS_QUERY_LIMITED_INFORMATION = 0x1000;
constexpr DWORD PROCESS_ALL_ACCESS = 0x001FFFFF;

struct PROCESS_INFORMATION {
    HANDLE hProcess = nullptr;
    HANDLE hThread = nullptr;
    DWORD dwProcessId = 0;
    DWORD dwThreadId = 0; // the main thread's id, which on Linux equals the process id
};

bool CreateProcess(const QString &applicationName, const QString &commandLine, PROCESS_INFORMATION *pi);
HANDLE OpenProcess(DWORD desiredAccess, bool inheritHandle, DWORD processId);
bool GetExitCodeProcess(HANDLE process, DWORD *exitCode);
bool TerminateProcess(HANDLE process, unsigned exitCode);
bool CloseHandle(HANDLE handle);
// Closes both handles of a started process and clears *pi; the process runs on.
void CloseProcessHandles(PROCESS_INFORMATION *pi);

// Seams for tests.
namespace processes {
// Every signal that TerminateProcess sends goes through fn (default ::kill;
// nullptr restores it); returns the previous sender. fn is called with the
// layer's lock held and must not call back into it.
using SignalSender = int (*)(pid_t pid, int signo);
SignalSender setSignalSender(SignalSender fn);
// How long TerminateProcess waits after SIGTERM before it sends SIGKILL;
// returns the previous grace.
std::chrono::milliseconds setTerminateGrace(std::chrono::milliseconds grace);
// Handles currently open (for leak checks).
int openHandles();
} // namespace processes
