#pragma once

#include <QStringView>
#include <QtGlobal>

#include <limits>
#include <optional>

// The class library's text-to-integer conversion, which every number read
// from a project file goes through. It is strict: an optional sign, then
// either decimal digits or hexadecimal digits after "$", "0x"/"0X" or "x"/"X".
// No blanks anywhere, nothing after the digits, no empty text.
//
// Decimal text must denote a value in the signed 32-bit range. Hexadecimal
// text denotes a 32-bit pattern (at most 8 significant digits, leading zeros
// do not count), so "$FFFFFFFF" is -1 and "-$1" is -1; a sign in front of a
// hexadecimal pattern negates it modulo 2^32.
std::optional<qint32> TryStrToInt(QStringView s);

// TryStrToInt, or def when the text does not convert.
qint32 StrToIntDef(QStringView s, qint32 def);
