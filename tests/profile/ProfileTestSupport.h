#pragma once

#include "platform/PrivateProfile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <string>

#include <sys/stat.h>

namespace profiletest {

// Bytes from a literal that may hold NULs: QByteArray(s, N - 1).
template<std::size_t N> QByteArray bytes(const char (&s)[N])
{
    return QByteArray(s, qsizetype(N - 1));
}

// UTF-16 file bytes: byte-order mark, then the text in that byte order.
QByteArray utf16File(const QString &text, bool bigEndian);

lpt::profile::PrivateProfile parse(const QByteArray &fileBytes);

// Printable form of bytes for failure messages: CR as \r, LF as \n, others \xNN.
std::string show(const QByteArray &bytes);

// A scratch directory with helpers to put bytes into files and read them back.
class ScratchDir {
public:
    ScratchDir();
    QString path(const QString &name) const;
    void write(const QString &name, const QByteArray &bytes) const;
    QByteArray read(const QString &name) const;
    // Names in the directory, hidden ones included (temporary files are hidden).
    QStringList entries() const;
    QString root() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

// What stat says of the file (a test failure when it says nothing).
struct stat statOf(const QString &path);

// Root passes over permission bits; cases that rely on them run as an
// ordinary user (support/Unprivileged.h).
bool runningAsRoot();

} // namespace profiletest
