#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <string>

// Text rules shared by the private-profile layer: how a file's bytes become
// text, how names compare, and how the text we write becomes bytes again.
namespace lpt::profile {

// What a profile file holds, decided by its first bytes. Files without a
// byte-order mark are 8-bit text in the ANSI code page of the machines the
// program was written for (Windows-1251).
enum class TextEncoding {
    Ansi, // no byte-order mark
    Utf8Bom, // EF BB BF, the rest read as UTF-8
    Utf16LE, // FF FE
    Utf16BE, // FE FF
};

TextEncoding detectEncoding(QByteArrayView fileBytes);
// Length of the byte-order mark that detectEncoding() recognised.
qsizetype byteOrderMarkSize(TextEncoding encoding);
QByteArrayView byteOrderMark(TextEncoding encoding);

// Windows-1251 in both directions. Characters it cannot hold become '?',
// one per code point, as the system's conversion does.
QString decodeAnsi(QByteArrayView bytes);
QByteArray encodeAnsi(QStringView text);
// The code point of one byte of Windows-1251 text.
char16_t ansiToUnicode(uchar byte);

// The white space that the profile functions trim: tab, LF, VT, FF, CR, blank.
constexpr bool isProfileBlank(char32_t c)
{
    return c == 0x09 || c == 0x0A || c == 0x0B || c == 0x0C || c == 0x0D || c == 0x20;
}
constexpr bool isLineBreak(char32_t c)
{
    return c == 0x0A || c == 0x0D;
}

// A caller's name or value arrives in the profile functions as a C string that
// ends up on one line: it is taken up to its first NUL, CR or LF.
QStringView cutAtLineEnd(QStringView text);
QStringView trimProfileBlanks(QStringView text);
// cutAtLineEnd, then trimProfileBlanks: how a section or key name that a caller
// passes is seen.
QStringView normalizedName(QStringView name);

// Names compare without regard to case: both sides are folded code point by
// code point (simple Unicode case folding) into UTF-16 units.
void appendFolded(char32_t codePoint, std::u16string &out);
std::u16string foldedName(QStringView name);

} // namespace lpt::profile
