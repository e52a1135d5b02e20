// TryStrToInt against a reference written the plain way: take the text apart
// into sign, prefix and digits, then check the digits and the range.
#include "platform/StrToInt.h"

#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

// Strips at most one sign, then at most one prefix; whatever is left must be digits of the chosen
// base. "-$1F" gives -31, while "$0x1" fails on its x.
std::optional<qint32> reference(const QString &text)
{
    std::u16string s = text.toStdU16String();
    bool negative = false;
    if (!s.empty() && (s[0] == u'+' || s[0] == u'-')) {
        negative = s[0] == u'-';
        s.erase(0, 1);
    }
    bool hex = false;
    if (s.rfind(u"$", 0) == 0) {
        hex = true;
        s.erase(0, 1);
    } else if (s.rfind(u"0x", 0) == 0 || s.rfind(u"0X", 0) == 0) {
        hex = true;
        s.erase(0, 2);
    } else if (s.rfind(u"x", 0) == 0 || s.rfind(u"X", 0) == 0) {
        hex = true;
        s.erase(0, 1);
    }
    if (s.empty())
        return std::nullopt;
    const std::u16string digits = hex ? u"0123456789abcdefABCDEF" : u"0123456789";
    if (s.find_first_not_of(digits) != std::u16string::npos)
        return std::nullopt;
    // Leading zeros go first so that the length check counts significant digits only; text that is
    // all zeros becomes a single "0".
    const auto significant = s.find_first_not_of(u'0');
    const std::u16string number = significant == std::u16string::npos ? u"0" : s.substr(significant);
    // Eight hex or ten decimal digits fit a long long, so std::stoll below cannot throw for range.
    if (number.size() > (hex ? 8u : 10u))
        return std::nullopt;
    const std::string ascii(number.begin(), number.end());
    const long long magnitude = std::stoll(ascii, nullptr, hex ? 16 : 10);
    if (hex) {
        // Hex digits are a 32-bit pattern, not a range-checked number: "$FFFFFFFF" gives -1, and a
        // minus sign negates modulo 2^32, so "-$FFFFFFFF" gives 1.
        const auto bits = std::uint32_t(magnitude);
        return qint32(negative ? std::uint32_t(0) - bits : bits);
    }
    // The sign is applied before the range check because the limits differ: "-2147483648" passes
    // and "2147483648" does not.
    const long long value = negative ? -magnitude : magnitude;
    if (value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    return qint32(value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // Odd first byte: the rest is UTF-16 (any unit, surrogates included);
    // otherwise Latin-1, which reaches every ASCII character and beyond.
    QString text;
    if (size > 0 && (data[0] & 1)) {
        // Units are read low byte first, and a single byte left over at the end is ignored.
        for (std::size_t i = 1; i + 1 < size; i += 2)
            text.append(QChar(char16_t(data[i] | (data[i + 1] << 8))));
    } else if (size > 0) {
        text = QString::fromLatin1(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    }
    const auto got = TryStrToInt(text);
    if (got != reference(text)) {
        std::fprintf(stderr, "fuzz_strtoint: \"%s\" converts differently\n", qPrintable(text));
        std::abort();
    }
    if (StrToIntDef(text, 12345) != got.value_or(12345))
        std::abort();
    return 0;
}
