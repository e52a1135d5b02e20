// Names as the file system holds them: any bytes, kept byte for byte from the
// arguments and the file dialog to the open and the save, and the reason a
// read failed as the system gave it.
#include "platform/FileNames.h"
#include "platform/IniFile.h"
#include "platform/PrivateProfileFile.h"

#include "ProfileTestSupport.h"
#include "support/RawNames.h"
#include "support/Unprivileged.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <string>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using lpt::profile::FileProblem;
using lpt::profile::FileState;
using lpt::profile::readProfileFile;
using lpt::profile::saveProfileFile;
using profiletest::ScratchDir;
using profiletest::show;
namespace filenames = lpt::filenames;

namespace {

struct NameCase {
    const char *name;
    QByteArray bytes;
    bool utf8; // valid UTF-8, read as Qt reads it
};

void PrintTo(const NameCase &c, std::ostream *os)
{
    *os << c.name;
}

class FileNameBytes : public ::testing::TestWithParam<NameCase> { };

TEST_P(FileNameBytes, GoBackByteForByte)
{
    const NameCase &c = GetParam();
    const QString name = filenames::fromBytes(c.bytes);
    EXPECT_EQ(show(filenames::toBytes(name)), show(c.bytes));
    if (c.utf8) {
        EXPECT_EQ(name, QString::fromUtf8(c.bytes));
    } else {
        EXPECT_FALSE(name.contains(QChar::ReplacementCharacter)) << "no byte may be lost to U+FFFD";
        EXPECT_EQ(filenames::shownName(name), QFile::decodeName(c.bytes));
    }
}

INSTANTIATE_TEST_SUITE_P(Names, FileNameBytes,
    ::testing::Values(NameCase {"Ascii", "project 1.lpt", true},
        NameCase {"Cyrillic", "\xD0\xBF\xD1\x80\xD0\xBE\xD0\xB5\xD0\xBA\xD1\x82.lpt", true},
        NameCase {"FourByteCharacter", "\xF0\x9F\x98\x80.lpt", true}, NameCase {"Latin1Byte", "caf\xE9.lpt", false},
        NameCase {"Cp1251Cyrillic", "\xEF\xF0\xEE\xE5\xEA\xF2.lpt", false},
        NameCase {"LoneContinuation", "a\x80z", false}, NameCase {"CutSequence", "a\xD0", false},
        NameCase {"Overlong", "\xC0\xAF", false}, NameCase {"EncodedSurrogate", "\xED\xA0\x80", false},
        NameCase {"PastTheLastCharacter", "\xF4\x90\x80\x80", false}, NameCase {"ByteFF", "\xFF\xFE", false},
        NameCase {"ValidBesideInvalid", "\xD0\xBF\xE9\xF0\x9F\x98\x80\xE9", false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(FileNamesOnDisk, AFileNamedWithBytesThatAreNoUtf8IsReadAndSavedInPlace)
{
    ScratchDir dir;
    const rawnames::File file(QFile::encodeName(dir.root()) + "/caf\xE9.lpt", "[General]\r\nNumber channel=1\r\n");
    ASSERT_TRUE(file.made());
    const QString name = filenames::fromBytes(file.path());

    const auto contents = readProfileFile(name);
    EXPECT_EQ(contents.state, FileState::Loaded);
    EXPECT_EQ(show(contents.bytes), show("[General]\r\nNumber channel=1\r\n"));

    ASSERT_TRUE(saveProfileFile(name, "[General]\r\nNumber channel=2\r\n"));
    EXPECT_EQ(show(file.read()), show("[General]\r\nNumber channel=2\r\n"));
    EXPECT_EQ(rawnames::entries(QFile::encodeName(dir.root())), QList<QByteArray> {"caf\xE9.lpt"})
        << "the same file, no second one beside it";
}

TEST(FileNamesOnDisk, TheNameTheDialogShowsLeadsToTheFile)
{
    ScratchDir dir;
    const rawnames::Folder folder(QFile::encodeName(dir.root()) + "/d\xE9j\xE0");
    const rawnames::File file(folder.path() + "/caf\xE9.lpt", {});
    ASSERT_TRUE(file.made());

    // Qt lists both parts with U+FFFD; the one entry shown so is the file.
    EXPECT_EQ(filenames::toBytes(filenames::fromShownName(QFile::decodeName(file.path()))), file.path());
    // A name the file system has is its own.
    const QString exact = filenames::fromBytes(file.path());
    EXPECT_EQ(filenames::fromShownName(exact), exact);
    // A new name stays as it is, for a save to create it.
    const QString fresh = filenames::fromBytes(folder.path()) + u"/новый.lpt"_s;
    EXPECT_EQ(filenames::fromShownName(fresh), fresh);
}

TEST(FileNamesOnDisk, TwoFilesShownAlikeAreNotGuessedBetween)
{
    ScratchDir dir;
    const QByteArray root = QFile::encodeName(dir.root());
    const rawnames::File first(root + "/a\xE9.lpt", {});
    const rawnames::File second(root + "/a\xE8.lpt", {});
    ASSERT_TRUE(first.made() && second.made());
    const QString shown = dir.root() + u"/a\uFFFD.lpt"_s;
    EXPECT_EQ(filenames::fromShownName(shown), shown);
}

TEST(FileNamesOnDisk, RelativeNamesBecomeAbsoluteByteForByte)
{
    ScratchDir dir;
    const rawnames::Folder folder(QFile::encodeName(dir.root()) + "/\xE9t\xE9");
    ASSERT_TRUE(folder.made());
    const QString old = QDir::currentPath();
    ASSERT_EQ(::chdir(folder.path().constData()), 0);
    const QString absolute = filenames::absoluteName(filenames::fromBytes("./sub/../caf\xE9.lpt"));
    ASSERT_TRUE(QDir::setCurrent(old));
    EXPECT_EQ(show(filenames::toBytes(absolute)), show(folder.path() + "/caf\xE9.lpt"));
}

// A save that fails names the file the way the user sees names, never with
// the lone surrogates that stand for its odd bytes.
TEST(FileNamesOnDisk, AFailedSaveNamesTheFileAsItIsShown)
{
    ScratchDir dir;
    const QByteArray raw = QFile::encodeName(dir.root()) + "/no folder \xE9/caf\xE9.lpt";
    TIniFile ini(filenames::fromBytes(raw));
    ini.WriteString(u"General"_s, u"Number channel"_s, u"1"_s);
    try {
        ini.UpdateFile();
        ADD_FAILURE() << "saved into a folder that is not there";
    } catch (const EIniFileException &error) {
        EXPECT_EQ(error.message(), u"Unable to write to "_s + QFile::decodeName(raw));
    }
}

struct ReasonCase {
    const char *name;
    mode_t folderMode;
    bool fileThere;
    FileProblem problem;
};

void PrintTo(const ReasonCase &c, std::ostream *os)
{
    *os << c.name;
}

class ReadReason : public ::testing::TestWithParam<ReasonCase> { };

// As an ordinary user: a folder that may be listed but not searched, or
// neither, hides a file that is there; the read says "no access", not
// "no such file", unless the name is truly missing from a folder we may search.
TEST_P(ReadReason, IsWhatTheSystemSaid)
{
    const ReasonCase &c = GetParam();
    unprivileged::Dir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_EQ(::mkdir(QFile::encodeName(dir.path(u"folder"_s)).constData(), 0755), 0);
    ASSERT_EQ(::chown(QFile::encodeName(dir.path(u"folder"_s)).constData(), unprivileged::user().uid,
                  unprivileged::user().gid),
        0);
    if (c.fileThere)
        dir.write(u"folder/p.lpt"_s, "[General]\r\nNumber channel=1\r\n");
    dir.chmod(u"folder"_s, c.folderMode);
    const QString path = dir.path(u"folder/p.lpt"_s);

    const unprivileged::Outcome outcome = unprivileged::run([&] {
        const auto contents = readProfileFile(path);
        return std::to_string(int(contents.state)) + " " + std::to_string(int(contents.problem));
    });
    ASSERT_TRUE(outcome.ran) << outcome.report;
    const FileState state = c.problem == FileProblem::NoSuchFile ? FileState::Missing : FileState::Unreadable;
    EXPECT_EQ(outcome.report, std::to_string(int(state)) + " " + std::to_string(int(c.problem)));
}

INSTANTIATE_TEST_SUITE_P(Folders, ReadReason,
    ::testing::Values(ReasonCase {"FolderNotSearchable", 0600, true, FileProblem::NoAccess},
        ReasonCase {"FolderClosed", 0000, true, FileProblem::NoAccess},
        ReasonCase {"FileMissingBehindAClosedFolder", 0000, false, FileProblem::NoAccess},
        ReasonCase {"FileMissingInAnOpenFolder", 0755, false, FileProblem::NoSuchFile}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
