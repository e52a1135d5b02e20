#pragma once
// File names as the file system holds them: bytes, mostly UTF-8, but any
// bytes but '/' and NUL. Qt's own conversion puts U+FFFD for every byte that
// is not UTF-8, so such a name can be shown but never opened again. Here a
// name keeps every byte: valid UTF-8 becomes its characters, each other byte
// B a lone surrogate U+DC00 + B (U+DC80..U+DCFF), which no valid UTF-8 gives
// and which goes back to B. Bytes -> name -> bytes is always the identity.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace lpt::filenames {

QString fromBytes(QByteArrayView bytes);
QByteArray toBytes(QStringView name);

// The name as Qt shows it, U+FFFD for each byte that is no UTF-8: for
// messages, never for opening.
QString shownName(const QString &name);

// name taken from the current folder when it is relative, with "." and ".."
// resolved as text (QFileInfo::absoluteFilePath's way, without its loss).
QString absoluteName(const QString &name);

// The program's arguments, every one as the file system would name it.
QStringList arguments(int argc, const char *const *argv);

// Qt's file dialog lists names in its own, lossy form. The name of the file
// it means: `name` itself when the file system has it, else the one entry of
// each folder on the way that Qt would show as that part of `name`. `name`
// unchanged when no such entry, or more than one, is there.
QString fromShownName(const QString &name);

} // namespace lpt::filenames
