/*
 * Feeds large, malformed or random inputs to the profile parser and checks that it still keeps its
 * basic promises. Every case goes through the same path: parse, compare the untouched output with
 * the input, read names and values back, then add, erase and rewrite sections and parse the result
 * again. The noise comes from fixed seeds, so a failing case can be repeated. A separate test
 * covers a file made only of sections with the same name.
 */
#include "ProfileTestSupport.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <functional>

using namespace Qt::StringLiterals;
using lpt::profile::EditResult;
using profiletest::parse;

namespace {

// Files no program wrote: whatever they hold, they load, read and write
// without harm, and an unedited document gives back exactly its bytes.
struct HostileCase {
    const char *name;
    // Held as a function so that inputs of up to a million bytes are built when their test runs,
    // not when the list of cases is set up.
    std::function<QByteArray()> make;
};

void PrintTo(const HostileCase &c, std::ostream *os)
{
    *os << c.name;
}

QByteArray cat(QByteArrayView a, QByteArrayView b, QByteArrayView c = {})
{
    QByteArray out;
    out.reserve(a.size() + b.size() + c.size());
    out.append(a).append(b).append(c);
    return out;
}

QByteArray repeated(const QByteArray &piece, qsizetype times)
{
    return piece.repeated(times);
}

QByteArray randomBytes(qsizetype n, quint32 seed)
{
    QRandomGenerator gen(seed);
    // The buffer starts with indeterminate contents, which is fine only because the loop
    // overwrites every byte before it is read.
    QByteArray b(n, Qt::Uninitialized);
    for (char &c : b)
        c = char(gen.bounded(256));
    return b;
}

// Random bytes drawn mostly from the characters the grammar cares about.
QByteArray structuredNoise(qsizetype n, quint32 seed)
{
    static const char alphabet[] = "[]=;\"' \t\r\n\0aAbB\xC0\xE0";
    QRandomGenerator gen(seed);
    QByteArray b(n, Qt::Uninitialized);
    // The size counts the terminating NUL of the literal as well as the one written inside it, and
    // the upper bound is exclusive. Index 0 to the last element can therefore come up, and NUL is
    // drawn twice as often as a character listed once.
    for (char &c : b)
        c = alphabet[gen.bounded(int(sizeof alphabet))];
    return b;
}

class ProfileHostile : public ::testing::TestWithParam<HostileCase> { };

TEST_P(ProfileHostile, LoadsReadsAndWritesWithoutHarm)
{
    const QByteArray file = GetParam().make();
    auto document = parse(file);
    // Checked before any edit, because from the first change on the bytes may rightly differ.
    EXPECT_EQ(document.toBytes(), file);

    // Names as the file holds them; a name with a NUL cannot be asked for
    // (a caller's name ends at its first NUL), the others read back.
    const QStringList sections = document.sectionNames();
    // Stays null until a name that can be asked for turns up; the erase and rewrite at the end are
    // skipped if none does.
    QString reachable;
    // Some cases hold 100,000 sections or more, so only the first 50 are read back to keep the run
    // short.
    for (qsizetype i = 0; i < std::min<qsizetype>(sections.size(), 50); ++i) {
        if (sections[i].contains(QChar(0)))
            continue;
        if (reachable.isNull())
            reachable = sections[i];
        for (const QString &key : document.keyNames(sections[i]))
            document.value(sections[i], key);
    }
    // The answers depend on the noise and are not checked; the calls only have to return.
    document.value(u"General", u"Number channel");
    document.hasKeys(u"General");

    // A new section goes after everything the file held.
    ASSERT_EQ(document.setValue(u"Fresh section", u"k", u"1"), EditResult::Changed);
    const QByteArray after = document.toBytes();
    // Old bytes need not be a prefix of the result in the other encodings: a UTF-16 file can end
    // in an odd byte, which stays last after the insertion.
    if (document.encoding() == lpt::profile::TextEncoding::Ansi) {
        EXPECT_TRUE(after.startsWith(file));
    }
    // Looked up in other letter case, and through a fresh parse, so the new section must be found
    // from its text alone.
    EXPECT_EQ(parse(after).value(u"fresh section", u"K"), u"1"_s);
    if (!reachable.isNull()) {
        // Erasing may uncover a later section with the same name. The write then goes there or to
        // a new section, and either way the first match must read back as 2.
        EXPECT_EQ(document.eraseSection(reachable), EditResult::Changed);
        EXPECT_EQ(document.setValue(reachable, u"k", u"2"), EditResult::Changed);
        EXPECT_EQ(parse(document.toBytes()).value(reachable, u"k"), u"2"_s);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, ProfileHostile,
    ::testing::Values(HostileCase {"empty", [] { return QByteArray(); }},
        HostileCase {"onlyLineBreaks", [] { return repeated("\r\n\r\r\n\n", 50'000); }},
        HostileCase {"onlyNuls", [] { return QByteArray(100'000, '\0'); }},
        HostileCase {"randomBinary", [] { return randomBytes(200'000, 1); }},
        HostileCase {"structuredNoise", [] { return structuredNoise(200'000, 2); }},
        HostileCase {"structuredNoiseAgain", [] { return structuredNoise(200'000, 3); }},
        HostileCase {"oneLongLine", [] { return QByteArray(1'000'000, 'a'); }},
        HostileCase {"oneLongOpenBracketLine", [] { return cat("[", QByteArray(1'000'000, 'a')); }},
        HostileCase {"oneLongHeader", [] { return cat("[", QByteArray(1'000'000, 'a'), "]\r\nk=1"); }},
        HostileCase {"longBlankRunBeforeHeader", [] { return cat(QByteArray(500'000, ' '), "[s]\r\nk=1\r\n"); }},
        HostileCase {"manyTinyLines", [] { return repeated("a\n", 300'000); }},
        HostileCase {"manyEmptySections", [] { return repeated("[]\n", 200'000); }},
        HostileCase {"manyDistinctSections",
            [] {
                QByteArray b;
                for (int i = 0; i < 100'000; ++i)
                    b.append("[s")
                        .append(QByteArray::number(i))
                        .append("]\nk=")
                        .append(QByteArray::number(i))
                        .append('\n');
                return b;
            }},
        HostileCase {"manySameKeys", [] { return cat("[s]\n", repeated("k=1\n", 200'000)); }},
        HostileCase {"utf16OddLength", [] { return cat("\xFF\xFE", structuredNoise(100'001, 4)); }},
        HostileCase {"utf16BigEndianNoise", [] { return cat("\xFE\xFF", randomBytes(100'000, 5)); }},
        HostileCase {"utf8BomInvalidUtf8", [] { return cat("\xEF\xBB\xBF", randomBytes(100'000, 6)); }},
        HostileCase {"bomOnly", [] { return QByteArray("\xFF\xFE"); }}));

TEST(ProfileHostileNames, DuplicateHeavyFileKeepsFirstSectionSemantics)
{
    QByteArray file;
    for (int i = 0; i < 5'000; ++i)
        file += "[dup]\r\nk=" + QByteArray::number(i) + "\r\n";
    // Section number i holds k=i, and a lookup sees only the first one left. Each erase removes
    // just that one, so the loop reads 0, 1, 2, 3, 4 and the check after it reads 5.
    auto document = parse(file);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(document.value(u"DUP", u"k"), QString::number(i));
        EXPECT_EQ(document.eraseSection(u"dup"), EditResult::Changed);
    }
    EXPECT_EQ(document.value(u"dup", u"k"), u"5"_s);
}

} // namespace
