/*
 * Converts between a document's stored units and QString, folded names or whole file bytes, for
 * 8-bit and UTF-16 text. Name comparison first tries a pass over ASCII units that allocates
 * nothing, and decodes and folds the name only when that pass cannot decide. ANSI needs no such
 * fallback, since a table folds each byte to one unit. The folding functions append to their
 * output, so callers reusing a buffer must clear it.
 */
#include "platform/PrivateProfileUnits.h"

#include <array>
#include <cstring>

namespace lpt::profile::detail {

namespace {

// Every Windows-1251 character folds to one BMP unit, so 8-bit names compare
// byte by byte through this table.
const std::array<char16_t, 256> &ansiFolded()
{
    // Built once, on first use; the language makes that initialization thread-safe, and the table
    // is only read afterwards.
    static const std::array<char16_t, 256> table = [] {
        std::array<char16_t, 256> t {};
        // The counter is an int because a uchar would wrap from 255 to 0 and never end the loop.
        for (int b = 0; b < 256; ++b)
            t[std::size_t(b)] = char16_t(QChar::toCaseFolded(char32_t(ansiToUnicode(uchar(b)))));
        return t;
    }();
    return table;
}

char16_t foldAscii(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
}

// The result is final only if ascii comes back true; otherwise the caller has to fold the name in
// full and compare again.
template<typename Unit> bool asciiEqualsFolded(const Unit *p, qsizetype n, const std::u16string &folded, bool &ascii)
{
    ascii = true;
    // Different lengths settle the matter for ASCII names only. In UTF-8 one accented letter takes
    // two bytes but may fold to one unit, so the rest is searched for such bytes.
    if (std::size_t(n) != folded.size()) {
        for (qsizetype i = 0; i < n && ascii; ++i)
            ascii = p[i] < 0x80;
        return false;
    }
    for (qsizetype i = 0; i < n; ++i) {
        if (p[i] >= 0x80) {
            ascii = false;
            return false;
        }
        // Final even if non-ASCII units follow: everything up to here is ASCII and folds one to
        // one, so the positions line up.
        if (foldAscii(p[i]) != folded[std::size_t(i)])
            return false;
    }
    return true;
}

} // namespace

QString Units8::decode(TextEncoding encoding, const Unit *p, qsizetype n)
{
    const QByteArrayView bytes(p, n);
    return encoding == TextEncoding::Utf8Bom ? QString::fromUtf8(bytes) : decodeAnsi(bytes);
}

QByteArray Units8::encode(TextEncoding encoding, QStringView text)
{
    return encoding == TextEncoding::Utf8Bom ? text.toUtf8() : encodeAnsi(text);
}

void Units8::foldNonAscii(TextEncoding encoding, const Unit *p, qsizetype n, std::u16string &out)
{
    if (encoding == TextEncoding::Utf8Bom) {
        // Decoded as a whole, since a UTF-8 character may span several bytes and cannot be folded
        // byte by byte.
        out += foldedName(QString::fromUtf8(QByteArrayView(p, n)));
        return;
    }
    const auto &table = ansiFolded();
    for (qsizetype i = 0; i < n; ++i)
        out.push_back(table[p[i]]);
}

bool Units8::equalsFolded(
    TextEncoding encoding, const Unit *p, qsizetype n, const std::u16string &folded, std::u16string &scratch)
{
    if (encoding == TextEncoding::Ansi) {
        // One byte folds to exactly one unit, so a different length rules out a match.
        if (std::size_t(n) != folded.size())
            return false;
        const auto &table = ansiFolded();
        for (qsizetype i = 0; i < n; ++i) {
            if (table[p[i]] != folded[std::size_t(i)])
                return false;
        }
        return true;
    }
    bool ascii = true;
    const bool equal = asciiEqualsFolded(p, n, folded, ascii);
    if (ascii)
        return equal;
    // foldNonAscii appends, so what an earlier comparison left would spoil this one.
    scratch.clear();
    foldNonAscii(encoding, p, n, scratch);
    return scratch == folded;
}

QByteArray Units8::toBytes(TextEncoding encoding, const Storage &text, const QByteArray &)
{
    if (encoding == TextEncoding::Ansi)
        return text; // shared, not copied
    QByteArray bytes;
    bytes.reserve(byteOrderMarkSize(encoding) + text.size());
    bytes += byteOrderMark(encoding);
    bytes += text;
    return bytes;
}

QString Units16::decode(TextEncoding, const Unit *p, qsizetype n)
{
    // Makes a copy, so the returned string outlives later edits of the document.
    return QString(reinterpret_cast<const QChar *>(p), n);
}

QString Units16::encode(TextEncoding, QStringView text)
{
    return text.toString();
}

void Units16::foldNonAscii(TextEncoding, const Unit *p, qsizetype n, std::u16string &out)
{
    out += foldedName(QStringView(p, n));
}

bool Units16::equalsFolded(
    TextEncoding encoding, const Unit *p, qsizetype n, const std::u16string &folded, std::u16string &scratch)
{
    bool ascii = true;
    const bool equal = asciiEqualsFolded(p, n, folded, ascii);
    if (ascii)
        return equal;
    scratch.clear();
    foldNonAscii(encoding, p, n, scratch);
    return scratch == folded;
}

QByteArray Units16::toBytes(TextEncoding encoding, const Storage &text, const QByteArray &tail)
{
    const bool bigEndian = encoding == TextEncoding::Utf16BE;
    const QByteArrayView bom = byteOrderMark(encoding);
    // The buffer starts uninitialized; mark, units and tail must together fill it exactly.
    QByteArray bytes(bom.size() + 2 * text.size() + tail.size(), Qt::Uninitialized);
    char *out = bytes.data();
    std::memcpy(out, bom.data(), std::size_t(bom.size()));
    out += bom.size();
    // Bytes are split by shifting, so the host's own byte order does not matter: unit 0x0416 is
    // written as 04 16 in big endian and 16 04 in little endian.
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        *out++ = char(bigEndian ? (u >> 8) : (u & 0xFF));
        *out++ = char(bigEndian ? (u & 0xFF) : (u >> 8));
    }
    if (!tail.isEmpty())
        std::memcpy(out, tail.constData(), std::size_t(tail.size()));
    return bytes;
}

QString Units16::fromBytes(TextEncoding encoding, const QByteArray &bytes, QByteArray &tail)
{
    const bool bigEndian = encoding == TextEncoding::Utf16BE;
    const qsizetype bom = byteOrderMarkSize(encoding);
    // Rounds down, leaving an odd last byte for tail. With 7 bytes and a 2-byte mark there are 2
    // units, and tail gets the one byte at offset 6.
    const qsizetype units = (bytes.size() - bom) / 2;
    QString text(units, Qt::Uninitialized);
    const auto *in = reinterpret_cast<const uchar *>(bytes.constData()) + bom;
    QChar *out = text.data();
    for (qsizetype i = 0; i < units; ++i, in += 2)
        out[i] = QChar(char16_t(bigEndian ? (in[0] << 8) | in[1] : (in[1] << 8) | in[0]));
    tail = bytes.sliced(bom + 2 * units);
    return text;
}

} // namespace lpt::profile::detail
