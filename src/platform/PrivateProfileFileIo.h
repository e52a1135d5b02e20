#pragma once
// Pieces that the two ways of saving a profile file share (see
// PrivateProfileFile.h); not for use elsewhere.
#include "platform/PrivateProfileFile.h"

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace lpt::profile::io {

// Owns a file descriptor; closes it on every way out.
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

// Writes every byte through write, going on after short and interrupted writes.
bool writeAll(ssize_t (*write)(int, const void *, size_t), int fd, QByteArrayView bytes);

// The whole rest of the file from the current offset; nullopt on a read error
// or past PrivateProfile::MaxBytes.
std::optional<QByteArray> readAll(int fd, qsizetype expectedSize);

// Rewrites the regular file at path, which stat gave as old, with bytes in
// place: reserve the new size, write, truncate, flush. Every name of the file
// sees the new bytes, and its mode and owner stay. A reservation that is
// refused (a full disk) changes nothing; a write that fails after it puts the
// old bytes back as far as the system lets it.
bool rewriteInPlace(const QByteArray &path, const struct stat &old, QByteArrayView bytes, const SaveOps &ops);

} // namespace lpt::profile::io
