#include "BoundedCall.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <optional>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace inpout32 {

namespace {

constexpr long kPollNanoseconds = 500'000;
// How many polls to reap the child before leaving it: one killed in an
// uninterruptible wait dies only when that wait ends, and one that has
// answered may still be on its way out.
constexpr int kReapPolls = 20;

void nap()
{
    const timespec step {0, kPollNanoseconds};
    ::nanosleep(&step, nullptr);
}

// Reaps the child without ever waiting for it for long. Where SIGCHLD is
// ignored the kernel reaps it itself and waitpid says ECHILD: that is fine.
void reap(pid_t child)
{
    for (int i = 0; i < kReapPolls; ++i) {
        int status = 0;
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child || (done < 0 && errno != EINTR))
            return;
        nap();
    }
}

// Closes a descriptor when it goes out of scope.
class Fd {
public:
    explicit Fd(int fd = -1) : m_fd(fd) { }
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return m_fd; }
    void reset()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
};

// Waits until the child's answer can be read or the deadline passes: the
// answer, EINTR when the child died without one, nothing when time is up.
std::optional<int> awaitAnswer(int fd, std::chrono::steady_clock::time_point deadline)
{
    for (;;) {
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() < 0)
            return std::nullopt;
        pollfd wait {fd, POLLIN, 0};
        const int ready = ::poll(&wait, 1, static_cast<int>(left.count()) + 1);
        if (ready < 0 && errno != EINTR)
            return errno;
        if (ready <= 0)
            continue;
        unsigned char answer = 0;
        const ssize_t got = ::read(fd, &answer, 1);
        if (got == 1)
            return answer;
        if (got < 0 && errno == EINTR)
            continue;
        return EINTR; // the child ended without answering
    }
}

} // namespace

int callWithin(std::chrono::milliseconds limit, const std::function<int()> &call)
{
    // The answer comes back through a pipe, not the exit status: a program
    // that inherited SIGCHLD ignored never sees its child's status.
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return errno;
    Fd answers(ends[0]);
    Fd answer(ends[1]);
    const pid_t child = ::fork();
    if (child < 0)
        return errno;
    if (child == 0) {
        const int result = call();
        const unsigned char byte = result >= 0 && result <= 255 ? static_cast<unsigned char>(result) : 255;
        [[maybe_unused]] const ssize_t written = ::write(answer.get(), &byte, 1);
        ::_exit(byte);
    }
    answer.reset(); // only the child writes: its end gives EOF when it dies

    const std::optional<int> result = awaitAnswer(answers.get(), std::chrono::steady_clock::now() + limit);
    // A child that has not answered is still there to be killed, reaped or not.
    if (!result)
        ::kill(child, SIGKILL);
    reap(child);
    return result.value_or(ETIMEDOUT);
}

} // namespace inpout32
