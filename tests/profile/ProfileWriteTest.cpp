/*
 * Checks that an edit of a section-and-key text file changes only the bytes it has to. In the
 * table tests, parse turns the bytes before into a document, apply runs the listed writes and
 * erases on it in order, and the result is compared byte for byte with the bytes after, then
 * parsed again to see that lookups agree. The separate tests cover the reported results, the size
 * limit and section lookups after long series of edits.
 */
#include "ProfileTestSupport.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <vector>

using namespace Qt::StringLiterals;
using lpt::profile::EditResult;
using profiletest::bytes;
using profiletest::parse;
using profiletest::show;
using profiletest::utf16File;

namespace {

// One call of the program: a write when key is set, else an erase.
struct Op {
    QString section;
    // No key means an erase. An empty string could not stand for that, since an empty key is a
    // valid name: emptyNames writes one and expects the line "=1".
    std::optional<QString> key;
    QString value;
};

Op write(const QString &section, const QString &key, const QString &value)
{
    return {section, key, value};
}

// "1", NUL, "2": a value whose C string would end after "1".
const char16_t kNulInside[] = {u'1', 0, u'2'};
const QString nulInside = QStringView(kNulInside, 3).toString();

Op erase(const QString &section)
{
    return {section, std::nullopt, QString()};
}

struct WriteCase {
    const char *name;
    QByteArray before;
    std::vector<Op> ops;
    QByteArray after;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// WriteCase; without it a failure would print the struct as raw bytes.
void PrintTo(const WriteCase &c, std::ostream *os)
{
    *os << c.name;
}

void apply(lpt::profile::PrivateProfile &document, const std::vector<Op> &ops)
{
    for (const Op &op : ops) {
        if (op.key) {
            EXPECT_NE(document.setValue(op.section, *op.key, op.value), EditResult::Refused);
        } else {
            // The result goes unchecked because erasing a missing section is a valid case here;
            // missingSection expects the same bytes back.
            document.eraseSection(op.section);
        }
    }
}

class ProfileWrite : public ::testing::TestWithParam<WriteCase> { };

TEST_P(ProfileWrite, ChangesOnlyWhatIsWritten)
{
    const WriteCase &c = GetParam();
    auto document = parse(c.before);
    apply(document, c.ops);
    EXPECT_EQ(show(document.toBytes()), show(c.after));
    // The document reads its own result as a file read afresh would.
    const auto reread = parse(document.toBytes());
    for (const Op &op : c.ops) {
        if (op.key) {
            EXPECT_EQ(document.value(op.section, *op.key), reread.value(op.section, *op.key)) << show(op.key->toUtf8());
        }
    }
}

// A changed line is rebuilt as the file's own spelling of the key, "=", the new value and CR LF: "
// KEY = 1 " becomes "KEY=2", and a line that ended in LF or in nothing gets CR LF while its
// neighbours keep theirs. Names match without regard to case and the first match wins: with k=1
// and K=2 in [a] and k=3 in [A], writing 9 changes just k=1.
INSTANTIATE_TEST_SUITE_P(InPlace, ProfileWrite,
    ::testing::Values(WriteCase {"changesValue", bytes("[s]\r\nk=1\r\nj=2\r\n"), {write(u"s"_s, u"k"_s, u"5"_s)},
                          bytes("[s]\r\nk=5\r\nj=2\r\n")},
        WriteCase {"keepsFileSpellingDropsIndent", bytes("[s]\r\n  KEY = 1 \r\n"), {write(u"S"_s, u"key"_s, u"2"_s)},
            bytes("[s]\r\nKEY=2\r\n")},
        WriteCase {"writtenLineGetsCrLf", bytes("[s]\nk=1\nj=2\n"), {write(u"s"_s, u"k"_s, u"5"_s)},
            bytes("[s]\nk=5\r\nj=2\n")},
        WriteCase {
            "lastLineWithoutBreak", bytes("[s]\r\nk=1"), {write(u"s"_s, u"k"_s, u"5"_s)}, bytes("[s]\r\nk=5\r\n")},
        WriteCase {"blankLinesAfterKeyStay", bytes("[s]\r\nk=1\r\n\r\n\r\n[t]\r\n"), {write(u"s"_s, u"k"_s, u"2"_s)},
            bytes("[s]\r\nk=2\r\n\r\n\r\n[t]\r\n")},
        WriteCase {"bareKeyGetsValue", bytes("[s]\r\nk\r\n"), {write(u"s"_s, u"k"_s, u"1"_s)}, bytes("[s]\r\nk=1\r\n")},
        WriteCase {"firstSectionFirstKey", bytes("[a]\r\nk=1\r\nK=2\r\n[A]\r\nk=3\r\n"),
            {write(u"a"_s, u"k"_s, u"9"_s)}, bytes("[a]\r\nk=9\r\nK=2\r\n[A]\r\nk=3\r\n")},
        WriteCase {"commentsAndUnknownKeysUntouched",
            bytes("; made by hand\r\n[General]\r\n; count\r\nNumber channel=1\r\nAuthor = me\r\n[X]\r\ny=1\r\n"),
            {write(u"general"_s, u"number channel"_s, u"2"_s)},
            bytes("; made by hand\r\n[General]\r\n; count\r\nNumber channel=2\r\nAuthor = me\r\n[X]\r\ny=1\r\n")},
        WriteCase {
            "sameValueSameBytes", bytes("[s]\r\nk=1\r\n"), {write(u"s"_s, u"k"_s, u"1"_s)}, bytes("[s]\r\nk=1\r\n")}));

// A new key goes after the last line of its section that is not blank, be it a key, a comment or
// the header itself, so z=3 lands between x=1 and the two empty lines in
// beforeBlankLinesOfSection. If that line has no break, as "[a]" at the end of the file, CR LF is
// added first, or the key would run into it.
INSTANTIATE_TEST_SUITE_P(NewKey, ProfileWrite,
    ::testing::Values(WriteCase {"beforeNextHeader", bytes("[a]\r\nx=1\r\n[b]\r\ny=2\r\n"),
                          {write(u"a"_s, u"z"_s, u"3"_s)}, bytes("[a]\r\nx=1\r\nz=3\r\n[b]\r\ny=2\r\n")},
        WriteCase {"beforeBlankLinesOfSection", bytes("[a]\r\nx=1\r\n\r\n\r\n[b]\r\n"), {write(u"a"_s, u"z"_s, u"3"_s)},
            bytes("[a]\r\nx=1\r\nz=3\r\n\r\n\r\n[b]\r\n")},
        WriteCase {"afterTrailingComment", bytes("[a]\r\nx=1\r\n; note\r\n\r\n[b]\r\n"),
            {write(u"a"_s, u"z"_s, u"3"_s)}, bytes("[a]\r\nx=1\r\n; note\r\nz=3\r\n\r\n[b]\r\n")},
        WriteCase {"afterBareKey", bytes("[a]\r\nx\r\n[b]\r\n"), {write(u"a"_s, u"z"_s, u"3"_s)},
            bytes("[a]\r\nx\r\nz=3\r\n[b]\r\n")},
        WriteCase {"rightAfterHeader", bytes("[a]\r\n\r\n[b]\r\n"), {write(u"a"_s, u"z"_s, u"3"_s)},
            bytes("[a]\r\nz=3\r\n\r\n[b]\r\n")},
        WriteCase {"headerWithoutBreakAtEnd", bytes("[a]"), {write(u"a"_s, u"z"_s, u"3"_s)}, bytes("[a]\r\nz=3\r\n")},
        WriteCase {"lastLineWithoutBreak", bytes("[a]\r\nx=1"), {write(u"a"_s, u"z"_s, u"3"_s)},
            bytes("[a]\r\nx=1\r\nz=3\r\n")},
        WriteCase {"keepsLfOfOtherLines", bytes("[a]\nx=1\n[b]\n"), {write(u"a"_s, u"z"_s, u"3"_s)},
            bytes("[a]\nx=1\nz=3\r\n[b]\n")},
        WriteCase {"keysInCallOrder", bytes(""),
            {write(u"s"_s, u"Duration"_s, u"1"_s), write(u"s"_s, u"Start"_s, u"0"_s),
                write(u"s"_s, u"Delay"_s, u"0"_s)},
            bytes("[s]\r\nDuration=1\r\nStart=0\r\nDelay=0\r\n")}));

// A section that is not found is appended at the very end, after any blank lines. Names lose
// blanks and tabs at both ends; a value keeps its blanks but stops at the first line break or NUL,
// so "1\r\n[x]\r\ny=2" stores 1 and adds no lines of its own. In nameWithBracket the header
// "[a]b]" must be read past its first closing bracket, or the second write would add another
// section.
INSTANTIATE_TEST_SUITE_P(NewSection, ProfileWrite,
    ::testing::Values(WriteCase {"emptyFile", bytes(""), {write(u"s"_s, u"k"_s, u"v"_s)}, bytes("[s]\r\nk=v\r\n")},
        WriteCase {
            "atEnd", bytes("[a]\r\nx=1\r\n"), {write(u"b"_s, u"y"_s, u"2"_s)}, bytes("[a]\r\nx=1\r\n[b]\r\ny=2\r\n")},
        WriteCase {"breakAddedFirst", bytes("[a]\r\nx=1"), {write(u"b"_s, u"y"_s, u"2"_s)},
            bytes("[a]\r\nx=1\r\n[b]\r\ny=2\r\n")},
        WriteCase {"afterTrailingBlankLines", bytes("[a]\r\nx=1\r\n\r\n"), {write(u"b"_s, u"y"_s, u"2"_s)},
            bytes("[a]\r\nx=1\r\n\r\n[b]\r\ny=2\r\n")},
        WriteCase {"afterPreambleOnly", bytes("; only a comment"), {write(u"b"_s, u"y"_s, u"2"_s)},
            bytes("; only a comment\r\n[b]\r\ny=2\r\n")},
        WriteCase {"namesTrimmed", bytes(""), {write(u" \ts "_s, u" k\t"_s, u"v"_s)}, bytes("[s]\r\nk=v\r\n")},
        WriteCase {"valueKeptWithBlanks", bytes(""), {write(u"s"_s, u"k"_s, u" v "_s)}, bytes("[s]\r\nk= v \r\n")},
        WriteCase {
            "valueCutAtLineBreak", bytes(""), {write(u"s"_s, u"k"_s, u"1\r\n[x]\r\ny=2"_s)}, bytes("[s]\r\nk=1\r\n")},
        WriteCase {"valueCutAtNul", bytes(""), {write(u"s"_s, u"k"_s, nulInside)}, bytes("[s]\r\nk=1\r\n")},
        WriteCase {"nameWithBracket", bytes(""), {write(u"a]b"_s, u"k"_s, u"1"_s), write(u"A]B"_s, u"j"_s, u"2"_s)},
            bytes("[a]b]\r\nk=1\r\nj=2\r\n")},
        WriteCase {"emptyNames", bytes(""), {write(u""_s, u""_s, u"1"_s)}, bytes("[]\r\n=1\r\n")},
        WriteCase {
            "preambleIsNoSection", bytes("k=0\r\n"), {write(u""_s, u"k"_s, u"1"_s)}, bytes("k=0\r\n[]\r\nk=1\r\n")}));

// An erase takes the first section of that name, from its header up to the next header or the end
// of the file, comments and blank lines included. Later namesakes stay: with [a], [x] and [A], the
// first erase drops [a] and the second finds [A]. A write after an erase therefore changes the
// namesake if there is one and appends a new section otherwise.
INSTANTIATE_TEST_SUITE_P(Erase, ProfileWrite,
    ::testing::Values(WriteCase {"wholeSection", bytes("[a]\r\nx=1\r\n; c\r\n\r\n[b]\r\ny=2\r\n"), {erase(u"A"_s)},
                          bytes("[b]\r\ny=2\r\n")},
        WriteCase {"lastSection", bytes("[a]\r\nx=1\r\n[b]\r\ny=2"), {erase(u"b"_s)}, bytes("[a]\r\nx=1\r\n")},
        WriteCase {"middleSection", bytes("[a]\r\n[b]\r\ny=2\r\n[c]\r\n"), {erase(u"b"_s)}, bytes("[a]\r\n[c]\r\n")},
        WriteCase {"indentedHeader", bytes("[a]\r\n  [b] x \r\ny=2\r\n[c]"), {erase(u"b"_s)}, bytes("[a]\r\n[c]")},
        WriteCase {
            "keepsPreamble", bytes("; top\r\nk=0\r\n[a]\r\nx=1\r\n"), {erase(u"a"_s)}, bytes("; top\r\nk=0\r\n")},
        WriteCase {"missingSection", bytes("[a]\r\nx=1\r\n"), {erase(u"b"_s)}, bytes("[a]\r\nx=1\r\n")},
        WriteCase {
            "firstOfDuplicates", bytes("[a]\r\nk=1\r\n[A]\r\nk=3\r\n"), {erase(u"a"_s)}, bytes("[A]\r\nk=3\r\n")},
        WriteCase {"thenWriteFindsSecond", bytes("[a]\r\nk=1\r\n[A]\r\nk=3\r\n"),
            {erase(u"a"_s), write(u"a"_s, u"k"_s, u"4"_s)}, bytes("[A]\r\nk=4\r\n")},
        WriteCase {"thenWriteAppends", bytes("[a]\r\nk=1\r\n[b]\r\nj=1\r\n"),
            {erase(u"a"_s), write(u"a"_s, u"k"_s, u"2"_s)}, bytes("[b]\r\nj=1\r\n[a]\r\nk=2\r\n")},
        WriteCase {"eraseTwiceRemovesBoth", bytes("[a]\r\n[x]\r\n[A]\r\n"), {erase(u"a"_s), erase(u"a"_s)},
            bytes("[x]\r\n")}));

INSTANTIATE_TEST_SUITE_P(Encodings, ProfileWrite,
    ::testing::Values(WriteCase {"ansiCyrillic", bytes("[s]\r\n"), {write(u"s"_s, u"имя"_s, u"Канал №1"_s)},
                          bytes("[s]\r\n\xE8\xEC\xFF=\xCA\xE0\xED\xE0\xEB \xB9\x31\r\n")},
        WriteCase {
            "ansiUnmappable", bytes(""), {write(u"s"_s, u"k"_s, u"a\u65E5\U0001F600b"_s)}, bytes("[s]\r\nk=a??b\r\n")},
        WriteCase {"ansiUnmappableNameFoundAgain", bytes(""),
            {write(u"\u65E5"_s, u"k"_s, u"1"_s), write(u"\u65E5"_s, u"k"_s, u"2"_s)}, bytes("[?]\r\nk=2\r\n")},
        WriteCase {"utf8BomKept", bytes("\xEF\xBB\xBF[s]\r\n"), {write(u"s"_s, u"k"_s, u"й"_s)},
            bytes("\xEF\xBB\xBF[s]\r\nk=\xD0\xB9\r\n")},
        WriteCase {"utf16LEKept", utf16File(u"[s]\r\nk=1\r\n"_s, false),
            {write(u"s"_s, u"k"_s, u"2"_s), write(u"t"_s, u"x"_s, u"й"_s)},
            utf16File(u"[s]\r\nk=2\r\n[t]\r\nx=й\r\n"_s, false)},
        WriteCase {"utf16BEKept", utf16File(u"[s]\nk=1"_s, true), {write(u"s"_s, u"j"_s, u"2"_s)},
            utf16File(u"[s]\nk=1\r\nj=2\r\n"_s, true)},
        WriteCase {"utf16OddByteStaysLast", utf16File(u"[s]\r\n"_s, false) + '\x01', {write(u"s"_s, u"k"_s, u"1"_s)},
            utf16File(u"[s]\r\nk=1\r\n"_s, false) + '\x01'}));

// A key whose name begins with '[' makes its own line a header when read
// back; the document's idea of its sections follows the text.
TEST(ProfileWriteStructure, KeyThatReadsAsHeaderStartsASection)
{
    auto document = parse(bytes("[s]\r\n"));
    // This writes the line "[t]=1". Text after the closing bracket of a header is ignored, so the
    // line opens section t, and the next write must put k=2 below it instead of appending another
    // [t].
    EXPECT_EQ(document.setValue(u"s", u"[t]", u"1"), EditResult::Changed);
    EXPECT_EQ(document.sectionNames(), (QStringList {u"s"_s, u"t"_s}));
    EXPECT_EQ(document.setValue(u"t", u"k", u"2"), EditResult::Changed);
    EXPECT_EQ(show(document.toBytes()), show(bytes("[s]\r\n[t]=1\r\nk=2\r\n")));
}

TEST(ProfileWriteStructure, ReportsWhetherTheTextChanged)
{
    auto document = parse(bytes("[s]\r\nk=1\r\n"));
    EXPECT_EQ(document.setValue(u"s", u"k", u"1"), EditResult::Unchanged);
    EXPECT_EQ(document.setValue(u"s", u"k", u"2"), EditResult::Changed);
    EXPECT_EQ(document.eraseSection(u"none"), EditResult::Unchanged);
    EXPECT_EQ(document.eraseSection(u"s"), EditResult::Changed);
    EXPECT_EQ(document.toBytes(), QByteArray());
}

TEST(ProfileWriteStructure, RefusesToGrowPastTheLimit)
{
    QByteArray file = bytes("[s]\r\nk=1\r\n");
    // NULs pad the ten bytes of text to three below the limit. Going from "1" to "12345" adds four
    // bytes, one too many, while "1234" adds three and lands exactly on MaxBytes, which is still
    // allowed. The new section [t] needs at least ten bytes, so it is refused too.
    file.resize(lpt::profile::PrivateProfile::MaxBytes - 3, '\0');
    auto document = parse(file);
    EXPECT_EQ(document.setValue(u"s", u"k", u"12345"), EditResult::Refused);
    EXPECT_EQ(document.setValue(u"t", u"k", u"1"), EditResult::Refused);
    EXPECT_EQ(document.setValue(u"s", u"k", u"1234"), EditResult::Changed);
    EXPECT_EQ(document.toBytes().size(), lpt::profile::PrivateProfile::MaxBytes);
}

// Many sections, each erased and written again as a save does, keep every
// lookup right: the index of sections follows all the edits.
TEST(ProfileWriteStructure, IndexFollowsManyEdits)
{
    auto document = parse(QByteArray());
    for (int i = 1; i <= 300; ++i)
        document.setValue(QString(u"Channel "_s + QString::number(i)), u"Duration"_s, QString::number(i));
    for (int round = 0; round < 2; ++round) {
        // Sections 1, 4 and so on to 298 are cut out and appended at the end, which shifts the
        // offset of every section behind the cut. The index has to follow, or the next erase would
        // miss its section.
        for (int i = 1; i <= 300; i += 3) {
            const QString section = u"channel "_s + QString::number(i);
            ASSERT_EQ(document.eraseSection(section), EditResult::Changed);
            document.setValue(section, u"Duration"_s, QString::number(i * 10 + round));
        }
    }
    const auto reread = parse(document.toBytes());
    for (int i = 1; i <= 300; ++i) {
        const QString section = u"Channel "_s + QString::number(i);
        // Numbers that leave 1 when divided by 3 were last written in round 1: channel 4 holds 4 *
        // 10 + 1 = 41, while channel 5 still holds 5.
        const QString expected = QString::number(i % 3 == 1 ? i * 10 + 1 : i);
        EXPECT_EQ(document.value(section, u"duration"), expected) << i;
        EXPECT_EQ(reread.value(section, u"duration"), expected) << i;
    }
}

// Edits anywhere in a file of many sections, some of them with namesakes, of
// every length (growing, shrinking, appended sections, erased ones), each
// checked against an index built afresh from the edited text: lookups never go
// by a stale offset, and an erase uncovers a later namesake.
class ProfileIndexAfterEdits : public ::testing::TestWithParam<bool> { };

TEST_P(ProfileIndexAfterEdits, AgreesWithAFreshIndex)
{
    constexpr int kNames = 120;
    const QStringList keys = {u"a"_s, u"Key"_s, u"ключ"_s};
    QString start;
    // Even numbers get a section here and multiples of 5 get one below, so s10 starts out twice,
    // s5 once and s3 not at all: the edits meet duplicate, single and missing sections.
    for (int i = 0; i < kNames; i += 2)
        start += u"[S"_s + QString::number(i) + u"]\r\na=" + QString::number(i) + u"\r\n";
    // Namesakes further on: erasing the first of them uncovers the next.
    for (int i = 0; i < kNames; i += 5)
        start += u"[s"_s + QString::number(i) + u"]\r\nKey=later " + QString::number(i) + u"\r\n";
    const QByteArray file = GetParam() ? utf16File(start, false) : start.toLatin1();
    auto document = parse(file);
    QRandomGenerator random(7);
    for (int edit = 0; edit < 1500; ++edit) {
        const QString section = u"s"_s + QString::number(random.bounded(kNames));
        if (random.bounded(6) == 0) {
            document.eraseSection(section);
        } else {
            // The value is 0 to 11 copies of one digit, so a rewritten line may grow, shrink or
            // end right after "=".
            const QString value = QString(random.bounded(12), QChar(u'0' + random.bounded(10)));
            ASSERT_NE(document.setValue(section, keys[random.bounded(3)], value), EditResult::Refused);
        }
        // The full comparison runs after edits 0, 10, 20 and so on, so in between the index has to
        // carry over several edits in a row.
        if (edit % 10 != 0)
            continue;
        const auto fresh = parse(document.toBytes());
        for (int i = 0; i < kNames; ++i) {
            const QString name = u"S"_s + QString::number(i);
            ASSERT_EQ(document.hasKeys(name), fresh.hasKeys(name)) << name.toStdString() << " after edit " << edit;
            for (const QString &key : keys)
                ASSERT_EQ(document.value(name, key), fresh.value(name, key))
                    << name.toStdString() << " after edit " << edit;
        }
    }
}

// Names the two runs "ansi" and "utf16" after the flag; by default GoogleTest would number them.
INSTANTIATE_TEST_SUITE_P(Encodings, ProfileIndexAfterEdits, ::testing::Values(false, true),
    [](const ::testing::TestParamInfo<bool> &info) { return info.param ? "utf16" : "ansi"; });

} // namespace
