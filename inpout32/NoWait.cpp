#include "NoWait.h"

#include <cerrno>
#include <cstdio>
#include <system_error>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace inpout32 {

namespace {

std::string reason(int error)
{
    return std::error_code(error, std::generic_category()).message();
}

bool regular(const struct stat &st)
{
    return S_ISREG(st.st_mode);
}

ssize_t writeOnce(int fd, const std::string &text)
{
    ssize_t n = 0;
    do {
        n = ::write(fd, text.data(), text.size());
    } while (n < 0 && errno == EINTR);
    return n;
}

} // namespace

int openRegularForWriting(const std::string &path, int flags, std::string &why)
{
    // Looked at first: opening a device can act on it (a serial line's
    // modem lines), and a FIFO's open waits for a reader.
    struct stat st { };
    if (::stat(path.c_str(), &st) == 0 && !regular(st)) {
        why = kNotRegular;
        return -1;
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | flags, 0644);
    if (fd < 0) {
        why = reason(errno);
        return -1;
    }
    if (::fstat(fd, &st) != 0 || !regular(st)) {
        ::close(fd);
        why = kNotRegular;
        return -1;
    }
    // Writes to a regular file never wait for a reader; its later writes
    // keep the usual blocking semantics of a disk.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

void writeWithoutWaiting(int fd, const std::string &text)
{
    struct stat st { };
    if (::fstat(fd, &st) != 0)
        return;
    if (regular(st)) {
        (void)writeOnce(fd, text);
        return;
    }
    if (S_ISSOCK(st.st_mode)) {
        ssize_t n = 0;
        do {
            n = ::send(fd, text.data(), text.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        } while (n < 0 && errno == EINTR);
        return;
    }
    // A pipe, FIFO or terminal: written through an open file of our own that
    // does not wait, so that the shared one (the shell's terminal, the
    // pipe of whoever started us) keeps its flags. A line no longer than
    // PIPE_BUF goes into a pipe whole or not at all.
    char own[32];
    std::snprintf(own, sizeof own, "/proc/self/fd/%d", fd);
    if (const int reopened = ::open(own, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); reopened >= 0) {
        (void)writeOnce(reopened, text);
        ::close(reopened);
        return;
    }
    if (errno == ENXIO)
        return; // a pipe whose reader is gone
    // No /proc: only if there is room now, and a reader.
    pollfd ready {fd, POLLOUT, 0};
    if (::poll(&ready, 1, 0) == 1 && ready.revents == POLLOUT)
        (void)writeOnce(fd, text);
}

} // namespace inpout32
