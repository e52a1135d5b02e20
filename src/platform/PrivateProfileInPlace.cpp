// Saving into the file itself, for the files that a rename would harm or that
// the directory keeps us from replacing (see saveProfileFile).
#include "platform/PrivateProfileFileIo.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lpt::profile::io {

namespace {

// Puts the old bytes back after a write that failed half-way. The disk held
// them a moment ago and the new size was reserved, so this needs no more room
// than the file has; should it still fail, nothing better is left to try.
void putBack(int fd, const QByteArray &oldBytes)
{
    if (::lseek(fd, 0, SEEK_SET) != 0)
        return;
    if (!writeAll(&::write, fd, oldBytes))
        return;
    if (::ftruncate(fd, off_t(oldBytes.size())) != 0)
        return;
    ::fsync(fd);
}

} // namespace

bool rewriteInPlace(const QByteArray &path, const struct stat &old, QByteArrayView bytes, const SaveOps &ops)
{
    // Read as well as write, so that a failed write can be undone.
    // Non-blocking, so that whatever took the file's place meanwhile cannot stall us.
    const int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return false;
    FdGuard file(fd);
    struct stat now { };
    // The file that was checked is the one written, or none.
    if (::fstat(fd, &now) != 0 || !S_ISREG(now.st_mode) || now.st_dev != old.st_dev || now.st_ino != old.st_ino)
        return false;
    const std::optional<QByteArray> oldBytes = readAll(fd, qsizetype(now.st_size));
    if (!oldBytes)
        return false;

    // Room for the whole new content before the first byte changes: on a
    // full disk the refusal comes here, with the old file still whole.
    if (!bytes.isEmpty()) {
        const int reserved = ops.reserve(fd, 0, off_t(bytes.size()));
        if (reserved != 0) {
            // A reservation can stretch the file before it fails; the old
            // length comes back, the old bytes were never touched.
            if (::fstat(fd, &now) == 0 && now.st_size != off_t(oldBytes->size())) {
                [[maybe_unused]] const int truncated = ::ftruncate(fd, off_t(oldBytes->size()));
            }
            return false;
        }
    }
    if (::lseek(fd, 0, SEEK_SET) != 0 || !writeAll(ops.write, fd, bytes) || ops.truncate(fd, off_t(bytes.size())) != 0
        || ops.fsync(fd) != 0) {
        putBack(fd, *oldBytes);
        return false;
    }
    return file.close();
}

} // namespace lpt::profile::io
