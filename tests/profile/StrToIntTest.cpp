/*
 * Checks the conversion of text to a 32-bit integer against tables of texts and expected results.
 * Each table row goes through both TryStrToInt and StrToIntDef, so the two must agree on what is a
 * number. Texts that a row can't hold, with a NUL inside or a million digits long, have their own
 * tests below.
 */
#include "platform/StrToInt.h"

#include <gtest/gtest.h>

#include <QString>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

struct Conversion {
    // Ends at its first NUL, since the view made from this pointer alone measures its length that
    // way.
    const char16_t *text;
    std::optional<qint32> expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// Conversion.
void PrintTo(const Conversion &c, std::ostream *os)
{
    *os << '"' << QString::fromUtf16(c.text).toStdString() << '"';
}

class StrToIntTable : public ::testing::TestWithParam<Conversion> { };

TEST_P(StrToIntTable, ConvertsLikeTheClassLibrary)
{
    const Conversion &c = GetParam();
    EXPECT_EQ(TryStrToInt(QStringView(c.text)), c.expected);
    // No row expects -77, so a default returned for a valid text fails here too.
    EXPECT_EQ(StrToIntDef(QStringView(c.text), -77), c.expected.value_or(-77));
}

constexpr std::optional<qint32> fails = std::nullopt;
constexpr qint32 kMin = std::numeric_limits<qint32>::min();
constexpr qint32 kMax = std::numeric_limits<qint32>::max();

// The limit depends on the sign: 2147483648 is refused but -2147483648 is kMin. 4294967296 is
// 2^32, which would come out as 0 if the sum wrapped unnoticed.
INSTANTIATE_TEST_SUITE_P(Decimal, StrToIntTable,
    ::testing::Values(Conversion {u"0", 0}, Conversion {u"7", 7}, Conversion {u"007", 7}, Conversion {u"+7", 7},
        Conversion {u"-7", -7}, Conversion {u"-0", 0}, Conversion {u"2147483647", kMax},
        Conversion {u"2147483648", fails}, Conversion {u"-2147483648", kMin}, Conversion {u"-2147483649", fails},
        Conversion {u"0000000000002147483647", kMax}, Conversion {u"99999999999999999999999999", fails},
        Conversion {u"4294967296", fails}));

// Up to eight significant digits fill the 32-bit pattern, and the sign then negates it with
// wraparound: $FFFFFFFF is -1, -$FFFFFFFF is 1, and -$80000000 stays kMin.
INSTANTIATE_TEST_SUITE_P(Hexadecimal, StrToIntTable,
    ::testing::Values(Conversion {u"$10", 16}, Conversion {u"$ff", 255}, Conversion {u"$FF", 255},
        Conversion {u"0x1F", 31}, Conversion {u"0X1f", 31}, Conversion {u"x10", 16}, Conversion {u"X10", 16},
        Conversion {u"-$10", -16}, Conversion {u"+0x10", 16}, Conversion {u"-x1", -1}, Conversion {u"$7FFFFFFF", kMax},
        Conversion {u"$80000000", kMin}, Conversion {u"$FFFFFFFF", -1}, Conversion {u"-$FFFFFFFF", 1},
        Conversion {u"-$80000000", kMin}, Conversion {u"$00000000FF", 255}, // leading zeros are not significant digits
        Conversion {u"$100000000", fails}, // nine significant digits
        Conversion {u"0x123456789", fails}));

// The whole text must match: one sign at most, before the prefix, then at least one digit and no
// blanks.
INSTANTIATE_TEST_SUITE_P(Rejected, StrToIntTable,
    ::testing::Values(Conversion {u"", fails}, Conversion {u" 1", fails}, Conversion {u"1 ", fails},
        Conversion {u"\t1", fails}, Conversion {u"1.5", fails}, Conversion {u"1,5", fails}, Conversion {u"1e3", fails},
        Conversion {u"+", fails}, Conversion {u"-", fails}, Conversion {u"+-1", fails}, Conversion {u"--1", fails},
        Conversion {u"- 1", fails}, Conversion {u"$", fails}, Conversion {u"-$", fails}, Conversion {u"0x", fails},
        Conversion {u"x", fails}, Conversion {u"$-1", fails}, Conversion {u"$ 1", fails}, Conversion {u"$1g", fails},
        Conversion {u"0x0x1", fails}, Conversion {u"$$1", fails}, Conversion {u"12abc", fails},
        Conversion {u"abc", fails}, Conversion {u"\u0661", fails}, // Arabic-Indic one: digits are ASCII only
        Conversion {u"\uFF11", fails})); // full-width one

TEST(StrToInt, NulIsACharacterLikeAnyOther)
{
    const char16_t oneThenNul[] = {u'1', 0};
    const char16_t nulThenOne[] = {0, u'1'};
    // The explicit length keeps the NUL in the view; from the pointer alone it would be "1" and
    // convert.
    EXPECT_EQ(TryStrToInt(QStringView(oneThenNul, 2)), std::nullopt);
    EXPECT_EQ(TryStrToInt(QStringView(nulThenOne, 2)), std::nullopt);
}

TEST(StrToInt, DigitsOfAnyLengthCostOnePass)
{
    const QString longZeros = QString(1'000'000, u'0') + u"42"_s;
    EXPECT_EQ(TryStrToInt(longZeros), 42);
    // The same digits after the prefix are read in base 16, giving 66.
    EXPECT_EQ(TryStrToInt(QString(u'$' + longZeros)), 0x42);
    EXPECT_EQ(TryStrToInt(QString(1'000'000, u'9')), std::nullopt);
}

} // namespace
