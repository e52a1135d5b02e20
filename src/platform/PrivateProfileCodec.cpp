/*
 * Turns file bytes into text and back, and puts names into a form that can be compared. The first
 * bytes select the encoding; 8-bit text goes through one Windows-1251 table in both directions,
 * read by index when decoding and searched when encoding. A caller's name is cut and trimmed as a
 * view of the caller's own characters, which must outlive it, while folding builds a new string.
 * No function keeps state between calls.
 */
#include "platform/PrivateProfileCodec.h"

#include <QChar>

#include <array>

namespace lpt::profile {

namespace {

// Windows-1251, bytes 0x80..0xBF; 0xC0..0xFF are U+0410..U+044F in order.
// 0x98 is unassigned in the code page; the system maps it to U+0098.
constexpr std::array<char16_t, 64> kAnsiHigh = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F, // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, // B8
};

char ansiFromUnicode(char32_t cp)
{
    if (cp < 0x80)
        return char(cp);
    if (cp >= 0x0410 && cp <= 0x044F)
        return char(0xC0 + (cp - 0x0410));
    // The position in the table gives the byte back: U+20AC stands at index 8, so it becomes 0x88.
    // The search is linear, but ASCII and U+0410..U+044F have already returned by now.
    for (std::size_t i = 0; i < kAnsiHigh.size(); ++i) {
        if (kAnsiHigh[i] == cp)
            return char(0x80 + i);
    }
    return '?';
}

} // namespace

char16_t ansiToUnicode(uchar byte)
{
    if (byte < 0x80)
        return byte;
    if (byte >= 0xC0)
        return char16_t(0x0410 + (byte - 0xC0));
    return kAnsiHigh[byte - 0x80];
}

TextEncoding detectEncoding(QByteArrayView b)
{
    // The length is tested before a byte is read, so empty and one-byte files fall through to
    // Ansi. The uchar casts matter where char is signed: 0xEF would otherwise compare as a
    // negative number.
    if (b.size() >= 3 && uchar(b[0]) == 0xEF && uchar(b[1]) == 0xBB && uchar(b[2]) == 0xBF)
        return TextEncoding::Utf8Bom;
    if (b.size() >= 2 && uchar(b[0]) == 0xFF && uchar(b[1]) == 0xFE)
        return TextEncoding::Utf16LE;
    if (b.size() >= 2 && uchar(b[0]) == 0xFE && uchar(b[1]) == 0xFF)
        return TextEncoding::Utf16BE;
    return TextEncoding::Ansi;
}

qsizetype byteOrderMarkSize(TextEncoding encoding)
{
    return byteOrderMark(encoding).size();
}

QByteArrayView byteOrderMark(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Ansi:
        return {};
    case TextEncoding::Utf8Bom:
        return QByteArrayView("\xEF\xBB\xBF", 3);
    case TextEncoding::Utf16LE:
        return QByteArrayView("\xFF\xFE", 2);
    case TextEncoding::Utf16BE:
        return QByteArrayView("\xFE\xFF", 2);
    }
    return {};
}

QString decodeAnsi(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        out[i] = QChar(ansiToUnicode(uchar(bytes[i])));
    return text;
}

QByteArray encodeAnsi(QStringView text)
{
    // One byte per UTF-16 unit is the upper bound. A surrogate pair yields a single byte, so the
    // unused tail is cut off at the end.
    QByteArray bytes(text.size(), Qt::Uninitialized);
    char *out = bytes.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t cp = text[i].unicode();
        if (QChar::isHighSurrogate(cp) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        *out++ = ansiFromUnicode(cp);
    }
    bytes.truncate(out - bytes.constData());
    return bytes;
}

QStringView cutAtLineEnd(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == 0 || isLineBreak(c))
            return text.first(i);
    }
    return text;
}

QStringView trimProfileBlanks(QStringView text)
{
    qsizetype b = 0;
    qsizetype e = text.size();
    while (b < e && isProfileBlank(text[b].unicode()))
        ++b;
    while (e > b && isProfileBlank(text[e - 1].unicode()))
        --e;
    return text.sliced(b, e - b);
}

QStringView normalizedName(QStringView name)
{
    // The cut has to come first. For a line feed followed by "name" it leaves an empty name;
    // trimming first would drop the line feed and let "name" through.
    return trimProfileBlanks(cutAtLineEnd(name));
}

void appendFolded(char32_t codePoint, std::u16string &out)
{
    const char32_t folded = QChar::toCaseFolded(codePoint);
    if (QChar::requiresSurrogates(folded)) {
        out.push_back(QChar::highSurrogate(folded));
        out.push_back(QChar::lowSurrogate(folded));
    } else {
        out.push_back(char16_t(folded));
    }
}

std::u16string foldedName(QStringView name)
{
    std::u16string out;
    out.reserve(std::size_t(name.size()));
    for (qsizetype i = 0; i < name.size(); ++i) {
        char32_t cp = name[i].unicode();
        // ASCII letters are folded here without a Unicode lookup: 'A' (65) becomes 'a' (97). An
        // unpaired surrogate fails the pair test below and is folded as a unit by itself.
        if (cp < 0x80) {
            out.push_back(char16_t((cp >= u'A' && cp <= u'Z') ? cp + 32 : cp));
            continue;
        }
        if (QChar::isHighSurrogate(cp) && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(name[i], name[i + 1]);
            ++i;
        }
        appendFolded(cp, out);
    }
    return out;
}

} // namespace lpt::profile
