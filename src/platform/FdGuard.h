#pragma once
// Owns a file descriptor; closes it on every way out.
#include <unistd.h>

namespace lpt {

class FdGuard {
public:
    explicit FdGuard(int fd) : m_fd(fd) { }
    ~FdGuard()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FdGuard(const FdGuard &) = delete;
    FdGuard &operator=(const FdGuard &) = delete;
    int get() const { return m_fd; }
    // Closes now and reports the result, which for a written file can be the
    // first sign of a failed write.
    bool close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

} // namespace lpt
