/*
 * Pins down which value a lookup finds in a given file and which it must report as absent. Tables
 * of small files run through one parameterized test that parses the bytes, looks up a section and
 * key, and confirms that reading left the document's bytes as they were. The tables split the
 * rules into name matching, value trimming, file structure and encodings. Further tests cover
 * encoding detection, when a section counts as having keys, and the listing of names. Their rules
 * agree with the lookup: the first section of a name is the only one seen.
 */
#include "ProfileTestSupport.h"

#include <gtest/gtest.h>

#include <optional>

using namespace Qt::StringLiterals;
using lpt::profile::TextEncoding;
using profiletest::bytes;
using profiletest::parse;
using profiletest::show;
using profiletest::utf16File;

namespace {

struct ReadCase {
    const char *name;
    QByteArray file;
    QString section;
    QString key;
    std::optional<QString> expected; // nullopt: the caller's default
};

// The bytes go through show because a case may hold NULs, control characters or UTF-16, which
// would garble a failure message.
void PrintTo(const ReadCase &c, std::ostream *os)
{
    *os << c.name << ": " << show(c.file);
}

class ProfileRead : public ::testing::TestWithParam<ReadCase> { };

TEST_P(ProfileRead, FindsTheValueThePlatformFinds)
{
    const ReadCase &c = GetParam();
    const auto document = parse(c.file);
    EXPECT_EQ(document.value(c.section, c.key), c.expected);
    // Reading never changes the document.
    EXPECT_EQ(document.toBytes(), c.file);
}

// Differs from an empty string: "k=" gives an empty value that is present, while this stands for a
// lookup that finds nothing.
const std::optional<QString> missing = std::nullopt;

// Names match without regard to case, Cyrillic included, and lose the blanks around them both in
// the file and in the request. A header's name runs to the last closing bracket, so "[a]b] tail"
// is the section "a]b" and not "a", whereas a line with no closing bracket is an ordinary key line
// such as "[x=1". Lines above the first header belong to no section, not even the one with the
// empty name. The name with a NUL is built with an explicit length of 6, or it would end at the
// NUL before the parser saw it.
INSTANTIATE_TEST_SUITE_P(Names, ProfileRead,
    ::testing::Values(ReadCase {"caseOfSection", bytes("[general]\r\nNumber channel=3\r\n"), u"General"_s,
                          u"Number channel"_s, u"3"_s},
        ReadCase {"caseOfKey", bytes("[General]\r\nNUMBER CHANNEL=3\r\n"), u"GENERAL"_s, u"number channel"_s, u"3"_s},
        ReadCase {"callerNamesTrimmed", bytes("[General]\r\nk=3\r\n"), u" \tGeneral \x0B"_s, u"\x0C k\t"_s, u"3"_s},
        ReadCase {"callerNameCutAtNul", bytes("[s]\r\nk=3\r\n"), QStringView(u"s\0junk", 6).toString(), u"k"_s, u"3"_s},
        ReadCase {"blanksInsideHeader", bytes("[ General ]\r\nk=1\r\n"), u"General"_s, u"k"_s, u"1"_s},
        ReadCase {"indentedHeader", bytes("   [s]   \r\nk=1\r\n"), u"s"_s, u"k"_s, u"1"_s},
        ReadCase {"headerWithTrailingText", bytes("[s] this is ignored\r\nk=1\r\n"), u"s"_s, u"k"_s, u"1"_s},
        ReadCase {"nameUpToLastBracket", bytes("[a]b] tail\r\nk=1\r\n"), u"a]b"_s, u"k"_s, u"1"_s},
        ReadCase {"notTheFirstBracket", bytes("[a]b] tail\r\nk=1\r\n"), u"a"_s, u"k"_s, missing},
        ReadCase {"bracketLineWithoutCloseIsAKey", bytes("[s]\r\n[x=1\r\n"), u"s"_s, u"[x"_s, u"1"_s},
        ReadCase {"openWithoutCloseIsNoHeader", bytes("[s\r\nk=1\r\n"), u"s"_s, u"k"_s, missing},
        ReadCase {"emptySectionName", bytes("k=0\r\n[]\r\nk=2\r\n"), u""_s, u"k"_s, u"2"_s},
        ReadCase {"linesBeforeFirstHeaderUnreachable", bytes("k=0\r\n[s]\r\n"), u""_s, u"k"_s, missing},
        ReadCase {"cyrillicAnsiCaseless", bytes("[\xCA\xC0\xCD\xC0\xCB]\r\n\xE8\xEC\xFF=1\r\n"), u"канал"_s, u"ИМЯ"_s,
            u"1"_s},
        ReadCase {"keyTrimmedWithEveryBlank", bytes("[s]\r\n\x0B\tk \x0C= 1\r\n"), u"s"_s, u"k"_s, u"1"_s},
        ReadCase {"emptyKeyName", bytes("[s]\r\n = v\r\n"), u"s"_s, u""_s, u"v"_s},
        ReadCase {"nulInsideKeyName", bytes("[s]\r\na\0b=1\r\n"), u"s"_s, u"a"_s, missing}));

// Blanks around the value go first, then one pair of matching quotes, so blanks inside the quotes
// survive and a doubled pair loses only its outer one. A quote that is alone, unmatched or of the
// other kind stays as text. In the last case the digit 1 is spelled as an escape because a plain 1
// after \xB9 would be read as a further hex digit of that escape.
INSTANTIATE_TEST_SUITE_P(Values, ProfileRead,
    ::testing::Values(ReadCase {"trimmed", bytes("[s]\r\nk=  a b \t\r\n"), u"s"_s, u"k"_s, u"a b"_s},
        ReadCase {"equalsInValue", bytes("[s]\r\nk=a=b\r\n"), u"s"_s, u"k"_s, u"a=b"_s},
        ReadCase {"emptyValueIsNotDefault", bytes("[s]\r\nk=\r\n"), u"s"_s, u"k"_s, u""_s},
        ReadCase {"blankValueIsEmpty", bytes("[s]\r\nk=   \r\n"), u"s"_s, u"k"_s, u""_s},
        ReadCase {"doubleQuotes", bytes("[s]\r\nk=\"a b\"\r\n"), u"s"_s, u"k"_s, u"a b"_s},
        ReadCase {"singleQuotes", bytes("[s]\r\nk='a'\r\n"), u"s"_s, u"k"_s, u"a"_s},
        ReadCase {"quotesKeepInnerBlanks", bytes("[s]\r\nk= \" a \" \r\n"), u"s"_s, u"k"_s, u" a "_s},
        ReadCase {"onlyOnePairGoes", bytes("[s]\r\nk=\"\"a\"\"\r\n"), u"s"_s, u"k"_s, u"\"a\""_s},
        ReadCase {"emptyQuotes", bytes("[s]\r\nk=\"\"\r\n"), u"s"_s, u"k"_s, u""_s},
        ReadCase {"loneQuote", bytes("[s]\r\nk=\"\r\n"), u"s"_s, u"k"_s, u"\""_s},
        ReadCase {"mixedQuotesStay", bytes("[s]\r\nk=\"a'\r\n"), u"s"_s, u"k"_s, u"\"a'"_s},
        ReadCase {"quoteOnOneSideStays", bytes("[s]\r\nk=\"a\r\n"), u"s"_s, u"k"_s, u"\"a"_s},
        ReadCase {"nulInValue", bytes("[s]\r\nk=a\0b\r\n"), u"s"_s, u"k"_s, QStringView(u"a\0b", 3).toString()},
        ReadCase {"ansiValue", bytes("[s]\r\nk=\xCA\xE0\xED\xE0\xEB \xB9\x31\r\n"), u"s"_s, u"k"_s, u"Канал №1"_s}));

// The first match decides, even when it leads nowhere: a bare "k" hides a later "k=2", so the key
// counts as missing. Likewise only the first [s] is searched, and a key found only in a later [S]
// is not merged in. CR, LF and mixed runs of them separate lines, and the last line needs no
// break.
INSTANTIATE_TEST_SUITE_P(Structure, ProfileRead,
    ::testing::Values(ReadCase {"missingKey", bytes("[s]\r\nk=1\r\n"), u"s"_s, u"j"_s, missing},
        ReadCase {"missingSection", bytes("[s]\r\nk=1\r\n"), u"t"_s, u"k"_s, missing},
        ReadCase {"emptyFile", bytes(""), u"s"_s, u"k"_s, missing},
        ReadCase {"keyWithoutEquals", bytes("[s]\r\nk\r\n"), u"s"_s, u"k"_s, missing},
        ReadCase {"bareKeyShadowsLaterOne", bytes("[s]\r\nk\r\nk=2\r\n"), u"s"_s, u"k"_s, missing},
        ReadCase {"commentIsNoKey", bytes("[s]\r\n;k=1\r\n"), u"s"_s, u";k"_s, missing},
        ReadCase {"indentedComment", bytes("[s]\r\n  ;k=1\r\nk=2\r\n"), u"s"_s, u"k"_s, u"2"_s},
        ReadCase {"firstKeyWins", bytes("[s]\r\nk=1\r\nK=2\r\n"), u"s"_s, u"k"_s, u"1"_s},
        ReadCase {"firstSectionWins", bytes("[s]\r\nk=1\r\n[S]\r\nk=2\r\nj=3\r\n"), u"s"_s, u"k"_s, u"1"_s},
        ReadCase {"laterDuplicateNotMerged", bytes("[s]\r\nk=1\r\n[S]\r\nj=3\r\n"), u"s"_s, u"j"_s, missing},
        ReadCase {"keyOfNextSectionNotSeen", bytes("[a]\r\n[b]\r\nk=1\r\n"), u"a"_s, u"k"_s, missing},
        ReadCase {"blankLinesAnywhere", bytes("\r\n\r\n[s]\r\n\r\n\r\nk=1\r\n\r\n"), u"s"_s, u"k"_s, u"1"_s},
        ReadCase {"crOnly", bytes("[a]\rk=1\r[s]\rj=2"), u"s"_s, u"j"_s, u"2"_s},
        ReadCase {"lfOnly", bytes("[a]\nk=1\n[s]\nj=2\n"), u"s"_s, u"j"_s, u"2"_s},
        ReadCase {"lfCrRuns", bytes("[s]\n\r\n\rk=1\n\r"), u"s"_s, u"k"_s, u"1"_s},
        ReadCase {"noFinalLineBreak", bytes("[s]\r\nk=1"), u"s"_s, u"k"_s, u"1"_s},
        ReadCase {"nulBytesAround", bytes("\0\0junk\0\r\n[s]\r\n\0\r\nk=1\r\n\0"), u"s"_s, u"k"_s, u"1"_s}));

// A byte-order mark counts only at the very start; further on it becomes part of the key's name,
// so "k" is not found. With a UTF-16 file of odd length the spare last byte does not disturb
// reading, and the shared test also requires it to be written back.
INSTANTIATE_TEST_SUITE_P(Encodings, ProfileRead,
    ::testing::Values(ReadCase {"utf8BomSkipped", bytes("\xEF\xBB\xBF[s]\r\nk=1\r\n"), u"s"_s, u"k"_s, u"1"_s},
        ReadCase {"utf8BomDecodesUtf8", bytes("\xEF\xBB\xBF[\xD0\x9A]\r\nk=\xD0\xB9\r\n"), u"к"_s, u"k"_s, u"й"_s},
        ReadCase {"utf16LE", utf16File(u"[Канал]\r\nk= \"1\" \r\n"_s, false), u"КАНАЛ"_s, u"K"_s, u"1"_s},
        ReadCase {"utf16BE", utf16File(u"[s]\nk=\u20AC\n"_s, true), u"s"_s, u"k"_s, u"€"_s},
        ReadCase {"utf16OddByteKept", utf16File(u"[s]\r\nk=1"_s, false) + '\x7F', u"s"_s, u"k"_s, u"1"_s},
        ReadCase {"bomInTheMiddleIsText", bytes("[s]\r\n\xEF\xBB\xBFk=1\r\n"), u"s"_s, u"k"_s, missing}));

TEST(ProfileEncoding, IsTakenFromTheByteOrderMark)
{
    EXPECT_EQ(parse(bytes("[s]")).encoding(), TextEncoding::Ansi);
    EXPECT_EQ(parse(bytes("\xEF\xBB\xBF")).encoding(), TextEncoding::Utf8Bom);
    EXPECT_EQ(parse(bytes("\xFF\xFE")).encoding(), TextEncoding::Utf16LE);
    EXPECT_EQ(parse(bytes("\xFE\xFF")).encoding(), TextEncoding::Utf16BE);
    // Half a UTF-16 mark is no mark, so a lone 0xFF is ordinary text.
    EXPECT_EQ(parse(bytes("\xFF")).encoding(), TextEncoding::Ansi);
}

struct KeysCase {
    const char *name;
    QByteArray file;
    bool hasKeys;
};

void PrintTo(const KeysCase &c, std::ostream *os)
{
    *os << c.name << ": " << show(c.file);
}

class SectionPresence : public ::testing::TestWithParam<KeysCase> { };

TEST_P(SectionPresence, NeedsAKeyWithEquals)
{
    // The section asked for is always General, so the cases differ only in what the file holds.
    EXPECT_EQ(parse(GetParam().file).hasKeys(u"General"), GetParam().hasKeys);
}

// One line with an equals sign is enough, even with an empty value or an empty key name; comments
// and bare keys do not count. With two General sections only the first is looked at, so its being
// empty gives false although the second has a key. Keys above the first header are not counted
// either.
INSTANTIATE_TEST_SUITE_P(Cases, SectionPresence,
    ::testing::Values(KeysCase {"missing", bytes("[Other]\r\nk=1\r\n"), false},
        KeysCase {"headerOnly", bytes("[General]\r\n"), false},
        KeysCase {"blankLines", bytes("[General]\r\n\r\n\r\n[Other]\r\nk=1\r\n"), false},
        KeysCase {"bareKey", bytes("[General]\r\nNumber channel\r\n"), false},
        KeysCase {"comment", bytes("[General]\r\n;Number channel=2\r\n"), false},
        KeysCase {"emptyValue", bytes("[General]\r\nNumber channel=\r\n"), true},
        KeysCase {"emptyKeyName", bytes("[General]\r\n=2\r\n"), true},
        KeysCase {"lowerCase", bytes("[general]\r\nnumber channel=2\r\n"), true},
        KeysCase {"firstOfDuplicatesIsEmpty", bytes("[General]\r\n[General]\r\nk=1\r\n"), false},
        KeysCase {"preambleKeys", bytes("k=1\r\n[General]\r\n"), false}));

TEST(ProfileListing, NamesSectionsAndKeysInFileOrder)
{
    // Asking for "b" reaches [B], the first match, so z from the later [b] is absent from its
    // keys. The comment and the bare line are left out as well, and x=0 stands before any section.
    // The section [ a ] has no keys and gives the same empty list as a name that is not there.
    const auto document = parse(bytes("x=0\r\n[B]\r\nk=1\r\n;c=2\r\nbare\r\n j = 3\r\n[ a ]\r\n[b]\r\nz=9\r\n"));
    EXPECT_EQ(document.sectionNames(), (QStringList {u"B"_s, u"a"_s, u"b"_s}));
    EXPECT_EQ(document.keyNames(u"b"), (QStringList {u"k"_s, u"j"_s}));
    EXPECT_EQ(document.keyNames(u"A"), QStringList());
    EXPECT_EQ(document.keyNames(u"none"), QStringList());
}

} // namespace
