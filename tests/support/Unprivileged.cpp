/*
 * Runs a function as a user without root's rights and brings its text back through a pipe, and
 * keeps scratch directories which that user can work in. The forked child gives up root if it has
 * it, calls the function, writes the report and exits; the parent reads to the end of the pipe and
 * then lets the exit status decide the outcome. Under root, directories and files are handed to
 * the same user that the child becomes.
 */
#include "support/Unprivileged.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace unprivileged {

namespace {

constexpr uid_t kNobody = 65534;

bool runningAsRoot()
{
    return ::geteuid() == 0;
}

// A write may take only part of the text, so it goes on from where the last one stopped. An
// interrupted call is repeated; after another error the rest is dropped, as the child has no other
// way to report.
void writeAll(int fd, const std::string &text)
{
    const char *p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        p += n;
        left -= std::size_t(n);
    }
}

// Exit status 0 means fn returned, 1 that it threw and 3 that root could not be given up.
[[noreturn]] void childMain(int out, const User &u, const std::function<std::string()> &fn)
{
    if (runningAsRoot()) {
        // Groups first: once the user id has changed, they can no longer be.
        if (::setgroups(0, nullptr) != 0 || ::setgid(u.gid) != 0 || ::setuid(u.uid) != 0) {
            writeAll(out, std::string("could not become user ") + std::to_string(u.uid) + ": " + std::strerror(errno));
            ::_exit(3);
        }
    }
    // Looks at the result as well as the calls: changing to a user whose id is 0 would succeed and
    // leave the child root.
    if (runningAsRoot()) {
        writeAll(out, "still root");
        ::_exit(3);
    }
    int code = 0;
    std::string report;
    try {
        report = fn();
    } catch (const std::exception &e) {
        report = std::string("exception: ") + e.what();
        code = 1;
    } catch (...) {
        report = "exception";
        code = 1;
    }
    writeAll(out, report);
    ::_exit(code);
}

// The directory the scratch directories go in: the usual temporary directory
// when every directory on its way lets others through, else /tmp.
QString reachableBase()
{
    if (!runningAsRoot())
        return QDir::tempPath();
    QString dir = QDir(QDir::tempPath()).canonicalPath();
    // For /var/tmp/ci this looks at /var/tmp/ci, /var/tmp and /var; one of them without the
    // execute bit for others would stop the user on the way.
    for (QString step = dir; !step.isEmpty() && step != u"/"; step = QFileInfo(step).path()) {
        struct stat st { };
        if (::stat(QFile::encodeName(step).constData(), &st) != 0 || !(st.st_mode & S_IXOTH))
            return QStringLiteral("/tmp");
    }
    return dir;
}

// Opens up every directory below path for its owner again, so that the tree
// can be removed whatever modes a test gave it.
void openUp(const QString &path)
{
    ::chmod(QFile::encodeName(path).constData(), 0700);
    const QFileInfoList entries
        = QDir(path).entryInfoList(QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // Listed only after the chmod above, since a closed directory shows no entries. Links are
    // passed over because chmod follows them and would change a directory outside the tree.
    for (const QFileInfo &entry : entries)
        if (!entry.isSymLink())
            openUp(entry.filePath());
}

} // namespace

User user()
{
    if (!runningAsRoot())
        return {::geteuid(), ::getegid()};
    if (const passwd *pw = ::getpwnam("nobody"))
        return {pw->pw_uid, pw->pw_gid};
    return {kNobody, gid_t(kNobody)};
}

Outcome run(const std::function<std::string()> &fn)
{
    const User u = user();
    int fds[2];
    // Close-on-exec keeps the pipe out of programs that fn starts; one that outlived the child
    // would otherwise hold back the end of file.
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return {false, std::string("no pipe: ") + std::strerror(errno)};
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return {false, std::string("no fork: ") + std::strerror(errno)};
    }
    if (pid == 0) {
        ::close(fds[0]);
        childMain(fds[1], u, fn);
    }
    ::close(fds[1]);
    // Read before waiting: a report larger than the pipe holds would block the child in write
    // while the parent waited for it to end.
    std::string report;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        report.append(buffer, std::size_t(n));
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return {true, report};
    // An exception gives "child ended with exit status 1: exception: ..."; a child killed by
    // signal 9 gives "signal 9".
    const std::string how = WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
                                              : "signal " + std::to_string(WTERMSIG(status));
    return {false, "child ended with " + how + ": " + report};
}

// QTemporaryDir makes the directory for its creator alone, so under root it must change owner
// before the child can enter.
Dir::Dir() : m_dir(reachableBase() + QStringLiteral("/lpt-user-XXXXXX"))
{
    EXPECT_TRUE(m_dir.isValid()) << m_dir.errorString().toStdString();
    if (runningAsRoot() && m_dir.isValid()) {
        const User u = user();
        EXPECT_EQ(::chown(QFile::encodeName(root()).constData(), u.uid, u.gid), 0) << std::strerror(errno);
    }
}

// The body runs before m_dir is destroyed, so the tree is open by the time QTemporaryDir removes
// it.
Dir::~Dir()
{
    if (m_dir.isValid())
        openUp(root());
}

void Dir::write(const QString &name, const QByteArray &bytes, mode_t mode) const
{
    const QByteArray file = QFile::encodeName(path(name));
    QFile f(path(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << file.constData();
    ASSERT_EQ(f.write(bytes), bytes.size());
    f.close();
    if (runningAsRoot()) {
        const User u = user();
        ASSERT_EQ(::chown(file.constData(), u.uid, u.gid), 0) << std::strerror(errno);
    }
    // Comes after chown, which may clear set-id bits, and is not narrowed by the umask as a mode
    // given at creation is.
    ASSERT_EQ(::chmod(file.constData(), mode), 0) << std::strerror(errno);
}

QByteArray Dir::read(const QString &name) const
{
    QFile f(path(name));
    if (!f.open(QIODevice::ReadOnly))
        return QByteArrayLiteral("<unreadable>");
    return f.readAll();
}

QStringList Dir::entries(const QString &folder) const
{
    return QDir(folder.isEmpty() ? root() : path(folder))
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

void Dir::chmod(const QString &name, mode_t mode) const
{
    const QByteArray file = QFile::encodeName(name.isEmpty() ? root() : path(name));
    ASSERT_EQ(::chmod(file.constData(), mode), 0) << file.constData() << ": " << std::strerror(errno);
}

} // namespace unprivileged
