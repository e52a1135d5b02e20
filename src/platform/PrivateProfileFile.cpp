#include "platform/PrivateProfileFile.h"

#include "platform/PrivateProfile.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lpt::profile {

namespace {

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

bool writeAll(const AtomicSaveOps &ops, int fd, QByteArrayView bytes)
{
    const char *p = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ops.write(fd, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        left -= n;
    }
    return true;
}

void syncDirectory(const QByteArray &dir)
{
    const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd); // the rename is durable once the directory is; a failure here changes nothing we could undo
        ::close(fd);
    }
}

} // namespace

FileContents readProfileFile(const QString &fileName)
{
    const QByteArray path = QFile::encodeName(fileName);
    if (path.isEmpty())
        return {FileState::Missing, {}};
    // Non-blocking, so that a FIFO given as a project file cannot stall us;
    // it is refused below like every file that is not a regular one.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        const bool missing = errno == ENOENT || errno == ENOTDIR;
        return {missing ? FileState::Missing : FileState::Unreadable, {}};
    }
    FdGuard guard(fd);
    struct stat st { };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > PrivateProfile::MaxBytes)
        return {FileState::Unreadable, {}};

    QByteArray bytes(qsizetype(st.st_size), Qt::Uninitialized);
    qsizetype have = 0;
    for (;;) {
        if (have == bytes.size()) {
            // The file may have grown since fstat; read on, within the limit.
            if (bytes.size() > PrivateProfile::MaxBytes)
                return {FileState::Unreadable, {}};
            bytes.resize(bytes.size() + 65536);
        }
        const ssize_t n = ::read(fd, bytes.data() + have, size_t(bytes.size() - have));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return {FileState::Unreadable, {}};
        if (n == 0)
            break;
        have += n;
    }
    if (have > PrivateProfile::MaxBytes)
        return {FileState::Unreadable, {}};
    bytes.truncate(have);
    return {FileState::Loaded, std::move(bytes)};
}

AtomicSaveOps AtomicSaveOps::system()
{
    return {&::write, &::fsync, &::rename};
}

bool saveFileAtomically(const QString &fileName, QByteArrayView bytes, const AtomicSaveOps &ops)
{
    const QByteArray given = QFile::encodeName(fileName);
    if (given.isEmpty())
        return false;
    const QByteArray target = resolveTarget(given);

    struct stat old { };
    bool exists = false;
    if (::stat(target.constData(), &old) == 0) {
        exists = true;
        if (!S_ISREG(old.st_mode))
            return false;
        // Checked with the effective ids, as an open for writing would be:
        // the rename must not get round a file's read-only mode.
        if (::faccessat(AT_FDCWD, target.constData(), W_OK, AT_EACCESS) != 0)
            return false;
    } else if (errno != ENOENT) {
        return false;
    }

    const QByteArray dir = directoryOf(target);
    // Hidden, beside the target (a rename cannot cross file systems), and short
    // enough for the longest file name the system allows.
    const QByteArray stem = dir + "/." + baseNameOf(target).left(200) + '.';
    QByteArray tempPath;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        tempPath = stem + QByteArray::number(QRandomGenerator::global()->generate(), 16) + ".tmp";
        // 0666 under the umask, as for any new file; an old file's mode is set below.
        fd = ::open(tempPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;
    FdGuard file(fd);
    TempFileGuard temp(tempPath);

    if (!writeAll(ops, fd, bytes))
        return false;
    if (exists) {
        // Only root or a member of the group may hand the file back to its
        // owners; otherwise the new file is ours, which is all a rename allows.
        [[maybe_unused]] const int chowned = ::fchown(fd, old.st_uid, old.st_gid);
        if (::fchmod(fd, old.st_mode & 07777) != 0)
            return false;
    }
    if (ops.fsync(fd) != 0)
        return false;
    if (!file.close())
        return false;
    if (ops.rename(tempPath.constData(), target.constData()) != 0)
        return false;
    temp.release();
    syncDirectory(dir);
    return true;
}

} // namespace lpt::profile
