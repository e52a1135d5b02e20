#pragma once
// Failing stand-ins for the system calls of a profile save (see
// lpt::profile::SaveOps): a full disk, a failed flush, a refused rename.
// Captureless, so they convert to the function pointers of SaveOps.
#include "platform/PrivateProfileFile.h"

#include <cerrno>

#include <unistd.h>

namespace savefaults {

// Calls of the stand-ins that fail after a while; belongs to the running test.
inline int calls = 0;

inline int reserveNoSpace(int, off_t, off_t)
{
    return ENOSPC;
}

// A reservation that grows the file before the disk turns out to be full.
inline int reserveStretchesThenFails(int fd, off_t, off_t length)
{
    [[maybe_unused]] const int stretched = ::ftruncate(fd, length + 4096);
    return ENOSPC;
}

inline ssize_t writeNoSpace(int, const void *, size_t)
{
    errno = ENOSPC;
    return -1;
}

// The disk fills after the first few bytes.
inline ssize_t writeFillsUp(int fd, const void *data, size_t size)
{
    if (calls++ == 0)
        return ::write(fd, data, size < 4 ? size : 4);
    errno = ENOSPC;
    return -1;
}

inline ssize_t writeOneByteAfterInterrupt(int fd, const void *data, size_t size)
{
    if (calls++ % 2 == 0) {
        errno = EINTR;
        return -1;
    }
    return ::write(fd, data, size == 0 ? 0 : 1);
}

inline int fsyncFails(int)
{
    errno = EIO;
    return -1;
}

inline int truncateFails(int, off_t)
{
    errno = EIO;
    return -1;
}

template<int Error> int renameFails(const char *, const char *)
{
    errno = Error;
    return -1;
}

// The system's calls with one of them put in.
inline lpt::profile::SaveOps withWrite(ssize_t (*write)(int, const void *, size_t))
{
    lpt::profile::SaveOps ops = lpt::profile::SaveOps::system();
    ops.write = write;
    return ops;
}

inline lpt::profile::SaveOps withFsync(int (*fsync)(int))
{
    lpt::profile::SaveOps ops = lpt::profile::SaveOps::system();
    ops.fsync = fsync;
    return ops;
}

inline lpt::profile::SaveOps withRename(int (*rename)(const char *, const char *))
{
    lpt::profile::SaveOps ops = lpt::profile::SaveOps::system();
    ops.rename = rename;
    return ops;
}

inline lpt::profile::SaveOps withReserve(int (*reserve)(int, off_t, off_t))
{
    lpt::profile::SaveOps ops = lpt::profile::SaveOps::system();
    ops.reserve = reserve;
    return ops;
}

inline lpt::profile::SaveOps withTruncate(int (*truncate)(int, off_t))
{
    lpt::profile::SaveOps ops = lpt::profile::SaveOps::system();
    ops.truncate = truncate;
    return ops;
}

} // namespace savefaults
