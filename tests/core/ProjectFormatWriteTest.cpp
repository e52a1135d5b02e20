// Writing a project byte for byte, as Save puts it on disk: into a new file,
// over the file it came from, over a larger project's file, over a file
// written by hand with numbers of other spellings and text of its own.
#include "support/ProjectRecords.h"

#include "platform/IniFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <vector>

using namespace Qt::StringLiterals;
using projecttest::crlf;
using projecttest::section;
using projecttest::TwoChannelExample;

namespace {

using Records = std::vector<TChannelRecord>;

const Records Two = {{1, 10, 0, 0, true}, {2, 5, 1, 3, false}};

QByteArray general(int count)
{
    return "[General]\r\nNumber channel=" + QByteArray::number(count) + "\r\n";
}

struct WriteCase {
    const char *name;
    QByteArray before; // null: no file yet
    Records channels;
    QByteArray after;
};

void PrintTo(const WriteCase &c, std::ostream *os)
{
    *os << c.name;
}

const Records Five
    = {{1, 1, 0, 0, true}, {2, 2, 1, 0, true}, {3, 3, 2, 0, true}, {4, 4, 3, 0, true}, {5, 5, 4, 0, true}};
const Records Three = {{1, 10, 0, 0, true}, {2, 20, 1, 1, false}, {3, 30, 1, 2, true}};

QByteArray fileOf(int count, const Records &channels)
{
    QByteArray text = general(count);
    for (const TChannelRecord &channel : channels)
        text += section(channel);
    return text;
}

const WriteCase Cases[] = {
    {"IntoANewFile", QByteArray(), Two, TwoChannelExample},
    {"OverTheFileItCameFrom", TwoChannelExample, Two, TwoChannelExample},
    {"ALongerChainOverItsOwnFile", fileOf(5, Five), Five, fileOf(5, Five)},
    // Each rewritten section moves to the end of the file; the higher ones stay.
    {"SmallerOverALargerProject", fileOf(5, Five), Three,
        general(3) + section(Five[3]) + section(Five[4]) + section(Three[0]) + section(Three[1]) + section(Three[2])},
    // "General" keeps its header and key name as the file spells them; the
    // channel sections are written anew in plain decimals.
    {"OtherSpellingsBecomeCanonicalDecimals",
        crlf("[general]\nnumber channel=0x2\n[channel 1]\nduration=007\nstart=+0\ndelay=$10\nactive=2\n"
             "[Channel 2]\nDuration=0x1F\nStart=01\nDelay=-0\nActive=abc\n"),
        Records {{1, 7, 0, 16, true}, {2, 31, 1, 0, true}},
        crlf("[general]\nnumber channel=2\n") + section({1, 7, 0, 16, true}) + section({2, 31, 1, 0, true})},
    // Stray keys of a channel section go with its erasure; everything else stays.
    {"CommentsUnknownKeysAndOtherSectionsStay",
        crlf("; written by hand\n[General]\nAuthor=Иванов\n; count below\nNumber channel=1\n"
             "\n[Notes]\nText=keep me\n\n[Channel 1]\nColour=red\nDuration=9\nStart=0\nDelay=0\nActive=1\n"
             "[Channel 9]\nDuration=1\n"),
        Records {{1, 9, 0, 0, true}, {2, 1, 1, 0, true}},
        crlf("; written by hand\n[General]\nAuthor=Иванов\n; count below\nNumber channel=2\n"
             "\n[Notes]\nText=keep me\n\n[Channel 9]\nDuration=1\n")
            + section({1, 9, 0, 0, true}) + section({2, 1, 1, 0, true})},
};

class WriteProjectTest : public ::testing::TestWithParam<WriteCase> {
protected:
    static QByteArray readBytes(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // As Save does it: the file as it is now, the records written, one replacement.
    static void save(const QString &path, const Records &channels)
    {
        TIniFile ini(path);
        project::WriteProject(ini, channels);
        ini.UpdateFile();
    }

    QTemporaryDir m_dir;
};

TEST_P(WriteProjectTest, WritesTheseBytesThatReadBackAsTheRecordsAndSaveAgainUnchanged)
{
    const WriteCase &c = GetParam();
    const QString path = m_dir.filePath(u"project.lpt"_s);
    if (!c.before.isNull()) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.before);
    }

    save(path, c.channels);
    EXPECT_EQ(readBytes(path), c.after);

    const TProjectRead read = project::ReadProject(TIniFile(path), 1, 0);
    EXPECT_EQ(read.Outcome, TProjectReadOutcome::Loaded);
    EXPECT_EQ(read.Channels, c.channels);

    save(path, c.channels);
    EXPECT_EQ(readBytes(path), c.after) << "saving again";
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList {u"project.lpt"_s})
        << "no temporary file left behind";
}

INSTANTIATE_TEST_SUITE_P(
    Files, WriteProjectTest, ::testing::ValuesIn(Cases), [](const auto &info) { return std::string(info.param.name); });

// Into the object only: nothing reaches the disk before UpdateFile.
TEST(WriteProject, ChangesOnlyTheObjectUntilUpdateFile)
{
    const QTemporaryDir dir;
    const QString path = dir.filePath(u"p.lpt"_s);
    TIniFile ini(path);
    project::WriteProject(ini, Two);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(ini.Document().toBytes(), TwoChannelExample);
}

} // namespace
