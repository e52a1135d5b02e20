// Channel names and groups in the project file: what loads, what is
// refused and said, and what a save writes back, in the file's own encoding.
#include "support/ProjectRecords.h"

#include "platform/IniFile.h"
#include "platform/PrivateProfileCodec.h"
#include "project/core/NamesFormat.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <vector>

using namespace Qt::StringLiterals;
using projecttest::crlf;

namespace {

// Checks channel names and groups by a full round trip: bytes go to a temporary file, are loaded
// as a project, saved over the same file and loaded again. Each stage is compared with a table
// row, so a row fixes the loaded values, the number of refusals and the exact saved bytes. The
// rule for a typed name is tested apart from files, against the encoding it would be saved in. The
// last tests call the channel-list parser, its writer and the name list directly, with no file at
// all.
QByteArray ansi(const QString &text)
{
    return lpt::profile::encodeAnsi(text);
}

// The three leading bytes are the UTF-8 byte order mark. They must come before all text, so a case
// that adds to its text does so inside the argument.
QByteArray utf8Bom(const QString &text)
{
    return "\xEF\xBB\xBF" + text.toUtf8();
}

// Literals here are read as UTF-8, giving a QString that ansi() or utf8Bom() then encodes; one
// text can thus be tried in either encoding.
QString lines(const char *text)
{
    return QString::fromUtf8(crlf(text));
}

struct NamesCase {
    const char *name;
    QByteArray file;
    // A channel without a name is listed as u""_s; QString compares null and empty as equal, so
    // the rows do not tell the two apart.
    std::vector<QString> names; // channel n - 1's name as loaded
    std::vector<TChannelGroup> groups;
    // In the last row seven group lines give 6: five have unusable lists, and "насосы" repeats
    // "Насосы" in another case. Only the first "Насосы" loads.
    int refused; // lines said about names or groups not taken
    // Tested with isNull(), so an empty but non-null array would mean that an empty file is
    // expected.
    QByteArray saved; // null: the save gives back `file` byte for byte
};

void PrintTo(const NamesCase &c, std::ostream *os)
{
    *os << c.name;
}

const QString Two = lines("[General]\nNumber channel=2\n[Channel 1]\nDuration=10\nStart=0\nDelay=0\nActive=1\n"
                          "[Channel 2]\nDuration=5\nStart=1\nDelay=3\nActive=0\n");
// Forty letters take 80 bytes in UTF-8, so the row that loads them shows that the limit counts
// characters, not bytes. One more "ж" makes 41 and is refused.
const QString Forty = QString(40, u'ж');

// Where a row expects its own bytes back, section order matters: rewritten channel sections move
// to the end, which is why [Channel 3] stands ahead of the other two in its row. Groups are saved
// in shortest form: 20-27,25-30 overlap and come back as 20-30.
const NamesCase Cases[] = {
    {"NoNamesRoundTripsByteForByte", projecttest::TwoChannelExample, {u""_s, u""_s}, {}, 0, QByteArray()},
    {"CyrillicInWindows1251",
        ansi(lines("[General]\nNumber channel=2\n[Channel 1]\nDuration=10\nStart=0\nDelay=0\nActive=1\nName=Насос 2\n"
                   "[Channel 2]\nDuration=5\nStart=1\nDelay=3\nActive=0\n")),
        {u"Насос 2"_s, u""_s}, {}, 0, QByteArray()},
    {"CyrillicInUtf8WithAMark",
        utf8Bom(lines("[General]\nNumber channel=2\n[Channel 1]\nDuration=10\nStart=0\nDelay=0\nActive=1\n"
                      "[Channel 2]\nDuration=5\nStart=1\nDelay=3\nActive=0\nName=Свет Ω\n")),
        {u""_s, u"Свет Ω"_s}, {}, 0, QByteArray()},
    // The channel is not in the project: its name is not either, and its
    // section, which the save does not write, stays as it was.
    {"ANameOnAChannelPastTheCount",
        ansi(lines("[General]\nNumber channel=2\n[Channel 3]\nDuration=1\nName=Лишний\n")
            + Two.mid(Two.indexOf(u"[Channel 1]"))),
        {u""_s, u""_s}, {}, 0, QByteArray()},
    {"AnEmptyNameIsNoneAndIsNotWritten",
        ansi(lines("[General]\nNumber channel=1\n[Channel 1]\nDuration=10\nStart=0\nDelay=0\nActive=1\nName=\n")),
        {u""_s}, {}, 0,
        ansi(lines("[General]\nNumber channel=1\n[Channel 1]\nDuration=10\nStart=0\nDelay=0\nActive=1\n"))},
    {"FortyCharactersLoad",
        utf8Bom(lines("[General]\nNumber channel=1\n[Channel 1]\nDuration=10\nStart=0\nDelay=0\nActive=1\nName=")
            + Forty + u"\r\n"_s),
        {Forty}, {}, 0, QByteArray()},
    {"ATooLongNameIsRefusedAndTheChannelLoads",
        utf8Bom(lines("[General]\nNumber channel=1\n[Channel 1]\nDuration=10\nStart=0\nDelay=0\nActive=1\nName=")
            + Forty + u"ж\r\n"_s),
        {u""_s}, {}, 1,
        utf8Bom(lines("[General]\nNumber channel=1\n[Channel 1]\nDuration=10\nStart=0\nDelay=0\nActive=1\n"))},
    // A line break ends the value: the next line is no key of the section.
    {"AMultiLineNameKeepsItsFirstLine",
        ansi(lines(
            "[General]\nNumber channel=1\n[Channel 1]\nDuration=10\nStart=0\nDelay=0\nActive=1\nName=Насос\n2\n")),
        {u"Насос"_s}, {}, 0,
        ansi(lines("[General]\nNumber channel=1\n[Channel 1]\nDuration=10\nStart=0\nDelay=0\nActive=1\nName=Насос\n"))},
    {"AControlCharacterInsideIsRefused",
        ansi(lines("[General]\nNumber channel=1\n[Channel 1]\nDuration=10\nStart=0\nDelay=0\nActive=1\nName=А\tБ\n")),
        {u""_s}, {}, 1,
        ansi(lines("[General]\nNumber channel=1\n[Channel 1]\nDuration=10\nStart=0\nDelay=0\nActive=1\n"))},
    // A name in quotes keeps them: the file's reader takes one pair away.
    {"ANameInQuotesKeepsThem",
        ansi(lines("[General]\nNumber channel=1\n[Channel 1]\nDuration=10\nStart=0\nDelay=0\nActive=1\n"
                   "Name=\"\"Большой\"\"\n")),
        {u"\"Большой\""_s}, {}, 0, QByteArray()},
    {"GroupsWithRangesOverlapsAndChannelsPastTheCount",
        ansi(Two + lines("[Groups]\nНасосы=1-8,12\nСвет сцены=20-27,25-30\nДальние=50, 104\n")), {u""_s, u""_s},
        {{u"Насосы"_s, {1, 2, 3, 4, 5, 6, 7, 8, 12}}, {u"Свет сцены"_s, {20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30}},
            {u"Дальние"_s, {50, 104}}},
        0, ansi(Two + lines("[Groups]\nНасосы=1-8,12\nСвет сцены=20-30\nДальние=50,104\n"))},
    {"GroupsOutsideTheChannelsOrUnreadableAreRefused",
        ansi(Two + lines("[Groups]\nНоль=0-3\nЛишний=105\nСлова=один\nПусто=\nВниз=8-3\nНасосы=1\nнасосы=2\n")),
        {u""_s, u""_s}, {{u"Насосы"_s, {1}}}, 6, ansi(Two + lines("[Groups]\nНасосы=1\n"))},
};

class ProjectNamesTest : public ::testing::TestWithParam<NamesCase> {
protected:
    // A file that cannot be opened reads as empty, which fails the comparison because every row
    // expects some bytes.
    static QByteArray bytesOf(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QTemporaryDir m_dir;
};

TEST_P(ProjectNamesTest, LoadsTheseNamesAndGroupsAndSavesTheseBytes)
{
    const NamesCase &c = GetParam();
    const QString path = m_dir.filePath(u"project.lpt"_s);
    {
        // The inner block closes the file, which flushes the bytes to disk before the project is
        // read from the same path.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.file);
    }
    const TProjectRead read = project::ReadProject(TIniFile(path), 1, 0);
    ASSERT_EQ(read.Outcome, TProjectReadOutcome::Loaded);
    std::vector<QString> names;
    for (const TChannelRecord &channel : read.Channels)
        names.push_back(channel.Name);
    EXPECT_EQ(names, c.names);
    EXPECT_EQ(read.Groups, c.groups);
    EXPECT_EQ(read.Refused.size(), c.refused) << read.Refused.join(u'\n').toStdString();

    {
        TIniFile ini(path);
        // What was loaded is written, not the row's expected values, so a refused name or group
        // disappears from the file here.
        project::WriteProject(ini, read.Channels, read.Groups);
        ini.UpdateFile();
    }
    EXPECT_EQ(bytesOf(path), c.saved.isNull() ? c.file : c.saved);
    // The second load catches a save whose bytes match the row but no longer give the same
    // records.
    const TProjectRead again = project::ReadProject(TIniFile(path), 1, 0);
    EXPECT_EQ(again.Channels, read.Channels) << "loaded again";
    EXPECT_EQ(again.Groups, read.Groups) << "loaded again";
}

INSTANTIATE_TEST_SUITE_P(
    Files, ProjectNamesTest, ::testing::ValuesIn(Cases), [](const auto &info) { return std::string(info.param.name); });

struct FaultCase {
    const char *name;
    QString typed;
    lpt::profile::TextEncoding encoding;
    // The whole message is compared, so a change of wording in NameFault must be made here too.
    QString fault; // empty: taken
};

void PrintTo(const FaultCase &c, std::ostream *os)
{
    *os << c.name;
}

using lpt::profile::TextEncoding;

const FaultCase FaultCases[] = {
    {"CyrillicInWindows1251", u"Насос 2 «левый» №5"_s, TextEncoding::Ansi, QString()},
    {"GreekInWindows1251", u"Насос Ωμ"_s, TextEncoding::Ansi,
        u"Файл проекта в кодировке Windows-1251, в ней нет знаков «Ωμ»."_s},
    {"GreekInUtf8", u"Насос Ωμ"_s, TextEncoding::Utf8Bom, QString()},
    {"AnEmojiInUtf16Counts1", QString(39, u'a') + u"😀"_s, TextEncoding::Utf16LE, QString()},
    {"FortyOne", QString(41, u'a'), TextEncoding::Utf8Bom, u"Имя длиннее 40 знаков."_s},
    {"TwoLines", u"Насос\n2"_s, TextEncoding::Utf8Bom, u"Имя должно быть одной строкой, без управляющих знаков."_s},
    {"ALineSeparator", u"Насос\u20282"_s, TextEncoding::Utf8Bom,
        u"Имя должно быть одной строкой, без управляющих знаков."_s},
};

class NameFaultTest : public ::testing::TestWithParam<FaultCase> { };

TEST_P(NameFaultTest, RefusesWithThisText)
{
    const FaultCase &c = GetParam();
    // The typed text passes through NormalName first, so the fault is judged on the normalised
    // name.
    EXPECT_EQ(project::NameFault(project::NormalName(c.typed), c.encoding), c.fault);
}

INSTANTIATE_TEST_SUITE_P(Names, NameFaultTest, ::testing::ValuesIn(FaultCases),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ChannelList, ReadsRangesAndWritesTheShortestText)
{
    // Spaces are skipped, and order and repeats do not matter: 3, then 1-2, then 2-4, then 10 come
    // out sorted, each once.
    EXPECT_EQ(project::ParseChannelList(u" 3, 1-2 ,2-4,10"), (std::vector<int> {1, 2, 3, 4, 10}));
    // Even two neighbours become a range: 12 and 13 give 12-13, while 10 stays alone.
    EXPECT_EQ(project::ChannelListText({1, 2, 3, 4, 10, 12, 13}), u"1-4,10,12-13"_s);
    EXPECT_EQ(project::ParseChannelList(u"104"), (std::vector<int> {104}));
    // Channels run from 1 to 104. One bad item spoils the whole list: 1-105 is not cut down to
    // 104, and the gap in "1,,2" is not passed over.
    for (const QStringView bad : {u"0", u"105", u"1-105", u"", u"1,,2", u"-3", u"a-b", u"5-1"})
        EXPECT_FALSE(project::ParseChannelList(bad)) << bad.toString().toStdString();
}

TEST(ChannelNames, AProjectWithoutNamesHoldsNoList)
{
    const std::vector<TChannelRecord> unnamed {{1, 1, 0, 0, true, QString()}, {2, 1, 1, 0, true, QString()}};
    // With no name and no group the result equals a default-made list.
    EXPECT_EQ(project::NamesOf(unnamed, {}), TChannelNames {});
    std::vector<TChannelRecord> named = unnamed;
    named[1].Name = u"Насос"_s;
    const TChannelNames names = project::NamesOf(named, {});
    EXPECT_TRUE(names.HasNames());
    // Name() takes the channel number, counted from 1, so channel 2 is the record at index 1.
    EXPECT_EQ(names.Name(2), u"Насос"_s);
    EXPECT_EQ(names.Name(1), QString());
    // Channel 3 is not among the records, yet asking for it gives an empty name, just as for the
    // unnamed channel 1.
    EXPECT_EQ(names.Name(3), QString());
}

} // namespace
