/*
 * Checks that TIniFile takes its contents from disk when it is constructed, answers reads from
 * that copy, and puts edits back only when UpdateFile runs. The usual path is to seed bytes in a
 * private scratch directory, open the object on that path, read or edit, and compare the raw bytes
 * left on disk. Comparing bytes rather than values makes line endings, section order and encoding
 * part of the contract. A write test has to call UpdateFile before it looks at the file, since
 * until then the disk still holds the old state.
 */
#include "platform/IniFile.h"

#include "ProfileTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

using namespace Qt::StringLiterals;
using profiletest::bytes;
using profiletest::ScratchDir;
using profiletest::show;
using profiletest::utf16File;

namespace {

struct IntegerCase {
    const char *value; // the text after "k=" in the file; nullptr: no such key
    qint32 expected; // with the default -9
};

// The null check is needed because streaming a null char pointer is undefined behaviour, and the
// missing-key case carries exactly that.
void PrintTo(const IntegerCase &c, std::ostream *os)
{
    *os << (c.value ? c.value : "<missing>");
}

class IniReadInteger : public ::testing::TestWithParam<IntegerCase> { };

TEST_P(IniReadInteger, ConvertsOrGivesTheDefault)
{
    ScratchDir dir;
    QByteArray file = "[s]\r\n";
    // Without a value the file keeps its [s] header and no key, so the lookup fails at the key and
    // not at the section. An empty string still writes "k=", which is a different case: the key is
    // there, but its text is no number.
    if (GetParam().value)
        file += QByteArray("k=") + GetParam().value + "\r\n";
    dir.write(u"p.lpt"_s, file);
    const TIniFile ini(dir.path(u"p.lpt"_s));
    EXPECT_EQ(ini.ReadInteger(u"s"_s, u"k"_s, -9), GetParam().expected);
}

// Text that does not convert as a whole gives the default: "1.5" yields -9, not 1, and "0x" fails
// for want of digits. Decimal input is held to the 32-bit range, so 2147483648, one past the
// maximum, also gives -9. Hexadecimal takes the prefixes 0x, 0X, $ and x and fills the 32 bits as
// they stand, which is why $FFFFFFFF is -1 and not out of range.
INSTANTIATE_TEST_SUITE_P(Cases, IniReadInteger,
    ::testing::Values(IntegerCase {"7", 7}, IntegerCase {"007", 7},
        IntegerCase {"  12  ", 12}, // the value arrives trimmed
        IntegerCase {"\"5\"", 5}, // and without its quotes
        IntegerCase {"-2147483648", std::numeric_limits<qint32>::min()}, IntegerCase {"2147483648", -9},
        IntegerCase {"0x1F", 31}, IntegerCase {"0X1f", 31}, IntegerCase {"$FFFFFFFF", -1}, IntegerCase {"x10", 16},
        IntegerCase {"0x", -9}, IntegerCase {"1.5", -9}, IntegerCase {"abc", -9}, IntegerCase {"", -9},
        IntegerCase {nullptr, -9}));

TEST(IniFileRead, MissingFileReadsAsEmpty)
{
    ScratchDir dir;
    // No file is written first, so the constructor meets a path that does not exist. That must not
    // fail; reads then fall through to the caller's defaults.
    const TIniFile ini(dir.path(u"none.lpt"_s));
    EXPECT_EQ(ini.FileName(), dir.path(u"none.lpt"_s));
    EXPECT_EQ(ini.ReadString(u"General"_s, u"Number channel"_s, u"dflt"_s), u"dflt"_s);
    EXPECT_EQ(ini.ReadInteger(u"General"_s, u"Number channel"_s, -1), -1);
    EXPECT_FALSE(ini.SectionExists(u"General"_s));
}

// A default comes back without the blanks at its end, as the profile
// functions return it; a value from the file is only trimmed as ever.
TEST(IniFileRead, DefaultLosesItsTrailingBlanks)
{
    ScratchDir dir;
    dir.write(u"p.lpt"_s, bytes("[s]\r\nk=  in file  \r\nempty=\r\n"));
    const TIniFile ini(dir.path(u"p.lpt"_s));
    // Only spaces at the end of a default are dropped: a trailing tab, leading spaces and inner
    // double spaces stay, and a default of three spaces becomes empty. The last two rows show that
    // a key present in the file wins even when its value is empty, so "empty" gives "" and not the
    // default.
    const struct {
        const char *section, *key, *def, *expected;
    } cases[] = {
        {"s", "none", "default  ", "default"},
        {"s", "none", "one two  ", "one two"},
        {"s", "none", "one  two", "one  two"},
        {"s", "none", "  lead", "  lead"},
        {"s", "none", "tab\t", "tab\t"},
        {"s", "none", "   ", ""},
        {"no such section", "k", "default  ", "default"},
        {"s", "k", "default  ", "in file"},
        {"s", "empty", "default  ", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.section) + " / " + c.key + " / \"" + c.def + '"');
        EXPECT_EQ(ini.ReadString(QString::fromUtf8(c.section), QString::fromUtf8(c.key), QString::fromUtf8(c.def)),
            QString::fromUtf8(c.expected));
    }
}

TEST(IniFileRead, SectionExistsNeedsAKey)
{
    ScratchDir dir;
    // General holds just a blank line and general2 a line without an equals sign, so neither
    // counts as existing. "Duration=" is enough for channel 1 although its value is empty. The
    // queries also differ from the file in letter case.
    dir.write(u"p.lpt"_s, bytes("[General]\r\n\r\n[general2]\r\nx\r\n[channel 1]\r\nDuration=\r\n"));
    const TIniFile ini(dir.path(u"p.lpt"_s));
    EXPECT_FALSE(ini.SectionExists(u"General"_s));
    EXPECT_FALSE(ini.SectionExists(u"General2"_s));
    EXPECT_TRUE(ini.SectionExists(u"Channel 1"_s));
}

TEST(IniFileRead, LongValuesAreCutLikeTheBuffer)
{
    ScratchDir dir;
    const QByteArray longValue(5000, 'v');
    // A result is at most 2047 characters long. The 5000-character value is cut to that, the value
    // of exactly 2047 comes back whole and so marks the boundary, and a default of 3000 characters
    // is cut in the same way.
    dir.write(u"p.lpt"_s, "[s]\r\nlong=" + longValue + "\r\nexact=" + longValue.left(2047) + "\r\n");
    const TIniFile ini(dir.path(u"p.lpt"_s));
    EXPECT_EQ(ini.ReadString(u"s"_s, u"long"_s, QString()), QString(2047, u'v'));
    EXPECT_EQ(ini.ReadString(u"s"_s, u"exact"_s, QString()), QString(2047, u'v'));
    EXPECT_EQ(ini.ReadString(u"s"_s, u"none"_s, QString(3000, u'd')), QString(2047, u'd'));
}

TEST(IniFileRead, FileIsReadOnceWhenTheObjectIsMade)
{
    ScratchDir dir;
    dir.write(u"p.lpt"_s, bytes("[s]\r\nk=1\r\n"));
    const TIniFile ini(dir.path(u"p.lpt"_s));
    // The file changes behind the object's back; the read below must still give 1, the value from
    // construction time.
    dir.write(u"p.lpt"_s, bytes("[s]\r\nk=2\r\n"));
    EXPECT_EQ(ini.ReadString(u"s"_s, u"k"_s, QString()), u"1"_s);
}

// A project of two channels (the second starts 3 s after the first ends and is
// not active), written key by key into a file that does not exist, in the
// order a save writes them.
TEST(IniFileWrite, TwoChannelProjectByteForByte)
{
    ScratchDir dir;
    const QString path = dir.path(u"two.lpt"_s);
    TIniFile ini(path);
    ini.WriteString(u"General"_s, u"Number channel"_s, u"2"_s);
    // The columns are Duration, Start, Delay and Active, in the order they are written below.
    const char *rows[2][4] = {{"10", "0", "0", "1"}, {"5", "1", "3", "0"}};
    for (int i = 0; i < 2; ++i) {
        const QString section = u"Channel "_s + QString::number(i + 1);
        // A save first drops the old section so that no stale keys survive in it. Here the file is
        // new, so the branch is not taken for either channel.
        if (ini.SectionExists(section))
            ini.EraseSection(section);
        ini.WriteString(section, u"Duration"_s, QString::fromLatin1(rows[i][0]));
        ini.WriteString(section, u"Start"_s, QString::fromLatin1(rows[i][1]));
        ini.WriteString(section, u"Delay"_s, QString::fromLatin1(rows[i][2]));
        ini.WriteString(section, u"Active"_s, QString::fromLatin1(rows[i][3]));
    }
    EXPECT_FALSE(QFile::exists(path)); // nothing touches the disk before UpdateFile
    ini.UpdateFile();
    const QByteArray expected = "[General]\r\n"
                                "Number channel=2\r\n"
                                "[Channel 1]\r\n"
                                "Duration=10\r\n"
                                "Start=0\r\n"
                                "Delay=0\r\n"
                                "Active=1\r\n"
                                "[Channel 2]\r\n"
                                "Duration=5\r\n"
                                "Start=1\r\n"
                                "Delay=3\r\n"
                                "Active=0\r\n";
    EXPECT_EQ(show(dir.read(u"two.lpt"_s)), show(expected));
    // The listing includes hidden names, so a temporary file left behind by the save would show up
    // here.
    EXPECT_EQ(dir.entries(), QStringList {u"two.lpt"_s});
}

// Saving a file that SaveProject wrote, the same way, gives the same bytes;
// a smaller project leaves the higher channel sections where they were.
TEST(IniFileWrite, SavingAgainKeepsTheFileAndStraySections)
{
    ScratchDir dir;
    const QByteArray five = "[General]\r\nNumber channel=5\r\n"
                            "[Channel 1]\r\nDuration=1\r\n[Channel 2]\r\nDuration=2\r\n[Channel 3]\r\nDuration=3\r\n"
                            "[Channel 4]\r\nDuration=4\r\n[Channel 5]\r\nDuration=5\r\n";
    dir.write(u"p.lpt"_s, five);
    // Each call opens the file afresh, so a second save works on what the first one put on disk
    // and not on state kept in memory.
    const auto save = [&](int channels) {
        TIniFile ini(dir.path(u"p.lpt"_s));
        ini.WriteString(u"General"_s, u"Number channel"_s, QString::number(channels));
        for (int n = 1; n <= channels; ++n) {
            const QString section = u"Channel "_s + QString::number(n);
            if (ini.SectionExists(section))
                ini.EraseSection(section);
            ini.WriteString(section, u"Duration"_s, QString::number(n));
        }
        ini.UpdateFile();
    };
    // Erasing a section and writing it again moves it to the end. With five of five channels
    // rewritten in turn, channel 1 goes behind 5, then 2 behind 1, and so on, until the order is 1
    // to 5 again and the bytes match.
    save(5);
    EXPECT_EQ(show(dir.read(u"p.lpt"_s)), show(five));
    // Now channels 1 to 3 move to the end while 4 and 5 are not touched, so those two come first
    // in the file. The count in General is changed in place.
    save(3);
    EXPECT_EQ(show(dir.read(u"p.lpt"_s)),
        show("[General]\r\nNumber channel=3\r\n[Channel 4]\r\nDuration=4\r\n[Channel 5]\r\nDuration=5\r\n"
             "[Channel 1]\r\nDuration=1\r\n[Channel 2]\r\nDuration=2\r\n[Channel 3]\r\nDuration=3\r\n"));
}

TEST(IniFileWrite, Utf16FileStaysUtf16)
{
    ScratchDir dir;
    // The false argument selects little-endian order; the same helper builds the expected bytes,
    // so the byte-order mark is compared too.
    dir.write(u"u.lpt"_s, utf16File(u"[General]\r\nNumber channel=1\r\n"_s, false));
    TIniFile ini(dir.path(u"u.lpt"_s));
    EXPECT_EQ(ini.ReadInteger(u"General"_s, u"Number channel"_s, -1), 1);
    ini.WriteString(u"General"_s, u"Number channel"_s, u"2"_s);
    ini.UpdateFile();
    EXPECT_EQ(show(dir.read(u"u.lpt"_s)), show(utf16File(u"[General]\r\nNumber channel=2\r\n"_s, false)));
}

TEST(IniFileWrite, OnlyRealChangesMarkTheDocument)
{
    ScratchDir dir;
    // The header line ends in a bare LF on purpose. It must still do so after the save, while the
    // added line j=2 gets CR LF.
    dir.write(u"p.lpt"_s, bytes("[s]\nk=1\r\n"));
    TIniFile ini(dir.path(u"p.lpt"_s));
    // Writing the value that is already there and erasing a section that does not exist both leave
    // the modified flag down. Only the new key raises it, and a successful UpdateFile lowers it
    // again.
    ini.WriteString(u"s"_s, u"k"_s, u"1"_s);
    ini.EraseSection(u"none"_s);
    EXPECT_FALSE(ini.Modified());
    ini.WriteString(u"s"_s, u"j"_s, u"2"_s);
    EXPECT_TRUE(ini.Modified());
    ini.UpdateFile();
    EXPECT_FALSE(ini.Modified());
    EXPECT_EQ(show(dir.read(u"p.lpt"_s)), show(bytes("[s]\nk=1\r\nj=2\r\n")));
}

TEST(IniFileWrite, NothingWrittenCreatesNoFile)
{
    ScratchDir dir;
    TIniFile ini(dir.path(u"none.lpt"_s));
    // Erasing from an empty document changes nothing, so UpdateFile has nothing to save and must
    // not leave an empty file behind.
    ini.EraseSection(u"Channel 1"_s);
    ini.UpdateFile();
    EXPECT_TRUE(dir.entries().isEmpty());
}

TEST(IniFileWrite, SymbolicLinkStaysALink)
{
    ScratchDir dir;
    dir.write(u"real.lpt"_s, bytes("[s]\r\nk=1\r\n"));
    // The target is a relative name, which the system resolves from the link's own directory, so
    // it points at the real file in the scratch directory.
    ASSERT_EQ(::symlink("real.lpt", QFile::encodeName(dir.path(u"link.lpt"_s)).constData()), 0);
    TIniFile ini(dir.path(u"link.lpt"_s));
    ini.WriteString(u"s"_s, u"k"_s, u"2"_s);
    ini.UpdateFile();
    // Replacing the path itself with a new file would destroy the link and leave real.lpt with its
    // old value; the three checks together rule that out.
    EXPECT_TRUE(QFileInfo(dir.path(u"link.lpt"_s)).isSymLink());
    EXPECT_EQ(show(dir.read(u"real.lpt"_s)), show(bytes("[s]\r\nk=2\r\n")));
    EXPECT_EQ(dir.entries(), (QStringList {u"link.lpt"_s, u"real.lpt"_s}));
}

TEST(IniFileWrite, RelativeNameIsTheWorkingDirectorys)
{
    ScratchDir dir;
    // The working directory belongs to the whole process, so it is put back before the result is
    // checked and before later tests run.
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.root()));
    {
        // The bare name has to resolve against the scratch directory, so the object lives entirely
        // within the time that directory is current.
        TIniFile ini(u"rel.lpt"_s);
        ini.WriteString(u"s"_s, u"k"_s, u"1"_s);
        ini.UpdateFile();
    }
    QDir::setCurrent(before);
    EXPECT_EQ(show(dir.read(u"rel.lpt"_s)), show(bytes("[s]\r\nk=1\r\n")));
}

} // namespace
