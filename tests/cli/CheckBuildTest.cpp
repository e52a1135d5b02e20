// --check and --build over good and bad project files: the bytes on standard
// output, the message on standard error and the exit status of each outcome.
#include "CliTestSupport.h"
#include "cli/ExitStatus.h"
#include "platform/FileNames.h"
#include "platform/PrivateProfileCodec.h"
#include "support/RawNames.h"
#include "support/Unprivileged.h"

#include <gtest/gtest.h>

#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using clitest::Channel;
using clitest::ProjectBytes;

namespace {

namespace status = cli::status;

// What the test puts at the path before the runner is started. The three kinds other than Bytes
// all end as Unreadable, but each has its own message, so a case can tell whether the runner
// recognised what it was given.
enum class FileKind { Bytes, Missing, Directory, Fifo };

// One input for the runner. The content matters for the kind Bytes alone; makeFile ignores it for
// the others, which is why their cases leave it empty.
struct ProjectFile {
    FileKind kind = FileKind::Bytes;
    QByteArray bytes;
};

// Shortens the many cases that are plain files. The content is taken by value and moved on, so a
// temporary is not copied.
ProjectFile bytes(QByteArray content)
{
    return {FileKind::Bytes, std::move(content)};
}

// The path the runner is given, made as the case says.
QString makeFile(const clitest::ProjectFolder &folder, const ProjectFile &file)
{
    // Every kind uses the same name, so a directory or a pipe also ends in .lpt and the runner
    // cannot tell it by its extension.
    const QString path = folder.Path(u"project.lpt"_s);
    switch (file.kind) {
    case FileKind::Bytes:
        return folder.Write(u"project.lpt"_s, file.bytes);
    case FileKind::Missing:
        // Nothing is created: the path returned below names a file that is not there.
        break;
    case FileKind::Directory:
        // The checks here are EXPECT and not ASSERT because an ASSERT returns without a value,
        // which a function returning a QString does not allow.
        EXPECT_TRUE(QDir().mkpath(path));
        break;
    case FileKind::Fifo:
        // No one ever opens the writing end. A plain blocking open for reading would wait for a
        // writer and hang the test, so the case also shows that the runner gets to its message
        // without waiting.
        EXPECT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        break;
    }
    return path;
}

// The message as standard error shows it, "%1" standing for the file's path.
QString messageLine(const QString &message, const QString &path)
{
    // An empty message stays empty, without a line end, so that a silent success compares equal to
    // no output at all. A message of several lines carries its inner line ends itself and gets
    // only the last one here. The copy is needed because replace changes the string it is called
    // on.
    return message.isEmpty() ? QString() : QString(message).replace(u"%1"_s, path) + u'\n';
}

// Examples: two rows one after the other, and a branching project.
const std::vector<Channel> TwoRows {{5, 0, 0, true}, {3, 1, 0, true}};
// The fields are duration, start-after, delay and active. Channel 1 starts at 0 + 2 and finishes
// at 6; 2 follows it from 6 to 9; 3 runs from 0 to 10; 4 waits 5 after channel 1 and runs from 11
// to 12; 5 waits 1 after channel 3 and runs from 11 to 13. The rows come out as 1, 3, 2, 4, 5:
// first those after channel 0, then those after 1, then those after 3.
const std::vector<Channel> Branching {
    {4, 0, 2, true}, {3, 1, 0, true}, {10, 0, 0, true}, {1, 1, 5, true}, {2, 3, 1, true}};

// These texts are written out here rather than taken from the program, so a change of wording
// there makes the tests fail until it is repeated here.
const QString NoGeneralText = u"Файл повреждён. Отсутствует информация об количестве каналов."_s;
const QString NoChannelsText = u"Отсутствуют каналы."_s;
const QString DamagedText = u"Файл повреждён."_s;
const QString AllInactiveText = u"Все каналы выключены."_s;
const QString NothingAfterZeroText = u"Хотя бы один канал должен запускаться после 0 канала."_s;
// The end of every warning about an unknown key. The tests append it to the part that names the
// section and the key.
const QString KeysText = u"бывают Duration, Start, Delay, Active, Name."_s;

// "Файл повреждён." as the runner tells it: where, and what is written there.
QString damagedAt(const QString &section, const QString &key, const QString &value)
{
    // The value is quoted exactly as it stands in the file, so an empty one shows as a pair of
    // quotes with nothing between them, as the case EmptyDuration expects.
    return DamagedText + u" Раздел «"_s + section + u"», ключ «"_s + key + u"»: неверное значение «"_s + value
        + u"»: нужно целое число."_s;
}

// The message is everything expected on standard error: the warnings in the order of the file,
// then the fault if there is one. It leaves out the last line end, which messageLine adds, and may
// hold "%1" for a path known only when the test runs.
struct CheckCase {
    std::string name;
    ProjectFile file;
    int status;
    QString message;
};

// GoogleTest finds this overload through the namespace of its argument, so it must stay beside the
// struct. Without it a failing case would be printed as raw bytes.
void PrintTo(const CheckCase &c, std::ostream *os)
{
    *os << c.name;
}

class Check : public ::testing::TestWithParam<CheckCase> { };

// Each case runs the whole command once and compares all three results. They are EXPECT checks, so
// a wrong status does not hide a wrong message.
TEST_P(Check, StatusAndMessageOfEachOutcome)
{
    const CheckCase &c = GetParam();
    const clitest::ProjectFolder folder;
    const QString path = makeFile(folder, c.file);
    const clitest::Outcome outcome = clitest::RunCli({u"--check"_s, path});
    EXPECT_EQ(outcome.status, c.status);
    // A check reports through its status and standard error; standard output stays empty even when
    // the project is good.
    EXPECT_EQ(outcome.out, QString());
    EXPECT_EQ(outcome.err, messageLine(c.message, path));
}

// The count is tried at its limits: 104 passes, 0 and 105 end as NoChannels, and so does "two",
// which does not count as damage. An absent key takes its default, but a present one with an empty
// or non-integer value is Damaged, and only the first is told: after Duration=abc, Start=x goes
// unmentioned. In SlipBeforeTheFault the misspelt Actve has no effect; it is Active=0 that
// switches the channel off. The lambda makes the case names into test names, so they must be
// unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Files, Check,
    ::testing::Values(CheckCase {"TwoRows", bytes(ProjectBytes(TwoRows)), status::Ok, {}},
        CheckCase {"LowerCaseNames",
            bytes("[general]\r\nnumber channel=1\r\n[channel 1]\r\nduration=4\r\nstart=0\r\ndelay=0\r\n"), status::Ok,
            {}},
        // A slip is told and does not change the status.
        CheckCase {"MissingChannelSection", bytes("[General]\r\nNumber channel=2\r\n"), status::Ok,
            u"Предупреждение: нет раздела «Channel 1», канал 1 взят со значениями по умолчанию.\n"
            u"Предупреждение: нет раздела «Channel 2», канал 2 взят со значениями по умолчанию."_s},
        CheckCase {"MisspeltKey",
            bytes("[General]\r\nNumber channel=1\r\n[Channel 1]\r\nDuraton=3\r\nStart=0\r\nDelay=0\r\n"), status::Ok,
            u"Предупреждение: раздел «Channel 1», ключ «Duraton»: неизвестный ключ, он не читается; "_s + KeysText},
        CheckCase {"SectionWithoutKeysAndAnUnknownOne",
            bytes(
                "[General]\r\nNumber channel=3\r\n[Channel 1]\r\n[Channel 2]\r\nDuration=2\r\nStart=0\r\nColour=red\r\n"
                "[Channel 3]\r\nduration=1\r\nSTART=2\r\nDelay=0\r\nActive=1\r\n"),
            status::Ok,
            u"Предупреждение: в разделе «Channel 1» нет ни одного ключа, канал 1 взят со значениями по умолчанию.\n"
            u"Предупреждение: раздел «Channel 2», ключ «Colour»: неизвестный ключ, он не читается; "_s
                + KeysText},
        // What keeps --run from starting keeps --check from passing: the build's rules too.
        CheckCase {"AllInactive", bytes(ProjectBytes({{1, 0, 0, false}})), status::AllInactive, AllInactiveText},
        CheckCase {"NothingAfterZero", bytes(ProjectBytes({{1, 2, 0, true}, {1, 1, 0, true}, {1, 0, 0, false}})),
            status::NothingAfterZero, NothingAfterZeroText},
        CheckCase {"SlipBeforeTheFault",
            bytes("[General]\r\nNumber channel=1\r\n[Channel 1]\r\nStart=0\r\nActve=0\r\nActive=0\r\n"),
            status::AllInactive,
            u"Предупреждение: раздел «Channel 1», ключ «Actve»: неизвестный ключ, он не читается; "_s + KeysText + u'\n'
                + AllInactiveText},
        CheckCase {"Channels104", bytes(ProjectBytes(std::vector<Channel>(104, {1, 0, 0, true}))), status::Ok, {}},
        CheckCase {"NoGeneral", bytes("[Other]\r\nNumber channel=1\r\n"), status::NoGeneral, NoGeneralText},
        CheckCase {
            "EmptyGeneral", bytes("[General]\r\n[Channel 1]\r\nDuration=1\r\n"), status::NoGeneral, NoGeneralText},
        CheckCase {"EmptyFile", bytes(""), status::NoGeneral, NoGeneralText},
        CheckCase {"CountZero", bytes("[General]\r\nNumber channel=0\r\n"), status::NoChannels, NoChannelsText},
        CheckCase {"Count105", bytes("[General]\r\nNumber channel=105\r\n"), status::NoChannels, NoChannelsText},
        CheckCase {"CountNoInteger", bytes("[General]\r\nNumber channel=two\r\n"), status::NoChannels, NoChannelsText},
        CheckCase {"EmptyDuration", bytes("[General]\r\nNumber channel=2\r\n[Channel 2]\r\nDuration=\r\n"),
            status::Damaged,
            u"Предупреждение: нет раздела «Channel 1», канал 1 взят со значениями по умолчанию.\n"_s
                + damagedAt(u"Channel 2"_s, u"Duration"_s, {})},
        CheckCase {"FractionalDelay", bytes("[General]\r\nNumber channel=1\r\n[Channel 1]\r\nDelay=1.5\r\n"),
            status::Damaged, damagedAt(u"Channel 1"_s, u"Delay"_s, u"1.5"_s)},
        CheckCase {"DurationNotANumber",
            bytes("[General]\r\nNumber channel=2\r\n[Channel 1]\r\nDuration=2\r\n[Channel 2]\r\nDuration=abc\r\n"
                  "Start=x\r\n"),
            status::Damaged, damagedAt(u"Channel 2"_s, u"Duration"_s, u"abc"_s)},
        // The slips of the channels read before the damage are told first.
        CheckCase {"SlipBeforeTheDamage",
            bytes("[General]\r\nNumber channel=2\r\n[Channel 1]\r\nDuraton=3\r\n[Channel 2]\r\nDelay=-\r\n"),
            status::Damaged,
            u"Предупреждение: раздел «Channel 1», ключ «Duraton»: неизвестный ключ, он не читается; "_s + KeysText
                + u'\n' + damagedAt(u"Channel 2"_s, u"Delay"_s, u"-"_s)},
        CheckCase {"Missing", {FileKind::Missing, {}}, status::Unreadable,
            u"Не могу прочитать файл «%1»: нет такого файла."_s},
        CheckCase {
            "Directory", {FileKind::Directory, {}}, status::Unreadable, u"Не могу прочитать файл «%1»: это каталог."_s},
        CheckCase {
            "Fifo", {FileKind::Fifo, {}}, status::Unreadable, u"Не могу прочитать файл «%1»: это не обычный файл."_s}),
    [](const auto &info) { return info.param.name; });

// Text stands for a command line without --format, so its cases also fix what the default is.
enum class Format { Text, Csv, Json };

// Channel 1 and 3 named, 2 inactive, in the file's Windows-1251, with a group.
const QByteArray Named = lpt::profile::encodeAnsi(
    u"[General]\r\nNumber channel=3\r\n"
    u"[Channel 1]\r\nDuration=2\r\nStart=0\r\nDelay=0\r\nActive=1\r\nName=Насос 2\r\n"
    u"[Channel 2]\r\nDuration=1\r\nStart=1\r\nDelay=0\r\nActive=0\r\n"
    u"[Channel 3]\r\nDuration=3\r\nStart=1\r\nDelay=0\r\nActive=1\r\nName=Свет, \"левый\"\r\n"
    u"[Groups]\r\nНасосы=1-2\r\n"_s);

// The expected output is compared exactly, spaces and line ends included. The expected error
// follows the rules of messageLine, so it has no last line end and may hold "%1".
struct BuildCase {
    std::string name;
    ProjectFile file;
    Format format;
    int status;
    QString out;
    QString err;
};

void PrintTo(const BuildCase &c, std::ostream *os)
{
    *os << c.name;
}

class Build : public ::testing::TestWithParam<BuildCase> { };

// Takes the same steps as the test of --check, but a timetable is expected on standard output. A
// failed build must leave that stream empty in whatever format was asked for, so that a reader of
// it never gets half a document.
TEST_P(Build, TimetableOnStandardOutputFailuresOnStandardError)
{
    const BuildCase &c = GetParam();
    const clitest::ProjectFolder folder;
    const QString path = makeFile(folder, c.file);
    QStringList arguments {u"--build"_s, path};
    // The format is given here as two arguments and below as one with an equals sign, so both
    // spellings are covered.
    if (c.format == Format::Csv)
        arguments << u"--format"_s << u"csv"_s;
    if (c.format == Format::Json)
        arguments << u"--format=json"_s;
    const clitest::Outcome outcome = clitest::RunCli(arguments);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.out, c.out);
    EXPECT_EQ(outcome.err, messageLine(c.err, path));
}

// The name column appears only when a channel has a name, and then JSON gives unnamed channels an
// empty one. CSV quotes a name holding a comma or quotes and doubles the quotes inside. A group
// lists its members even when they are left out of the timetable, as channel 2 is in NamedJson.
// The length is the largest finish, 13 for Branching, but not less than 0. In MissingSectionCsv
// channel 1 runs from 0 to 2, channel 2 by its defaults from 2 to 3, and channel 3 from 3 to 6.
INSTANTIATE_TEST_SUITE_P(Files, Build,
    ::testing::Values(BuildCase {"TwoRowsText", bytes(ProjectBytes(TwoRows)), Format::Text, status::Ok,
                          u"Канал  Старт  Финиш  Длительность\n"
                          u"    1      0      5             5\n"
                          u"    2      5      8             3\n"_s,
                          {}},
        BuildCase {"BranchingText", bytes(ProjectBytes(Branching)), Format::Text, status::Ok,
            u"Канал  Старт  Финиш  Длительность\n"
            u"    1      2      6             4\n"
            u"    3      0     10            10\n"
            u"    2      6      9             3\n"
            u"    4     11     12             1\n"
            u"    5     11     13             2\n"_s,
            {}},
        // A column wider than its caption sets its own width.
        BuildCase {"WideValuesText", bytes(ProjectBytes({{1234567, 0, 0, true}})), Format::Text, status::Ok,
            u"Канал  Старт    Финиш  Длительность\n"
            u"    1      0  1234567       1234567\n"_s,
            {}},
        BuildCase {"BranchingCsv", bytes(ProjectBytes(Branching)), Format::Csv, status::Ok,
            u"Канал,Старт,Финиш,Длительность\n1,2,6,4\n3,0,10,10\n2,6,9,3\n4,11,12,1\n5,11,13,2\n"_s, {}},
        BuildCase {"BranchingJson", bytes(ProjectBytes(Branching)), Format::Json, status::Ok,
            u"{\n"
            u"  \"rows\": [\n"
            u"    {\"channel\": 1, \"start\": 2, \"finish\": 6, \"duration\": 4},\n"
            u"    {\"channel\": 3, \"start\": 0, \"finish\": 10, \"duration\": 10},\n"
            u"    {\"channel\": 2, \"start\": 6, \"finish\": 9, \"duration\": 3},\n"
            u"    {\"channel\": 4, \"start\": 11, \"finish\": 12, \"duration\": 1},\n"
            u"    {\"channel\": 5, \"start\": 11, \"finish\": 13, \"duration\": 2}\n"
            u"  ],\n"
            u"  \"left_out\": [],\n"
            u"  \"length\": 13\n"
            u"}\n"_s,
            {}},
        // Channel 2 is inactive; 3 starts after it and 4 after itself, so
        // neither is ever reached; 5 starts after 3 and is not reached either.
        BuildCase {"LeftOutJson",
            bytes(ProjectBytes({{2, 0, 0, true}, {1, 1, 0, false}, {1, 2, 0, true}, {1, 4, 0, true}, {1, 3, 0, true}})),
            Format::Json, status::Ok,
            u"{\n"
            u"  \"rows\": [\n"
            u"    {\"channel\": 1, \"start\": 0, \"finish\": 2, \"duration\": 2}\n"
            u"  ],\n"
            u"  \"left_out\": [\n"
            u"    {\"channel\": 2, \"reason\": \"inactive\"},\n"
            u"    {\"channel\": 3, \"reason\": \"unreachable\"},\n"
            u"    {\"channel\": 4, \"reason\": \"unreachable\"},\n"
            u"    {\"channel\": 5, \"reason\": \"unreachable\"}\n"
            u"  ],\n"
            u"  \"length\": 2\n"
            u"}\n"_s,
            {}},
        BuildCase {"NamedText", bytes(Named), Format::Text, status::Ok,
            u"Канал  Старт  Финиш  Длительность  Имя\n"
            u"    1      0      2             2  Насос 2\n"
            u"    3      2      5             3  Свет, \"левый\"\n"_s,
            {}},
        BuildCase {"NamedCsv", bytes(Named), Format::Csv, status::Ok,
            u"Канал,Старт,Финиш,Длительность,Имя\n1,0,2,2,Насос 2\n3,2,5,3,\"Свет, \"\"левый\"\"\"\n"_s, {}},
        BuildCase {"NamedJson", bytes(Named), Format::Json, status::Ok,
            u"{\n"
            u"  \"rows\": [\n"
            u"    {\"channel\": 1, \"name\": \"Насос 2\", \"start\": 0, \"finish\": 2, \"duration\": 2},\n"
            u"    {\"channel\": 3, \"name\": \"Свет, \\\"левый\\\"\", \"start\": 2, \"finish\": 5, \"duration\": 3}\n"
            u"  ],\n"
            u"  \"groups\": [\n"
            u"    {\"name\": \"Насосы\", \"channels\": [1, 2]}\n"
            u"  ],\n"
            u"  \"left_out\": [\n"
            u"    {\"channel\": 2, \"name\": \"\", \"reason\": \"inactive\"}\n"
            u"  ],\n"
            u"  \"length\": 5\n"
            u"}\n"_s,
            {}},
        // The defaults of a window just started fill a missing section:
        // duration 1, after the channel before, no delay, active.
        BuildCase {"MissingSectionCsv",
            bytes("[General]\r\nNumber channel=3\r\n[Channel 1]\r\nDuration=2\r\n[Channel 3]\r\nDuration=3\r\n"),
            Format::Csv, status::Ok, u"Канал,Старт,Финиш,Длительность\n1,0,2,2\n2,2,3,1\n3,3,6,3\n"_s, {}},
        // A finish before the start of the run leaves the length at 0.
        BuildCase {"NegativeValuesJson", bytes(ProjectBytes({{5, 0, -7, true}})), Format::Json, status::Ok,
            u"{\n  \"rows\": [\n    {\"channel\": 1, \"start\": -7, \"finish\": -2, \"duration\": 5}\n  ],\n"
            u"  \"left_out\": [],\n  \"length\": 0\n}\n"_s,
            {}},
        BuildCase {"AllInactive", bytes(ProjectBytes({{1, 0, 0, false}, {1, 1, 0, false}})), Format::Text,
            status::AllInactive, {}, u"Все каналы выключены."_s},
        BuildCase {"NothingAfterZero", bytes(ProjectBytes({{1, 2, 0, true}, {1, 1, 0, true}, {1, 0, 0, false}})),
            Format::Json, status::NothingAfterZero, {}, u"Хотя бы один канал должен запускаться после 0 канала."_s},
        BuildCase {"NoGeneral", bytes("[Other]\r\nKey=1\r\n"), Format::Csv, status::NoGeneral, {}, NoGeneralText},
        BuildCase {"Damaged", bytes("[General]\r\nNumber channel=1\r\n[Channel 1]\r\nStart=x\r\n"), Format::Text,
            status::Damaged, {}, damagedAt(u"Channel 1"_s, u"Start"_s, u"x"_s)},
        // Slips are told by --check alone.
        BuildCase {"SlipsUntold", bytes("[General]\r\nNumber channel=1\r\n[Channel 1]\r\nDuraton=3\r\n"), Format::Csv,
            status::Ok, u"Канал,Старт,Финиш,Длительность\n1,0,1,1\n"_s, {}},
        BuildCase {"Missing", {FileKind::Missing, {}}, Format::Text, status::Unreadable, {},
            u"Не могу прочитать файл «%1»: нет такого файла."_s}),
    [](const auto &info) { return info.param.name; });

// Standard input in place of the file for a while: the runner reads it
// whole, as it reads a file.
class StandardInputFrom {
public:
    // The old standard input is duplicated before the body replaces it; taken afterwards, the
    // duplicate would refer to the test's file and nothing could be restored. Descriptor 0 belongs
    // to the whole process, so two of these objects must be nested, the later one destroyed first.
    explicit StandardInputFrom(const QString &path)
        : m_saved(::dup(STDIN_FILENO)), m_file(::open(QFile::encodeName(path).constData(), O_RDONLY))
    {
        EXPECT_GE(m_file, 0);
        // On success dup2 returns the descriptor it was asked to fill, which is what is compared
        // here.
        EXPECT_EQ(::dup2(m_file, STDIN_FILENO), STDIN_FILENO);
    }
    // The original must be put back before its duplicate is closed, since that duplicate may be
    // the last thing keeping it open.
    ~StandardInputFrom()
    {
        ::dup2(m_saved, STDIN_FILENO);
        ::close(m_saved);
        ::close(m_file);
    }
    // A copy would restore the input and close the same two descriptors a second time, by when
    // their numbers may belong to other files.
    StandardInputFrom(const StandardInputFrom &) = delete;
    StandardInputFrom &operator=(const StandardInputFrom &) = delete;

private:
    int m_saved;
    int m_file;
};

// Here the arguments are the complete command line, and the expected error is complete too, with
// its last line end: there is no path to fill in, so messageLine is not used.
struct StandardInputCase {
    std::string name;
    QByteArray input;
    QStringList arguments;
    int status;
    QString out;
    QString err;
};

void PrintTo(const StandardInputCase &c, std::ostream *os)
{
    *os << c.name;
}

class StandardInput : public ::testing::TestWithParam<StandardInputCase> { };

// The input is written to a file first and then put in place of descriptor 0, so the runner meets
// the end of the input where the file ends.
TEST_P(StandardInput, DashReadsTheProjectFromStandardInput)
{
    const StandardInputCase &c = GetParam();
    const clitest::ProjectFolder folder;
    // This must be a named object: a temporary would give the old standard input back at the end
    // of this statement, before the runner reads it.
    const StandardInputFrom input(folder.Write(u"input"_s, c.input));
    const clitest::Outcome outcome = clitest::RunCli(c.arguments);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.out, c.out);
    EXPECT_EQ(outcome.err, c.err);
}

// The dash is given both as an argument of its own and joined on as --build=-. Empty input is
// reported like a file without a General section, not as something unreadable.
INSTANTIATE_TEST_SUITE_P(Commands, StandardInput,
    ::testing::Values(
        StandardInputCase {"CheckGood", ProjectBytes(TwoRows), {u"--check"_s, u"-"_s}, status::Ok, {}, {}},
        StandardInputCase {"CheckNoGeneral", "[Other]\r\nKey=1\r\n", {u"--check"_s, u"-"_s}, status::NoGeneral, {},
            NoGeneralText + u'\n'},
        StandardInputCase {
            "CheckEmpty", QByteArray(), {u"--check"_s, u"-"_s}, status::NoGeneral, {}, NoGeneralText + u'\n'},
        StandardInputCase {"BuildCsv", ProjectBytes(TwoRows), {u"--build=-"_s, u"--format=csv"_s}, status::Ok,
            u"Канал,Старт,Финиш,Длительность\n1,0,5,5\n2,5,8,3\n"_s, {}},
        StandardInputCase {"BuildAllInactive", ProjectBytes({{1, 0, 0, false}}), {u"--build"_s, u"-"_s},
            status::AllInactive, {}, u"Все каналы выключены.\n"_s}),
    [](const auto &info) { return info.param.name; });

// The name is put together as bytes, because text encoded as UTF-8 could not produce it. It then
// passes through fromBytes into the QString that the command line takes, and the run succeeds only
// if the same bytes come out again when the file is opened.
TEST(CheckFileName, AFileNamedWithBytesThatAreNoUtf8IsRead)
{
    const clitest::ProjectFolder folder;
    const rawnames::File file(
        QFile::encodeName(folder.Path(u"caf"_s)) + "\xE9 \xEF\xF0\xEE\xE5\xEA\xF2.lpt", ProjectBytes(TwoRows));
    // Without the file the run would fail for a reason that has nothing to do with its name, so
    // the test stops here.
    ASSERT_TRUE(file.made());
    const clitest::Outcome outcome = clitest::RunCli({u"--check"_s, lpt::filenames::fromBytes(file.path())});
    EXPECT_EQ(outcome.status, status::Ok);
    EXPECT_EQ(outcome.err, QString());
}

// The parameter is the mode of the folder that holds the project.
class CheckAsUser : public ::testing::TestWithParam<mode_t> { };

// A file in a folder the user may not search is there, only out of reach:
// the reason is the one the system gave, not "no such file".
TEST_P(CheckAsUser, AFileInAFolderThatCannotBeSearchedHasNoAccess)
{
    unprivileged::Dir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray folder = QFile::encodeName(dir.path(u"closed"_s));
    ASSERT_EQ(::mkdir(folder.constData(), 0755), 0);
    // The folder is given to the user who will run the check, so the owner's bits of the mode
    // decide. With 0600 that user may list the folder but not reach a file in it; with 0000
    // neither is possible.
    ASSERT_EQ(::chown(folder.constData(), unprivileged::user().uid, unprivileged::user().gid), 0);
    dir.write(u"closed/p.lpt"_s, ProjectBytes(TwoRows));
    // The mode is changed last, after the file has been written into the folder.
    dir.chmod(u"closed"_s, GetParam());
    const QString path = dir.path(u"closed/p.lpt"_s);

    // The function passed in hands back a single string, so the status and the message are joined
    // with a space and compared as one below.
    const unprivileged::Outcome outcome = unprivileged::run([&] {
        const clitest::Outcome run = clitest::RunCli({u"--check"_s, path});
        return std::to_string(run.status) + ' ' + run.err.toStdString();
    });
    // If the check could not be run as that user, the report is shown as the reason instead of
    // being compared with a message.
    ASSERT_TRUE(outcome.ran) << outcome.report;
    EXPECT_EQ(outcome.report,
        std::to_string(status::Unreadable) + ' '
            + messageLine(u"Не могу прочитать файл «%1»: нет доступа."_s, path).toStdString());
}

// The lambda knows just these two modes. A third one would also be called ListedNotSearchable, and
// GoogleTest does not accept two tests of the same name.
INSTANTIATE_TEST_SUITE_P(Folders, CheckAsUser, ::testing::Values(mode_t(0600), mode_t(0000)),
    [](const auto &info) { return info.param == 0 ? std::string("Closed") : std::string("ListedNotSearchable"); });

TEST(Build104, EveryChannelInTheBuildersOrder)
{
    // A star: every channel after channel 0, so the rows stand in table order.
    std::vector<Channel> channels;
    // Each channel lasts as many seconds as its number, so every row differs and a swapped or
    // repeated one is noticed. Channel 7, for example, must give "7,0,7,7".
    for (int n = 1; n <= 104; ++n)
        channels.push_back({n, 0, 0, true});
    const clitest::ProjectFolder folder;
    const clitest::Outcome outcome
        = clitest::RunCli({u"--build"_s, folder.Write(u"big.lpt"_s, ProjectBytes(channels)), u"--format=csv"_s});
    ASSERT_EQ(outcome.status, status::Ok) << outcome.err.toStdString();
    const QStringList lines = outcome.out.split(u'\n');
    ASSERT_EQ(lines.size(), 106); // the captions, 104 rows, the empty text after the last line end
    for (int n = 1; n <= 104; ++n)
        EXPECT_EQ(lines[n], u"%1,0,%1,%1"_s.arg(n));
}

} // namespace

namespace {

// Neither command needs the port: without the library both still succeed,
// and a library that is there is never taken (nor given back).
TEST(CheckAndBuild, NeverLoadThePortLibrary)
{
    // Both commands run twice on the same good project, first with the library registered as
    // missing and then with the recorder installed. The checks are EXPECT, so a failure still lets
    // the other command run and the clean-up at the end be reached.
    const clitest::ProjectFolder folder;
    const QString path = folder.Write(u"two.lpt"_s, ProjectBytes(TwoRows));
    for (const QString &command : {u"--check"_s, u"--build"_s}) {
        dynlib::registerMissing(u"Inpout32"_s);
        EXPECT_EQ(clitest::RunCli({command, path}).status, status::Ok) << command.toStdString();
        clitest::PortRecorder::Instance().Install();
        EXPECT_EQ(clitest::RunCli({command, path}).status, status::Ok) << command.toStdString();
        // A load that was properly undone would leave no port writes behind, so the releases are
        // counted as well as the writes.
        EXPECT_EQ(dynlib::fakeReleaseCount(u"Inpout32"_s), 0) << command.toStdString();
        EXPECT_TRUE(clitest::PortRecorder::Instance().Writes().empty());
    }
    // The fakes are not tied to the life of this test, so they are removed here before another
    // test can meet them.
    dynlib::clearFakes();
}

} // namespace
