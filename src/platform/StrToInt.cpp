#include "platform/StrToInt.h"

namespace {

int hexDigit(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

std::optional<quint32> hexPattern(QStringView digits)
{
    if (digits.isEmpty())
        return std::nullopt;
    quint32 value = 0;
    for (const QChar ch : digits) {
        const int d = hexDigit(ch.unicode());
        if (d < 0)
            return std::nullopt;
        // Leading zeros are free; a ninth significant digit overflows.
        if (value > 0x0FFFFFFFu)
            return std::nullopt;
        value = (value << 4) | quint32(d);
    }
    return value;
}

// Magnitude of a decimal number, stopping as soon as it leaves the range a
// signed 32-bit value can carry (2^31 for the negative end), so that a text of
// any length costs one pass and cannot overflow.
std::optional<quint64> decimalMagnitude(QStringView digits)
{
    if (digits.isEmpty())
        return std::nullopt;
    constexpr quint64 limit = quint64(1) << 31;
    quint64 value = 0;
    for (const QChar ch : digits) {
        const char16_t c = ch.unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + quint64(c - u'0');
        if (value > limit)
            return std::nullopt;
    }
    return value;
}

} // namespace

std::optional<qint32> TryStrToInt(QStringView s)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) {
        negative = s[i] == u'-';
        ++i;
    }

    // "$", "x" and "X" take one character, "0x" and "0X" two.
    const auto isX = [&](qsizetype at) { return at < s.size() && (s[at] == u'x' || s[at] == u'X'); };
    qsizetype hexStart = -1;
    if ((i < s.size() && s[i] == u'$') || isX(i))
        hexStart = i + 1;
    else if (i < s.size() && s[i] == u'0' && isX(i + 1))
        hexStart = i + 2;

    if (hexStart >= 0) {
        const auto pattern = hexPattern(s.mid(hexStart));
        if (!pattern)
            return std::nullopt;
        const quint32 bits = negative ? quint32(0) - *pattern : *pattern;
        return qint32(bits);
    }

    const auto magnitude = decimalMagnitude(s.mid(i));
    if (!magnitude)
        return std::nullopt;
    if (negative)
        return qint32(-qint64(*magnitude));
    if (*magnitude > quint64(std::numeric_limits<qint32>::max()))
        return std::nullopt;
    return qint32(*magnitude);
}

qint32 StrToIntDef(QStringView s, qint32 def)
{
    return TryStrToInt(s).value_or(def);
}
