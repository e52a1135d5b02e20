/*
 * Converts file names between bytes and QString without loss, and finds the real file behind a
 * name that Qt has shown with replacement characters. fromBytes and toBytes are the two halves of
 * one mapping and must change together: what one escapes, the other has to undo. The other
 * functions build on them, and the file system is asked only through lstat, getcwd and a folder
 * listing.
 */
#include "platform/FileNames.h"

#include <QDir>
#include <QFile>

#include <climits>
#include <cstring>

#include <optional>
#include <utility>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lpt::filenames {

namespace {

constexpr char16_t kEscapeBase = 0xDC00;

bool isContinuation(unsigned char b)
{
    return (b & 0xC0) == 0x80;
}

// The code point of the UTF-8 sequence at p (n bytes left) and its length,
// or nothing when it is not valid UTF-8: truncated, overlong, a surrogate or
// past U+10FFFF.
std::optional<std::pair<char32_t, int>> decodeOne(const unsigned char *p, qsizetype n)
{
    const unsigned char b = p[0];
    int length = 0;
    char32_t code = 0;
    char32_t least = 0;
    // C0 and C1 could only start overlong forms, so two-byte sequences begin at C2.
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2;
        code = b & 0x1F;
        least = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3;
        code = b & 0x0F;
        least = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4;
        code = b & 0x07;
        least = 0x10000;
    } else {
        return std::nullopt;
    }
    if (n < length)
        return std::nullopt;
    for (int i = 1; i < length; ++i) {
        if (!isContinuation(p[i]))
            return std::nullopt;
        code = (code << 6) | (p[i] & 0x3F);
    }
    // Surrogates must be refused for the round trip to hold: ED B2 80 would give U+DC80, which
    // toBytes turns into the single byte 80. Refused, it becomes three escaped bytes. The check
    // against least catches overlong forms, such as E0 80 80.
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return std::nullopt;
    return std::pair {code, length};
}

void appendUtf8(QByteArray &out, char32_t code)
{
    if (code < 0x80) {
        out.append(char(code));
    } else if (code < 0x800) {
        out.append(char(0xC0 | (code >> 6)));
        out.append(char(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.append(char(0xE0 | (code >> 12)));
        out.append(char(0x80 | ((code >> 6) & 0x3F)));
        out.append(char(0x80 | (code & 0x3F)));
    } else {
        out.append(char(0xF0 | (code >> 18)));
        out.append(char(0x80 | ((code >> 12) & 0x3F)));
        out.append(char(0x80 | ((code >> 6) & 0x3F)));
        out.append(char(0x80 | (code & 0x3F)));
    }
}

bool exists(const QByteArray &path)
{
    struct stat st { };
    // lstat does not follow links, so a link whose target is gone still counts as an existing
    // name.
    return ::lstat(path.constData(), &st) == 0;
}

// The one entry of folder that Qt shows as `shown`; nothing when none or more.
std::optional<QByteArray> entryShownAs(const QByteArray &folder, const QString &shown)
{
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return std::nullopt;
    std::optional<QByteArray> found;
    int matches = 0;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        // Counting goes on after the first match, because names that differ only in their invalid
        // bytes look the same once decoded.
        if (QFile::decodeName(name) == shown && ++matches == 1)
            found = name;
    }
    ::closedir(dir);
    if (matches != 1)
        return std::nullopt;
    return found;
}

} // namespace

QString fromBytes(QByteArrayView bytes)
{
    QString name;
    name.reserve(bytes.size());
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        if (p[i] < 0x80) {
            name.append(QChar(char16_t(p[i])));
            ++i;
        } else if (const auto one = decodeOne(p + i, n - i)) {
            const char32_t code = one->first;
            name.append(QStringView(QChar::fromUcs4(code)));
            i += one->second;
        } else {
            // Only bytes from 80 up get here, so FF becomes U+DCFF. One byte is consumed and
            // decoding resumes at the next: C3 41 gives U+DCC3 and then "A".
            name.append(QChar(char16_t(kEscapeBase + p[i])));
            ++i;
        }
    }
    return name;
}

QByteArray toBytes(QStringView name)
{
    QByteArray bytes;
    bytes.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        // Pairs are tested before escapes, since the low half of a real pair can lie in the escape
        // range: U+1F480 is D83D DC80. fromBytes never leaves a lone high surrogate before an
        // escape, so the two cannot be confused.
        if (QChar::isHighSurrogate(c) && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
            appendUtf8(bytes, QChar::surrogateToUcs4(c, name[i + 1].unicode()));
            ++i;
        } else if (c >= kEscapeBase + 0x80 && c <= kEscapeBase + 0xFF) {
            bytes.append(char(c - kEscapeBase));
        } else if (QChar::isSurrogate(c)) {
            appendUtf8(bytes, QChar::ReplacementCharacter); // no byte could have given it
        } else {
            appendUtf8(bytes, c);
        }
    }
    return bytes;
}

QString shownName(const QString &name)
{
    return QFile::decodeName(toBytes(name));
}

QString absoluteName(const QString &name)
{
    // An empty name stays empty instead of turning into the current folder.
    if (name.isEmpty() || name.startsWith(u'/'))
        return name.isEmpty() ? name : QDir::cleanPath(name);
    // The folder is read as raw bytes, so one whose name is not UTF-8 survives; QDir's lossy form
    // is only the fallback when getcwd fails.
    QByteArray folder(PATH_MAX, Qt::Uninitialized);
    if (!::getcwd(folder.data(), size_t(folder.size())))
        return QDir::cleanPath(QDir::currentPath() + u'/' + name);
    folder.truncate(qsizetype(std::strlen(folder.constData())));
    return QDir::cleanPath(fromBytes(folder) + u'/' + name);
}

QStringList arguments(int argc, const char *const *argv)
{
    QStringList list;
    for (int i = 0; i < argc; ++i)
        list.append(fromBytes(QByteArrayView(argv[i])));
    return list;
}

QString fromShownName(const QString &name)
{
    if (name.isEmpty() || exists(toBytes(name)))
        return name;
    // Part by part from the start, so that a folder of such a name is found too.
    const QStringList parts = name.split(u'/');
    QByteArray path; // what is found so far
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QByteArray part = toBytes(parts[i]);
        const QByteArray prefix = i == 0 ? QByteArray() : path + '/';
        // An empty part comes from a leading, doubled or trailing slash and is kept, so "/a"
        // starts with an empty path and its next prefix is "/".
        if (part.isEmpty() || exists(prefix + part)) {
            path = prefix + part;
            continue;
        }
        // The folder to list is "." for the first part of a relative name, and "/" when only the
        // leading slash has been passed.
        const QByteArray folder = i == 0 ? QByteArray(".") : path.isEmpty() ? QByteArray("/") : path;
        const std::optional<QByteArray> real = entryShownAs(folder, parts[i]);
        if (!real)
            return name;
        path = prefix + *real;
    }
    return fromBytes(path);
}

} // namespace lpt::filenames
