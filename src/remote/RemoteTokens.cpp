/*
 * Loads the control and view tokens from two files in one private folder, and provides the random
 * source and the comparison they need. LoadOrCreateTokens checks the folder before touching a
 * file; then each token file is created if missing and read back, so a new file passes the same
 * checks as an old one. Errors travel up as text, empty for success, and the first one ends the
 * work.
 */
#include "remote/RemoteTokens.h"

#include "platform/FdGuard.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace remote {

namespace {

constexpr int TokenBytes = 32; // 256 bits
constexpr int ShortestToken = 32; // characters: 128 bits of hex
constexpr int LongestToken = 256;
constexpr mode_t OthersMask = S_IRWXG | S_IRWXO;

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

QString openToOthers(const QString &path)
{
    return u"Файл ключа «%1» доступен другим пользователям; ключ мог быть прочитан. "
           u"Удалите файл (новый ключ будет создан) или выполните chmod 600."_s.arg(path);
}

// The folder: made if missing, then ours alone.
QString checkFolder(const QString &folder)
{
    const QByteArray path = QFile::encodeName(folder);
    // Only the parents are made here; the folder itself is left to mkdir, which creates it with
    // mode 0700 from the start.
    if (!QDir().mkpath(QFileInfo(folder).absolutePath()))
        return u"Не могу создать папку «%1»."_s.arg(QFileInfo(folder).absolutePath());
    if (::mkdir(path.constData(), S_IRWXU) != 0 && errno != EEXIST)
        return u"Не могу создать папку «%1»: %2"_s.arg(folder, systemError());
    struct stat info { };
    // lstat does not follow a symbolic link, so a link to a folder fails the test for a directory.
    if (::lstat(path.constData(), &info) != 0)
        return u"Не могу открыть папку «%1»: %2"_s.arg(folder, systemError());
    if (!S_ISDIR(info.st_mode))
        return u"«%1» не папка."_s.arg(folder);
    if (info.st_uid != ::geteuid())
        return u"Папка «%1» принадлежит другому пользователю."_s.arg(folder);
    // 0750 & 0077 leaves 0050 and is refused; 0700 leaves 0.
    if ((info.st_mode & OthersMask) != 0)
        return u"Папка «%1» открыта другим пользователям; ключи доступа в ней не хранятся. "
               u"Выполните chmod 700 «%1»."_s.arg(folder);
    return {};
}

QString createToken(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    // O_EXCL makes this fail if the file has appeared in the meantime, so an existing token is
    // never overwritten. The mode is set at creation, leaving no moment when others could read it.
    const lpt::FdGuard fd(
        ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR));
    if (fd.get() < 0)
        return u"Не могу создать файл ключа «%1»: %2"_s.arg(path, systemError());
    const QByteArray token = RandomHex(TokenBytes) + '\n';
    // 32 random bytes make 64 hex digits and a line end, 65 bytes. A shorter write counts as
    // failure, and the file is removed so that the next start does not find half a token.
    if (::write(fd.get(), token.constData(), static_cast<size_t>(token.size())) != token.size()) {
        // Taken before unlink, which may change errno.
        const QString error = systemError();
        ::unlink(name.constData());
        return u"Не могу записать файл ключа «%1»: %2"_s.arg(path, error);
    }
    return {};
}

QString readToken(const QString &path, QByteArray &token)
{
    const QByteArray name = QFile::encodeName(path);
    // O_NOFOLLOW refuses a symbolic link, and O_NONBLOCK keeps the open from hanging if the name
    // is a FIFO.
    const lpt::FdGuard fd(::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0)
        return u"Не могу прочитать файл ключа «%1»: %2"_s.arg(path, systemError());
    struct stat info { };
    // Asked of the open descriptor, not the path, so the checks hold for the very file that is
    // read.
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return u"Файл ключа «%1» не обычный файл."_s.arg(path);
    if (info.st_uid != ::geteuid())
        return u"Файл ключа «%1» принадлежит другому пользователю."_s.arg(path);
    if ((info.st_mode & OthersMask) != 0)
        return openToOthers(path);
    // Exactly one token, a line end after it or not: a file that holds more
    // (a second line, a longer text, a file that is no token of ours) is
    // not cut down to something that passes. One byte past the longest
    // token and its CR LF tells that there is more.
    constexpr qsizetype Room = LongestToken + 3;
    char buffer[Room];
    qsizetype size = 0;
    while (size < Room) {
        const ssize_t got = ::read(fd.get(), buffer + size, static_cast<std::size_t>(Room - size));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return u"Не могу прочитать файл ключа «%1»: %2"_s.arg(path, systemError());
        if (got == 0)
            break;
        size += got;
    }
    token = QByteArray(buffer, size);
    if (token.endsWith("\r\n"))
        token.chop(2);
    else if (token.endsWith('\n'))
        token.chop(1);
    const bool plain = std::all_of(token.cbegin(), token.cend(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_';
    });
    if (token.size() < ShortestToken || token.size() > LongestToken || !plain) {
        // The caller must not be left holding a text that was refused.
        token.clear();
        return u"Файл ключа «%1» повреждён: в нём должен быть один ключ в одной строке, от 32 до 256 латинских "
               u"букв, цифр, «-» и «_». Удалите его, и будет создан новый."_s.arg(path);
    }
    return {};
}

QString loadOrCreate(const QString &path, QByteArray &token)
{
    // exists() follows links and is false for a dangling one; isSymLink keeps that from being
    // taken for a missing file, and readToken then reports it.
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        if (QString error = createToken(path); !error.isEmpty())
            return error;
    return readToken(path, token);
}

} // namespace

QString TokenFolder()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative path would depend on the directory the program was started in, so it is treated
    // as unset.
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + u"/.config"_s;
    return base + u"/lpt-channels"_s;
}

TTokens LoadOrCreateTokens(const QString &folder)
{
    TTokens tokens;
    if (QString error = checkFolder(folder); !error.isEmpty()) {
        tokens.Error = error;
        return tokens;
    }
    QString error = loadOrCreate(folder + u"/remote-control.token"_s, tokens.Control);
    if (error.isEmpty())
        error = loadOrCreate(folder + u"/remote-view.token"_s, tokens.View);
    // With equal tokens the role could not be told from the token.
    if (error.isEmpty() && SameSecret(tokens.Control, tokens.View))
        error = u"Ключи просмотра и управления в «%1» совпадают; удалите оба файла."_s.arg(folder);
    // Drops a control token that was already read when the second step failed.
    if (!error.isEmpty())
        tokens = TTokens {{}, {}, error};
    return tokens;
}

QByteArray RandomHex(int bytes)
{
    QByteArray raw(bytes, Qt::Uninitialized);
    qsizetype done = 0;
    while (done < raw.size()) {
        // May deliver fewer bytes than asked or be interrupted, so the loop goes on until the
        // buffer is full.
        const ssize_t got = ::getrandom(raw.data() + done, static_cast<size_t>(raw.size() - done), 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            throw std::runtime_error("getrandom failed");
        done += got;
    }
    return raw.toHex();
}

bool SameSecret(const QByteArray &given, const QByteArray &expected)
{
    // Digests of equal length, compared without an early exit.
    const QByteArray a = QCryptographicHash::hash(given, QCryptographicHash::Sha256);
    const QByteArray b = QCryptographicHash::hash(expected, QCryptographicHash::Sha256);
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    // An empty expected secret matches nothing, not even an empty given one.
    return difference == 0 && !expected.isEmpty();
}

} // namespace remote
