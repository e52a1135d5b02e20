#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <sys/types.h>

// Reading a profile file whole, and saving it whole without ever leaving a
// damaged or half-written file behind.
namespace lpt::profile {

enum class FileState {
    Loaded, // bytes hold the whole file
    Missing, // no such file (or a path through something that is no directory)
    Unreadable, // exists but cannot be read, is no regular file, or exceeds PrivateProfile::MaxBytes
};

// Why a file was not read, as the system said it.
enum class FileProblem {
    None,
    NoSuchFile, // no such name, or a path through something that is no directory
    NoAccess, // the file, or a folder on the way to it, may not be read or searched
    Directory,
    NotRegular, // a device, a FIFO, a socket
    TooLarge, // more than PrivateProfile::MaxBytes
    ReadError, // anything else the system refused
};

struct FileContents {
    FileState state = FileState::Missing;
    QByteArray bytes;
    FileProblem problem = FileProblem::None;
};

// File names reach the system byte for byte (platform/FileNames.h), so a
// name that is no valid UTF-8 is read and saved like any other.
FileContents readProfileFile(const QString &fileName);

// Why a file that did not load could not be read, in the program's words:
// "Не могу прочитать файл «FILE»: нет такого файла."
QString unreadableFileMessage(const QString &fileName, FileProblem problem);

// The system calls of a save that can fail half-way; tests put failing ones in.
struct SaveOps {
    ssize_t (*write)(int fd, const void *data, size_t size);
    int (*fsync)(int fd);
    int (*rename)(const char *from, const char *to);
    // posix_fallocate's manner: 0, or the error number.
    int (*reserve)(int fd, off_t offset, off_t length);
    int (*truncate)(int fd, off_t length);

    static SaveOps system();
};

// Makes bytes the whole content of the file, never leaving a damaged or
// half-written file behind. An existing target must be a writable regular
// file: a file that is read-only for us is refused, never replaced by way of a
// rename. A symbolic link is followed, so the link stays and its target is
// saved.
//
// As a rule the bytes go to a new file beside the target, which is flushed to
// disk, given the old file's mode (and owner, where allowed) and renamed over
// the target; on any failure the old file is untouched and the new one removed.
// Until it has the old mode the new file has the owner's bits of it alone, so
// its bytes are never readable by more people than the old file's were.
//
// The file itself is rewritten instead where a rename would not do what the
// file system allows:
// - the file has more than one hard link, which a rename would part from it;
// - the directory refuses the new file or the rename (no right to write in it,
//   or a sticky directory and a file of another user's), while the file itself
//   may be written.
// The new size is then reserved first, so that a full disk refuses before a
// byte changes, and should a write fail after that the old bytes are put back.
//
// False when the save did not happen. The first form saves through the
// system calls that useSaveOps last gave.
bool saveProfileFile(const QString &fileName, QByteArrayView bytes);
bool saveProfileFile(const QString &fileName, QByteArrayView bytes, const SaveOps &ops);

// Seam for tests (a full disk, a failing flush): the system calls of every
// save from now on; returns the ones before. SaveOps::system() restores them.
SaveOps useSaveOps(const SaveOps &ops);

} // namespace lpt::profile
