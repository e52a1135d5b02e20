#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <sys/types.h>

// Reading a profile file whole, and replacing it whole without ever leaving a
// damaged or half-written file behind.
namespace lpt::profile {

enum class FileState {
    Loaded, // bytes hold the whole file
    Missing, // no such file (or a path through something that is no directory)
    Unreadable, // exists but cannot be read, is no regular file, or exceeds PrivateProfile::MaxBytes
};

struct FileContents {
    FileState state = FileState::Missing;
    QByteArray bytes;
};

FileContents readProfileFile(const QString &fileName);

// The system calls of a save that can fail half-way; tests put failing ones in.
struct AtomicSaveOps {
    ssize_t (*write)(int fd, const void *data, size_t size);
    int (*fsync)(int fd);
    int (*rename)(const char *from, const char *to);

    static AtomicSaveOps system();
};

// Writes bytes to a new file beside the target, flushes it to disk, gives it
// the old file's mode (and owner, where allowed) and renames it over the
// target. An existing target must be a writable regular file: a file that is
// read-only for us is refused, never replaced by way of the rename. A symbolic
// link is followed, so the link stays and its target is replaced. On any
// failure the old file is untouched, the temporary file is removed and the
// result is false.
bool saveFileAtomically(
    const QString &fileName, QByteArrayView bytes, const AtomicSaveOps &ops = AtomicSaveOps::system());

} // namespace lpt::profile
