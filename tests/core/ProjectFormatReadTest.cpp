// Reading a project over a table of small files, from memory: the outcome
// and the records; then what a file on disk adds (none, a directory, one too
// large to read), and the message each outcome is reported with.
#include "support/ProjectRecords.h"

#include "platform/IniFile.h"
#include "platform/PrivateProfile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <initializer_list>
#include <vector>

using namespace Qt::StringLiterals;
using lpt::profile::FileContents;
using lpt::profile::FileState;
using projecttest::crlf;

namespace {

using Records = std::vector<TChannelRecord>;

// One file held as bytes with the result expected from it. For NoGeneral and NoChannels the
// records are empty, even where the file has well-formed channel sections.
struct ReadCase {
    const char *name;
    QByteArray bytes;
    TProjectReadOutcome outcome;
    Records channels; // Loaded: every channel; Damaged: those before the damage
};

void PrintTo(const ReadCase &c, std::ostream *os)
{
    *os << c.name;
}

// The defaults the window holds while loading.
constexpr int DefaultDuration = 4;
// Differs from the default duration so that a mix-up of the two arguments shows in the records.
constexpr int DefaultDelay = 2;

// Channel sections are not required for this: a count of 104 with no sections at all loads 104
// channels made of defaults.
constexpr auto Loaded = TProjectReadOutcome::Loaded;
// Given when the section is absent or holds no key with an equals sign. A bare "Number channel"
// line ends here, while "Version=1" alone makes the section count as present and ends in
// NoChannels.
constexpr auto NoGeneral = TProjectReadOutcome::NoGeneral;
// Given when the count is missing, empty, not a number, below 1 or above 104; 0, -5, abc and 105
// all end here.
constexpr auto NoChannels = TProjectReadOutcome::NoChannels;
// Given when a duration, start or delay is present but is not a whole number of 32 bits, such as
// an empty value, 1.5, 5s or 2147483648. A missing key is no damage and takes its default. Active
// does not cause it either: abc and an empty value read as on.
constexpr auto Damaged = TProjectReadOutcome::Damaged;

Records defaults(int count)
{
    Records channels;
    // The fields are number, duration, start, delay and active. The default start is the number
    // less one, so channel 1 gets 0 and channel 104 gets 103.
    for (int n = 1; n <= count; ++n)
        channels.push_back({n, DefaultDuration, n - 1, DefaultDelay, true});
    return channels;
}

// Puts the caller's opening text before two well-formed channel sections, so that the outcome
// depends on that text alone.
QByteArray twoChannels(const char *general)
{
    return crlf(general)
        + crlf("[Channel 1]\nDuration=10\nStart=0\nDelay=0\nActive=1\n"
               "[Channel 2]\nDuration=5\nStart=1\nDelay=3\nActive=0\n");
}

// What twoChannels holds. Both channels differ from the defaults in duration and delay, so a
// section that was skipped would be noticed.
const Records Two = {{1, 10, 0, 0, true}, {2, 5, 1, 3, false}};

// Builds a project from the bodies of its channel sections, numbered from 1 in the order given.
// The count in the General section is the number of bodies, so it agrees with the sections; cases
// that need a mismatch write their text out in full.
QByteArray channels(std::initializer_list<const char *> sections)
{
    QByteArray text = crlf("[General]\nNumber channel=") + QByteArray::number(int(sections.size())) + "\r\n";
    int n = 1;
    for (const char *body : sections)
        text += "[Channel " + QByteArray::number(n++) + "]\r\n" + crlf(body);
    return text;
}

// Some values need working out. $10, 0x10 and x10 style values are hexadecimal, so $10 is 16, but
// a leading zero does not mean octal: 010 is 10. With a key given twice the first counts, so
// counts of 1 and then 3 load one channel. A section beyond the count is not read, which is why
// Duration=x in channel 3 of a two-channel file does no harm. The lowest 32-bit value is written
// as -2147483647 - 1 because 2147483648 does not fit an int before the minus applies.
const ReadCase Cases[] = {
    {"TwoChannels", twoChannels("[General]\nNumber channel=2\n"), Loaded, Two},
    {"LowerCaseNames",
        crlf("[general]\nnumber channel=2\n[channel 1]\nduration=10\nstart=0\ndelay=0\nactive=1\n"
             "[CHANNEL 2]\nDURATION=5\nSTART=1\nDELAY=3\nACTIVE=0\n"),
        Loaded, Two},
    {"BlanksAroundNamesAndValues",
        crlf("[ General ]\n  Number channel = 2  \n[Channel 1]\nDuration = 10\nStart=0\nDelay=0\nActive=1\n"
             "[Channel 2]\n Duration=5 \nStart= 1\nDelay =3\nActive=0\n"),
        Loaded, Two},
    {"NumberChannelZero", twoChannels("[General]\nNumber channel=0\n"), NoChannels, {}},
    {"NumberChannelMinusFive", twoChannels("[General]\nNumber channel=-5\n"), NoChannels, {}},
    {"NumberChannelText", twoChannels("[General]\nNumber channel=abc\n"), NoChannels, {}},
    {"NumberChannelEmpty", twoChannels("[General]\nNumber channel=\n"), NoChannels, {}},
    {"NumberChannelMissing", twoChannels("[General]\nVersion=1\n"), NoChannels, {}},
    {"NumberChannelWithoutEquals", twoChannels("[General]\nNumber channel\n"), NoGeneral, {}},
    {"NumberChannel105", twoChannels("[General]\nNumber channel=105\n"), NoChannels, {}},
    {"NumberChannel104", crlf("[General]\nNumber channel=104\n"), Loaded, defaults(104)},
    {"NumberChannelHexDollar", twoChannels("[General]\nNumber channel=$2\n"), Loaded, Two},
    {"NumberChannelHex0x", twoChannels("[General]\nNumber channel=0x2\n"), Loaded, Two},
    {"NumberChannelQuoted", twoChannels("[General]\nNumber channel=\"2\"\n"), Loaded, Two},
    {"GeneralWithoutKeys", twoChannels("[General]\n; Number channel=2\n"), NoGeneral, {}},
    {"NoGeneral", twoChannels("[Other]\nNumber channel=2\n"), NoGeneral, {}},
    {"KeysBeforeAnyHeader", twoChannels("Number channel=2\n"), NoGeneral, {}},
    {"EmptyFile", QByteArray(""), NoGeneral, {}},
    {"MissingChannelSection",
        crlf("[General]\nNumber channel=3\n[Channel 1]\nDuration=10\nStart=0\nDelay=0\nActive=1\n"
             "[Channel 3]\nDuration=6\nStart=2\nDelay=1\nActive=1\n"),
        Loaded, Records {{1, 10, 0, 0, true}, {2, DefaultDuration, 1, DefaultDelay, true}, {3, 6, 2, 1, true}}},
    {"MissingKeysTakeTheirDefaults", channels({"Active=0\n", "Duration=3\n"}), Loaded,
        Records {{1, DefaultDuration, 0, DefaultDelay, false}, {2, 3, 1, DefaultDelay, true}}},
    {"EmptyDuration", channels({"Duration=10\nStart=0\nDelay=0\n", "Duration=\nStart=1\nDelay=0\n"}), Damaged,
        Records {{1, 10, 0, 0, true}}},
    {"DelayOnePointFive",
        channels(
            {"Duration=1\nStart=0\nDelay=0\n", "Duration=2\nStart=1\nDelay=0\n", "Duration=3\nStart=2\nDelay=1.5\n"}),
        Damaged, Records {{1, 1, 0, 0, true}, {2, 2, 1, 0, true}}},
    {"StartNotANumberInFirstChannel", channels({"Duration=1\nStart=one\nDelay=0\n"}), Damaged, Records {}},
    {"DurationWithTrailingText", channels({"Duration=1\nStart=0\nDelay=0\n", "Duration=5s\n"}), Damaged,
        Records {{1, 1, 0, 0, true}}},
    {"DurationBeyond32Bits", channels({"Duration=2147483648\n"}), Damaged, Records {}},
    {"StartOwnNumberOr999", channels({"Duration=1\nStart=1\nDelay=0\n", "Duration=1\nStart=999\nDelay=0\n"}), Loaded,
        Records {{1, 1, 1, 0, true}, {2, 1, 999, 0, true}}},
    {"LeadingZeros", channels({"Duration=007\nStart=00\nDelay=010\n"}), Loaded, Records {{1, 7, 0, 10, true}}},
    {"NegativeAndSignedValues", channels({"Duration=-3\nStart=+0\nDelay=-2147483648\n"}), Loaded,
        Records {{1, -3, 0, -2147483647 - 1, true}}},
    {"HexValues", channels({"Duration=$10\nStart=0x0\nDelay=0x10\n", "Duration=0XfF\nStart=$1\nDelay=x2\n"}), Loaded,
        Records {{1, 16, 0, 16, true}, {2, 255, 1, 2, true}}},
    {"ActiveValues",
        channels({"Active=0\n", "Active=1\n", "Active=2\n", "Active=abc\n", "Active=\n", "Duration=1\n", "Active=0x0\n",
            "Active=-1\n"}),
        Loaded,
        Records {{1, DefaultDuration, 0, DefaultDelay, false}, {2, DefaultDuration, 1, DefaultDelay, true},
            {3, DefaultDuration, 2, DefaultDelay, true}, {4, DefaultDuration, 3, DefaultDelay, true},
            {5, DefaultDuration, 4, DefaultDelay, true}, {6, 1, 5, DefaultDelay, true},
            {7, DefaultDuration, 6, DefaultDelay, false}, {8, DefaultDuration, 7, DefaultDelay, true}}},
    {"BlankLinesAndComments",
        crlf("; a project\n\n[General]\n\n; how many\nNumber channel=2\n\n\n[Channel 1]\n; first\nDuration=10\n\n"
             "Start=0\nDelay=0\nActive=1\n\n[Channel 2]\nDuration=5\nStart=1\n; Start=7\nDelay=3\nActive=0\n\n"),
        Loaded, Two},
    {"UnknownKeysAndSections",
        crlf("[General]\nAuthor=x\nNumber channel=2\n[Timetable]\nDuration=99\n[Channel 1]\nColour=red\nDuration=10\n"
             "Start=0\nDelay=0\nActive=1\n[Channel 2]\nDuration=5\nStart=1\nDelay=3\nActive=0\n[Channel "
             "3]\nDuration=x\n"),
        Loaded, Two},
    {"DuplicateKeyFirstWins",
        crlf("[General]\nNumber channel=1\nNumber channel=3\n[Channel 1]\nDuration=10\nDuration=abc\n"), Loaded,
        Records {{1, 10, 0, DefaultDelay, true}}},
    {"CarriageReturnsOnly", twoChannels("[General]\nNumber channel=2\n").replace("\r\n", "\r"), Loaded, Two},
    {"LineFeedsOnly", twoChannels("[General]\nNumber channel=2\n").replace("\r\n", "\n"), Loaded, Two},
    {"Utf8ByteOrderMark", "\xEF\xBB\xBF" + twoChannels("[General]\nNumber channel=2\n"), Loaded, Two},
    {"NoFinalLineBreak", twoChannels("[General]\nNumber channel=2\n").chopped(2), Loaded, Two},
};

class ReadProjectTest : public ::testing::TestWithParam<ReadCase> { };

// Compares the records for failures too: a damaged file has to give exactly the channels before
// the damaged one, without a half-read record at the end.
TEST_P(ReadProjectTest, GivesTheOutcomeAndTheChannelsReadBeforeIt)
{
    const ReadCase &c = GetParam();
    // The bytes are passed in as already loaded, so the name is only a label and no such file has
    // to exist.
    const TIniFile ini(u"case.lpt"_s, FileContents {FileState::Loaded, c.bytes});
    const TProjectRead read = project::ReadProject(ini, DefaultDuration, DefaultDelay);
    EXPECT_EQ(read.Outcome, c.outcome);
    EXPECT_EQ(read.Channels, c.channels);
}

// GoogleTest accepts only letters, digits and underscores in these names and wants them unique, so
// the names in the table have to keep to that.
INSTANTIATE_TEST_SUITE_P(
    Files, ReadProjectTest, ::testing::ValuesIn(Cases), [](const auto &info) { return std::string(info.param.name); });

// What is on disk is read whole before the project's rules apply; a path that
// gives no file reads as an empty one.
struct DiskCase {
    const char *name;
    // A function instead of a finished path, because the table is built before any test runs and
    // the temporary folder exists only while its test does. The lambdas capture nothing, which
    // lets them convert to this plain pointer.
    QString (*prepare)(const QString &dir); // the path to read
};

void PrintTo(const DiskCase &c, std::ostream *os)
{
    *os << c.name;
}

const DiskCase DiskCases[] = {
    {"NoSuchFile", [](const QString &dir) -> QString { return dir + u"/none.lpt"_s; }},
    {"ThroughAFolderThatIsNot", [](const QString &dir) -> QString { return dir + u"/нет/p.lpt"_s; }},
    {"ADirectory",
        [](const QString &dir) -> QString {
            const QString path = dir + u"/folder.lpt"_s;
            // The path exists and has a project's extension but cannot be read as a file, so
            // checking for existence alone would not be enough.
            QDir().mkpath(path);
            return path;
        }},
    {"TooLargeToRead",
        [](const QString &dir) -> QString {
            // A project at its head, but larger than a profile file may be.
            const QString path = dir + u"/huge.lpt"_s;
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            // This head alone would load as two channels, so NoGeneral can only come from the size
            // being refused, not from the content.
            file.write(twoChannels("[General]\nNumber channel=2\n"));
            // Extends the file to one byte over the limit without writing the bytes between, which
            // keeps the test quick.
            EXPECT_TRUE(file.resize(lpt::profile::PrivateProfile::MaxBytes + 1)); // sparse
            // The QFile is destroyed on return, which closes it and writes out its buffer before
            // the path is read.
            return path;
        }},
};

class ReadProjectFromDiskTest : public ::testing::TestWithParam<DiskCase> { };

// None of these paths yields any bytes, so each must give the same outcome as the EmptyFile case
// above: NoGeneral and no records.
TEST_P(ReadProjectFromDiskTest, ReadsAsAFileWithoutGeneral)
{
    // Deletes the folder when it goes out of scope, so it has to live until the project has been
    // read.
    const QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const TIniFile ini(GetParam().prepare(dir.path()));
    const TProjectRead read = project::ReadProject(ini, DefaultDuration, DefaultDelay);
    EXPECT_EQ(read.Outcome, NoGeneral);
    EXPECT_TRUE(read.Channels.empty());
}

INSTANTIATE_TEST_SUITE_P(Paths, ReadProjectFromDiskTest, ::testing::ValuesIn(DiskCases),
    [](const auto &info) { return std::string(info.param.name); });

// The counterpart to the failing paths: the same text that loads from memory must load from disk
// with equal records. Without it, a reader that found every file empty would still pass the tests
// above.
TEST(ReadProjectFromDisk, AFileReadsAsItsBytesDo)
{
    const QTemporaryDir dir;
    const QString path = dir.filePath(u"two.lpt"_s);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(twoChannels("[General]\nNumber channel=2\n"));
    // QFile buffers its writes, so without closing it first the reader could find an empty file
    // and report NoGeneral.
    file.close();
    // The TIniFile is a temporary that ends with this statement, so the result must hold its own
    // records for the checks below.
    const TProjectRead read = project::ReadProject(TIniFile(path), DefaultDuration, DefaultDelay);
    EXPECT_EQ(read.Outcome, Loaded);
    EXPECT_EQ(read.Channels, Two);
}

TEST(ReadOutcomeMessage, NamesWhatWentWrongAndNothingForALoad)
{
    // An empty text stands for nothing to report. The other outcomes are compared word for word,
    // so a change of wording has to be made here as well.
    EXPECT_EQ(project::ReadOutcomeMessage(Loaded), QString());
    EXPECT_EQ(
        project::ReadOutcomeMessage(NoGeneral), u"Файл повреждён. Отсутствует информация об количестве каналов."_s);
    EXPECT_EQ(project::ReadOutcomeMessage(NoChannels), u"Отсутствуют каналы."_s);
    EXPECT_EQ(project::ReadOutcomeMessage(Damaged), u"Файл повреждён."_s);
}

} // namespace
