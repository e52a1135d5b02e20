#include "platform/PrivateProfileFile.h"

#include "platform/FdGuard.h"
#include "platform/FileNames.h"
#include "platform/PrivateProfile.h"

#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lpt::profile {

namespace {

using lpt::FdGuard;

// Removes the temporary file unless the save went through.
class TempFileGuard {
public:
    explicit TempFileGuard(QByteArray path) : m_path(std::move(path)) { }
    ~TempFileGuard()
    {
        if (!m_path.isEmpty())
            ::unlink(m_path.constData());
    }
    TempFileGuard(const TempFileGuard &) = delete;
    TempFileGuard &operator=(const TempFileGuard &) = delete;
    void release() { m_path.clear(); }

private:
    QByteArray m_path;
};

QByteArray directoryOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    if (slash == 0)
        return QByteArrayLiteral("/");
    return path.left(slash);
}

QByteArray baseNameOf(const QByteArray &path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

// Where the bytes really go: a symbolic link is followed, so that saving
// through it replaces its target and keeps the link.
QByteArray resolveTarget(const QByteArray &path)
{
    struct stat st { };
    if (::lstat(path.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
        return path;
    if (char *real = ::realpath(path.constData(), nullptr)) {
        QByteArray resolved(real);
        std::free(real);
        return resolved;
    }
    // A link to nothing: the file it names is created.
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink(path.constData(), buffer, sizeof buffer);
    if (n <= 0 || n >= ssize_t(sizeof buffer))
        return path;
    QByteArray target(buffer, n);
    if (!target.startsWith('/'))
        target = directoryOf(path) + '/' + target;
    return target;
}

void syncDirectory(const QByteArray &dir)
{
    const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd); // the rename is durable once the directory is; a failure here changes nothing we could undo
        ::close(fd);
    }
}

bool writeAll(ssize_t (*write)(int, const void *, size_t), int fd, QByteArrayView bytes)
{
    const char *p = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = write(fd, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        left -= n;
    }
    return true;
}

std::optional<QByteArray> readAll(int fd, qsizetype expectedSize)
{
    if (expectedSize < 0 || expectedSize > PrivateProfile::MaxBytes)
        return std::nullopt;
    QByteArray bytes(expectedSize, Qt::Uninitialized);
    qsizetype have = 0;
    for (;;) {
        if (have == bytes.size()) {
            // The file may have grown since it was looked at; read on, within the limit.
            if (bytes.size() > PrivateProfile::MaxBytes)
                return std::nullopt;
            bytes.resize(bytes.size() + 65536);
        }
        const ssize_t n = ::read(fd, bytes.data() + have, size_t(bytes.size() - have));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        have += n;
    }
    if (have > PrivateProfile::MaxBytes)
        return std::nullopt;
    bytes.truncate(have);
    return bytes;
}

// Where a rename of the new file over the target went, or why it did not.
enum class RenameResult { Saved, Failed, RefusedByDirectory };

// The directory said no to a new file or to a rename in it, or the name
// cannot be renamed over (a single file mounted there: EBUSY; a name on
// another file system than its directory: EXDEV), which leaves the file
// itself to be written.
bool refusedByDirectory(int error)
{
    return error == EACCES || error == EPERM || error == EBUSY || error == EXDEV;
}

RenameResult replaceByRename(const QByteArray &target, const struct stat *old, QByteArrayView bytes, const SaveOps &ops)
{
    const QByteArray dir = directoryOf(target);
    // Hidden, beside the target (a rename cannot cross file systems), and short
    // enough for the longest file name the system allows.
    const QByteArray stem = dir + "/." + baseNameOf(target).left(200) + '.';
    QByteArray tempPath;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        tempPath = stem + QByteArray::number(QRandomGenerator::global()->generate(), 16) + ".tmp";
        // A new file gets 0666 under the umask, as any file does. Over an old
        // file the bytes must never be readable by more people than the old
        // mode lets read them, not even while they are written in a shared
        // folder: the owner's bits alone until the old mode is set below.
        const mode_t mode = old ? (old->st_mode & 0600) : 0666;
        fd = ::open(tempPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0 && errno != EEXIST)
            return refusedByDirectory(errno) ? RenameResult::RefusedByDirectory : RenameResult::Failed;
    }
    if (fd < 0)
        return RenameResult::Failed;
    FdGuard file(fd);
    TempFileGuard temp(tempPath);

    if (!writeAll(ops.write, fd, bytes))
        return RenameResult::Failed;
    if (old) {
        // Root hands the file back to its owners; anyone else renames only
        // over a file of their own (see saveProfileFile), whose group they may keep.
        [[maybe_unused]] const int chowned = ::fchown(fd, old->st_uid, old->st_gid);
        if (::fchmod(fd, old->st_mode & 07777) != 0)
            return RenameResult::Failed;
    }
    if (ops.fsync(fd) != 0)
        return RenameResult::Failed;
    if (!file.close())
        return RenameResult::Failed;
    if (ops.rename(tempPath.constData(), target.constData()) != 0)
        return refusedByDirectory(errno) ? RenameResult::RefusedByDirectory : RenameResult::Failed;
    temp.release();
    syncDirectory(dir);
    return RenameResult::Saved;
}

// Puts the old bytes back after a write that failed half-way. The disk held
// them a moment ago and the new size was reserved, so on file systems that
// overwrite in place this needs no more room than the file has. Copy-on-write
// ones (btrfs, ZFS) need room for every block rewritten and may refuse here
// too; then nothing better is left to try.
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

// Rewrites the regular file at path, which stat gave as old, with bytes in
// place: reserve the new size, write, truncate, flush. Every name of the file
// sees the new bytes, and its mode and owner stay. A reservation that is
// refused (a full disk) changes nothing; a write that fails after it puts the
// old bytes back as far as the system lets it.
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

// Saves happen on the thread of the windows alone.
SaveOps &currentOps()
{
    static SaveOps ops = SaveOps::system();
    return ops;
}

} // namespace

FileContents readProfileFile(const QString &fileName)
{
    const QByteArray path = filenames::toBytes(fileName);
    if (path.isEmpty())
        return {FileState::Missing, {}, FileProblem::NoSuchFile};
    const auto unreadable = [](FileProblem problem) { return FileContents {FileState::Unreadable, {}, problem}; };
    // Non-blocking, so that a FIFO given as a project file cannot stall us;
    // it is refused below like every file that is not a regular one.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        // The reason is the open's own: a file in a folder we may not search
        // is there, only out of reach.
        if (errno == ENOENT || errno == ENOTDIR)
            return {FileState::Missing, {}, FileProblem::NoSuchFile};
        return unreadable(errno == EACCES || errno == EPERM ? FileProblem::NoAccess : FileProblem::ReadError);
    }
    FdGuard guard(fd);
    struct stat st { };
    if (::fstat(fd, &st) != 0)
        return unreadable(FileProblem::ReadError);
    if (S_ISDIR(st.st_mode))
        return unreadable(FileProblem::Directory);
    if (!S_ISREG(st.st_mode))
        return unreadable(FileProblem::NotRegular);
    if (st.st_size > PrivateProfile::MaxBytes)
        return unreadable(FileProblem::TooLarge);
    std::optional<QByteArray> bytes = readAll(fd, qsizetype(st.st_size));
    if (!bytes)
        return unreadable(FileProblem::ReadError);
    return {FileState::Loaded, std::move(*bytes)};
}

SaveOps SaveOps::system()
{
    return {&::write, &::fsync, &::rename, &::posix_fallocate, &::ftruncate};
}

SaveOps useSaveOps(const SaveOps &ops)
{
    return std::exchange(currentOps(), ops);
}

bool saveProfileFile(const QString &fileName, QByteArrayView bytes)
{
    return saveProfileFile(fileName, bytes, currentOps());
}

bool saveProfileFile(const QString &fileName, QByteArrayView bytes, const SaveOps &ops)
{
    const QByteArray given = filenames::toBytes(fileName);
    if (given.isEmpty())
        return false;
    const QByteArray target = resolveTarget(given);

    struct stat old { };
    if (::stat(target.constData(), &old) != 0)
        return errno == ENOENT && replaceByRename(target, nullptr, bytes, ops) == RenameResult::Saved;
    if (!S_ISREG(old.st_mode))
        return false;
    // Checked with the effective ids, as an open for writing would be: no
    // way of saving may get round a file's read-only mode.
    if (::faccessat(AT_FDCWD, target.constData(), W_OK, AT_EACCESS) != 0)
        return false;
    // A rename would give this name a file of its own and leave the other
    // names with the old bytes; and a file of another user's, which only
    // root could give back, would become ours, taking their right to save it.
    const uid_t us = ::geteuid();
    if (old.st_nlink > 1 || (us != 0 && old.st_uid != us))
        return rewriteInPlace(target, old, bytes, ops);
    switch (replaceByRename(target, &old, bytes, ops)) {
    case RenameResult::Saved:
        return true;
    case RenameResult::RefusedByDirectory:
        return rewriteInPlace(target, old, bytes, ops);
    case RenameResult::Failed:
        break;
    }
    return false;
}

QString unreadableFileMessage(const QString &fileName, FileProblem problem)
{
    using namespace Qt::StringLiterals;
    // The reason the read itself met: asking the file system again could
    // tell another story (a folder we may not search hides what is in it).
    QString reason;
    switch (problem) {
    case FileProblem::NoSuchFile:
        reason = u"нет такого файла"_s;
        break;
    case FileProblem::NoAccess:
        reason = u"нет доступа"_s;
        break;
    case FileProblem::Directory:
        reason = u"это каталог"_s;
        break;
    case FileProblem::NotRegular:
        reason = u"это не обычный файл"_s;
        break;
    case FileProblem::TooLarge:
        reason = u"файл слишком велик"_s;
        break;
    case FileProblem::None:
    case FileProblem::ReadError:
        reason = u"ошибка чтения"_s;
        break;
    }
    return u"Не могу прочитать файл «"_s + lpt::filenames::shownName(fileName) + u"»: "_s + reason + u'.';
}

} // namespace lpt::profile
