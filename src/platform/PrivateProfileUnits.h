#pragma once

#include "platform/PrivateProfileCodec.h"

#include <QByteArray>
#include <QString>

#include <string>

// How a document of each code-unit width stores its text: the conversions
// between its units and QString, case folding of non-ASCII names, and the
// file bytes around the units.
namespace lpt::profile::detail {

// ANSI and UTF-8 files: the bytes after the byte-order mark, as they are.
struct Units8 {
    using Unit = uchar;
    using Storage = QByteArray;

    static QString decode(TextEncoding encoding, const Unit *p, qsizetype n);
    static Storage encode(TextEncoding encoding, QStringView text);
    static Storage ascii(const char *text) { return QByteArray(text); }
    static void foldNonAscii(TextEncoding encoding, const Unit *p, qsizetype n, std::u16string &out);
    // Whether the units, folded, are `folded`; scratch is working space.
    static bool equalsFolded(
        TextEncoding encoding, const Unit *p, qsizetype n, const std::u16string &folded, std::u16string &scratch);
    static QByteArray toBytes(TextEncoding encoding, const Storage &text, const QByteArray &tail);
};

// UTF-16 files: the units after the byte-order mark in native order; an odd
// last byte is kept aside and written back.
struct Units16 {
    using Unit = char16_t;
    using Storage = QString;

    static QString decode(TextEncoding encoding, const Unit *p, qsizetype n);
    static Storage encode(TextEncoding encoding, QStringView text);
    static Storage ascii(const char *text) { return QString::fromLatin1(text); }
    static void foldNonAscii(TextEncoding encoding, const Unit *p, qsizetype n, std::u16string &out);
    static bool equalsFolded(
        TextEncoding encoding, const Unit *p, qsizetype n, const std::u16string &folded, std::u16string &scratch);
    static QByteArray toBytes(TextEncoding encoding, const Storage &text, const QByteArray &tail);
    // The units of a UTF-16 file's bytes after the mark; the odd byte goes to tail.
    static Storage fromBytes(TextEncoding encoding, const QByteArray &bytes, QByteArray &tail);
};

} // namespace lpt::profile::detail
