/*
 * Supplies the shared steps of the profile tests: building and parsing file bytes, printing them
 * legibly, and working in a temporary directory. Failures are recorded as test failures and the
 * helpers still return something usable, so a test goes on after them.
 */
#include "ProfileTestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <unistd.h>

namespace profiletest {

QByteArray utf16File(const QString &text, bool bigEndian)
{
    QByteArray out = bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
    for (const QChar c : text) {
        // Works on UTF-16 units, so a character outside the basic plane is written as its two
        // surrogates. For U+20AC, hi is 0x20 and lo is 0xAC.
        const char16_t u = c.unicode();
        const char hi = char(u >> 8);
        const char lo = char(u & 0xFF);
        out.append(bigEndian ? hi : lo);
        out.append(bigEndian ? lo : hi);
    }
    return out;
}

lpt::profile::PrivateProfile parse(const QByteArray &fileBytes)
{
    auto document = lpt::profile::PrivateProfile::fromBytes(fileBytes);
    EXPECT_TRUE(document.has_value());
    return document ? std::move(*document) : lpt::profile::PrivateProfile();
}

std::string show(const QByteArray &bytes)
{
    std::string out;
    for (const char ch : bytes) {
        // Plain char may be signed; without the cast a byte from 0x80 up could give a negative
        // index into the hex table.
        const auto c = uchar(ch);
        if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            // A backslash in the data is escaped below as \x5C, so it cannot be mistaken for the
            // start of an escape.
            out += "\\n";
        } else if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += char(c);
        } else {
            static const char hex[] = "0123456789ABCDEF";
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    return out;
}

ScratchDir::ScratchDir()
{
    EXPECT_TRUE(m_dir.isValid());
}

QString ScratchDir::path(const QString &name) const
{
    return m_dir.filePath(name);
}

void ScratchDir::write(const QString &name, const QByteArray &bytes) const
{
    QFile f(path(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QByteArray ScratchDir::read(const QString &name) const
{
    QFile f(path(name));
    // The marker keeps a file that cannot be opened apart from an empty one.
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<unreadable>");
    return f.readAll();
}

QStringList ScratchDir::entries() const
{
    return QDir(m_dir.path())
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

struct stat statOf(const QString &path)
{
    struct stat st { };
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st;
}

bool runningAsRoot()
{
    return ::geteuid() == 0;
}

} // namespace profiletest
