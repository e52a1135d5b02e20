#include "BoundedCall.h"

#include <cerrno>
#include <csignal>
#include <ctime>

#include <sys/wait.h>
#include <unistd.h>

namespace inpout32 {

namespace {

constexpr long kPollNanoseconds = 500'000;
// After SIGKILL, how many polls to reap the child before leaving it: one
// stuck in an uninterruptible wait dies only when that wait ends.
constexpr int kReapPolls = 20;

void nap()
{
    const timespec step {0, kPollNanoseconds};
    ::nanosleep(&step, nullptr);
}

// 0: still running; -1: waitpid failed (errno set); else the pid.
pid_t poll(pid_t child, int &status)
{
    for (;;) {
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done >= 0 || errno != EINTR)
            return done;
    }
}

} // namespace

int callWithin(std::chrono::milliseconds limit, const std::function<int()> &call)
{
    const pid_t child = ::fork();
    if (child < 0)
        return errno;
    if (child == 0) {
        const int result = call();
        ::_exit(result >= 0 && result <= 255 ? result : 255);
    }

    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    for (;;) {
        const pid_t done = poll(child, status);
        if (done < 0)
            return errno; // e.g. ECHILD: someone else reaped it
        if (done == child)
            return WIFEXITED(status) ? WEXITSTATUS(status) : EINTR;
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        nap();
    }

    ::kill(child, SIGKILL);
    for (int i = 0; i < kReapPolls && poll(child, status) == 0; ++i)
        nap();
    return ETIMEDOUT;
}

} // namespace inpout32
