/*
 * Tests what TIniFile::UpdateFile does to the file on disk: when it saves, when it raises
 * EIniFileException, and which inode, owner and mode remain. Most tests load a file, change it
 * with writeSomething, save, and compare the result with kSaved or the message with "Unable to
 * write to" plus the path. Cases that depend on permissions run the object inside
 * unprivileged::run and get the result back as text, since root is not bound by mode bits. Cases
 * that give a file to another owner need root and are skipped otherwise.
 */
#include "platform/IniFile.h"

#include "ProfileTestSupport.h"
#include "support/Unprivileged.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using profiletest::bytes;
using profiletest::runningAsRoot;
using profiletest::ScratchDir;
using profiletest::show;
using profiletest::statOf;

namespace {

const QByteArray kOld = "[General]\r\nNumber channel=1\r\n[Channel 1]\r\nDuration=1\r\n";
// kOld after writeSomething.
const QByteArray kSaved = "[General]\r\nNumber channel=2\r\n[Channel 1]\r\nDuration=1\r\n[Channel 2]\r\nDuration=5\r\n";

// Changes one existing value and adds one new section, so a save has to show both an edit in place
// and an addition at the end, with Channel 1 untouched.
void writeSomething(TIniFile &ini)
{
    ini.WriteString(u"General"_s, u"Number channel"_s, u"2"_s);
    ini.WriteString(u"Channel 2"_s, u"Duration"_s, u"5"_s);
}

// The message of the error UpdateFile raised, or "<no error>": plain text,
// with no test assertions, so that a child process can report it too.
std::string errorOf(TIniFile &ini)
{
    try {
        ini.UpdateFile();
    } catch (const EIniFileException &e) {
        const std::string message = e.message().toStdString();
        // If what() and message() disagree, both go into the result, so a comparison with the
        // expected message fails and shows the two texts.
        return e.what() == message ? message : message + " (what() says " + e.what() + ")";
    }
    return "<no error>";
}

QString saveError(TIniFile &ini)
{
    return QString::fromStdString(errorOf(ini));
}

mode_t modeOf(const QString &path)
{
    // The mask drops the file type and keeps the permissions together with the setuid, setgid and
    // sticky bits.
    return statOf(path).st_mode & 07777;
}

// A save by an ordinary user, whose rights the file's and the directory's
// modes decide.
struct UserCase {
    const char *name;
    mode_t fileMode;
    mode_t dirMode;
    bool readable; // the object reads the old file
    bool saves;
};

void PrintTo(const UserCase &c, std::ostream *os)
{
    *os << c.name;
}

class IniFileSaveAsUser : public ::testing::TestWithParam<UserCase> { };

TEST_P(IniFileSaveAsUser, SavesWhereTheFileMayBeWrittenAndKeepsItElsewhere)
{
    const UserCase &c = GetParam();
    unprivileged::Dir dir;
    const QString path = dir.path(u"p.lpt"_s);
    dir.write(u"p.lpt"_s, kOld, c.fileMode);
    // The directory's mode is set last, because the file has to be created while the directory can
    // still be written.
    dir.chmod(QString(), c.dirMode);
    const ino_t inode = statOf(path).st_ino;

    // The object is built inside the call, so loading is subject to the user's rights just as
    // saving is.
    const unprivileged::Outcome outcome = unprivileged::run([&] {
        TIniFile ini(path);
        // This has to come before writeSomething, which writes to General and would make the
        // section exist even if nothing was loaded.
        const bool read = ini.SectionExists(u"General"_s);
        writeSomething(ini);
        return std::string(read ? "read; " : "not read; ") + errorOf(ini);
    });

    ASSERT_TRUE(outcome.ran) << outcome.report;
    // The UnreadableFile case, for example, reports "not read; Unable to write to " followed by
    // the path.
    const std::string error = c.saves ? "<no error>" : "Unable to write to " + path.toStdString();
    EXPECT_EQ(outcome.report, (c.readable ? "read; " : "not read; ") + error);
    const struct stat after = statOf(path);
    EXPECT_EQ(after.st_mode & 07777, c.fileMode);
    EXPECT_EQ(after.st_ino, inode) << "the file itself, never a new one";
    EXPECT_EQ(after.st_uid, unprivileged::user().uid);
    // The modes are opened up only after the stat above has recorded them; an ordinary user could
    // not read back a file of mode 0200.
    dir.chmod(QString(), 0755);
    dir.chmod(u"p.lpt"_s, 0644);
    EXPECT_EQ(dir.entries(), QStringList {u"p.lpt"_s}) << "no temporary file left behind";
    EXPECT_EQ(show(dir.read(u"p.lpt"_s)), show(c.saves ? kSaved : kOld));
}

// Mode 0200 would let the owner write, yet a refusal is expected: the object could not read the
// old content, and saving would replace it unseen.
INSTANTIATE_TEST_SUITE_P(Modes, IniFileSaveAsUser,
    ::testing::Values(UserCase {"ReadOnlyFile", 0444, 0755, true, false},
        UserCase {"ReadOnlyFileInReadOnlyDirectory", 0444, 0555, true, false},
        UserCase {"UnreadableFile", 0200, 0755, false, false},
        UserCase {"UnreadableFileInReadOnlyDirectory", 0200, 0555, false, false},
        UserCase {"WritableFileInReadOnlyDirectory", 0644, 0555, true, true},
        UserCase {"OwnerOnlyFileInReadOnlyDirectory", 0600, 0500, true, true}),
    [](const auto &info) { return std::string(info.param.name); });

// A file of another user's that this user may write is saved into. In a
// sticky directory such as /tmp only its owner may rename over it; in any
// other, a rename would make the file this user's and take the owner's right
// to save it away.
struct OthersFileCase {
    const char *name;
    mode_t folderMode;
};

void PrintTo(const OthersFileCase &c, std::ostream *os)
{
    *os << c.name;
}

class IniFileSaveOthersFile : public ::testing::TestWithParam<OthersFileCase> { };

TEST_P(IniFileSaveOthersFile, IsSavedIntoAndKeepsItsOwner)
{
    if (!runningAsRoot())
        GTEST_SKIP() << "only root may give a file to another user";
    unprivileged::Dir dir;
    ASSERT_TRUE(QDir(dir.root()).mkdir(u"shared"_s));
    dir.chmod(u"shared"_s, GetParam().folderMode);
    const QString path = dir.path(u"shared/p.lpt"_s);
    {
        // The block closes the file, which flushes QFile's buffer before the owner changes and the
        // other process loads it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(kOld), kOld.size());
    }
    const QByteArray file = QFile::encodeName(path);
    ASSERT_EQ(::chown(file.constData(), 4321, 4322), 0);
    // 0666 opens the file to users who are neither its owner nor in its group.
    ASSERT_EQ(::chmod(file.constData(), 0666), 0);
    const ino_t inode = statOf(path).st_ino;

    const unprivileged::Outcome outcome = unprivileged::run([&] {
        TIniFile ini(path);
        writeSomething(ini);
        return errorOf(ini);
    });

    ASSERT_TRUE(outcome.ran) << outcome.report;
    EXPECT_EQ(outcome.report, "<no error>");
    const struct stat after = statOf(path);
    // Inode and owner are checked together: a replacement file would show a new inode, even if its
    // owner had been set back.
    EXPECT_EQ(after.st_ino, inode);
    EXPECT_EQ(after.st_uid, uid_t(4321));
    EXPECT_EQ(after.st_gid, gid_t(4322));
    EXPECT_EQ(after.st_mode & 07777, mode_t(0666));
    EXPECT_EQ(show(dir.read(u"shared/p.lpt"_s)), show(kSaved));
    EXPECT_EQ(dir.entries(u"shared"_s), QStringList {u"p.lpt"_s});
}

INSTANTIATE_TEST_SUITE_P(Folders, IniFileSaveOthersFile,
    ::testing::Values(OthersFileCase {"StickyDirectory", 01777}, OthersFileCase {"WritableDirectory", 0777}),
    [](const auto &info) { return std::string(info.param.name); });

// Refusals that hold for every user, root included.
TEST(IniFileSave, MissingDirectoryIsRefused)
{
    ScratchDir dir;
    TIniFile ini(dir.path(u"no-such-dir/p.lpt"_s));
    writeSomething(ini);
    EXPECT_EQ(saveError(ini), u"Unable to write to "_s + dir.path(u"no-such-dir/p.lpt"_s));
    EXPECT_TRUE(dir.entries().isEmpty());

    // Once the cause is gone the same object saves everything it holds.
    ASSERT_TRUE(QDir(dir.root()).mkdir(u"no-such-dir"_s));
    // The failed save must not have dropped the pending changes. Channel 1 is missing from the
    // result because there was no old file to load.
    ini.UpdateFile();
    EXPECT_EQ(
        show(dir.read(u"no-such-dir/p.lpt"_s)), show("[General]\r\nNumber channel=2\r\n[Channel 2]\r\nDuration=5\r\n"));
}

TEST(IniFileSave, MessageNamesTheFileAsGiven)
{
    ScratchDir dir;
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.root()));
    TIniFile ini(u"sub/../missing/p.lpt"_s);
    writeSomething(ini);
    const QString message = saveError(ini);
    // The working directory belongs to the whole process, so it is put back before the check and
    // before the scratch directory goes away.
    QDir::setCurrent(before);
    // The path appears as it was passed in, neither made absolute nor with "sub/.." folded away.
    EXPECT_EQ(message, u"Unable to write to sub/../missing/p.lpt"_s);
}

TEST(IniFileSave, DirectoryAsTargetIsRefused)
{
    ScratchDir dir;
    ASSERT_TRUE(QDir(dir.root()).mkdir(u"p.lpt"_s));
    // The file inside shows whether the refused save touched the directory's contents.
    dir.write(u"p.lpt/inside"_s, kOld);
    TIniFile ini(dir.path(u"p.lpt"_s));
    writeSomething(ini);
    EXPECT_EQ(saveError(ini), u"Unable to write to "_s + dir.path(u"p.lpt"_s));
    EXPECT_EQ(show(dir.read(u"p.lpt/inside"_s)), show(kOld));
    EXPECT_EQ(dir.entries(), QStringList {u"p.lpt"_s});
}

TEST(IniFileSave, FifoAsTargetIsRefusedWithoutBlocking)
{
    ScratchDir dir;
    // Nobody opens the other end, so a plain blocking open for reading or writing would hang. That
    // concerns the constructor, which loads, as well as the save.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.path(u"p.lpt"_s)).constData(), 0644), 0);
    TIniFile ini(dir.path(u"p.lpt"_s));
    writeSomething(ini);
    EXPECT_EQ(saveError(ini), u"Unable to write to "_s + dir.path(u"p.lpt"_s));
    struct stat st { };
    ASSERT_EQ(::lstat(QFile::encodeName(dir.path(u"p.lpt"_s)).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST(IniFileSave, OversizedFileIsNotLoadedAndNotReplaced)
{
    ScratchDir dir;
    const QString path = dir.path(u"big.lpt"_s);
    dir.write(u"big.lpt"_s, kOld);
    // Sparse: the size is past the limit without the bytes on disk.
    ASSERT_EQ(::truncate(QFile::encodeName(path).constData(), lpt::profile::PrivateProfile::MaxBytes + 1), 0);
    TIniFile ini(path);
    EXPECT_FALSE(ini.SectionExists(u"General"_s));
    writeSomething(ini);
    EXPECT_EQ(saveError(ini), u"Unable to write to "_s + path);
    EXPECT_EQ(QFileInfo(path).size(), lpt::profile::PrivateProfile::MaxBytes + 1);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The size alone would not reveal an overwritten beginning, so the first bytes are compared
    // too.
    EXPECT_EQ(f.read(kOld.size()), kOld);
}

TEST(IniFileSave, WriteRefusedWhenTheDocumentWouldGrowTooLarge)
{
    ScratchDir dir;
    const QString path = dir.path(u"p.lpt"_s);
    dir.write(u"p.lpt"_s, kOld);
    // NULs fill the file up to four bytes below the limit (sparse on disk).
    ASSERT_EQ(::truncate(QFile::encodeName(path).constData(), lpt::profile::PrivateProfile::MaxBytes - 4), 0);
    TIniFile ini(path);
    ASSERT_TRUE(ini.SectionExists(u"General"_s));
    try {
        // Replacing "1" with "123456" adds five bytes where four are left, giving MaxBytes + 1.
        // The error is expected from WriteString itself, before any UpdateFile.
        ini.WriteString(u"General"_s, u"Number channel"_s, u"123456"_s);
        ADD_FAILURE() << "no error";
    } catch (const EIniFileException &e) {
        EXPECT_EQ(e.message(), u"Unable to write to "_s + path);
    }
    // The refused write leaves the object as it was: the old value is still there and nothing is
    // pending for a later save.
    EXPECT_EQ(ini.ReadString(u"General"_s, u"Number channel"_s, QString()), u"1"_s);
    EXPECT_FALSE(ini.Modified());
}

class IniFileSaveMode : public ::testing::TestWithParam<mode_t> { };

TEST_P(IniFileSaveMode, ModeOfTheOldFileIsKept)
{
    ScratchDir dir;
    dir.write(u"p.lpt"_s, kOld);
    // An explicit chmod sets the exact mode, which the umask could narrow if it were only asked
    // for at creation.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path(u"p.lpt"_s)).constData(), GetParam()), 0);
    TIniFile ini(dir.path(u"p.lpt"_s));
    writeSomething(ini);
    ini.UpdateFile();
    EXPECT_EQ(modeOf(dir.path(u"p.lpt"_s)), GetParam());
    EXPECT_EQ(dir.entries(), QStringList {u"p.lpt"_s});
}

INSTANTIATE_TEST_SUITE_P(
    Modes, IniFileSaveMode, ::testing::Values(mode_t(0600), mode_t(0640), mode_t(0664), mode_t(0606), mode_t(0755)));

TEST(IniFileSave, NewFileGetsTheUsualModeUnderTheUmask)
{
    ScratchDir dir;
    // The umask applies to the whole process, so the old value is restored after the save. With
    // 027 the usual 0666 becomes 0640.
    const mode_t previous = ::umask(027);
    TIniFile ini(dir.path(u"new.lpt"_s));
    writeSomething(ini);
    ini.UpdateFile();
    ::umask(previous);
    EXPECT_EQ(modeOf(dir.path(u"new.lpt"_s)), mode_t(0640));
}

TEST(IniFileSave, OwnerOfTheOldFileIsKeptWhereAllowed)
{
    if (!runningAsRoot())
        GTEST_SKIP() << "only root may give a file to another user";
    ScratchDir dir;
    dir.write(u"p.lpt"_s, kOld);
    const QByteArray path = QFile::encodeName(dir.path(u"p.lpt"_s));
    // The test itself runs as root, so a new file put in place of the old one would belong to root
    // unless the save handed it back to 4321 and 4322.
    ASSERT_EQ(::chown(path.constData(), 4321, 4322), 0);
    TIniFile ini(dir.path(u"p.lpt"_s));
    writeSomething(ini);
    ini.UpdateFile();
    struct stat st { };
    ASSERT_EQ(::stat(path.constData(), &st), 0);
    EXPECT_EQ(st.st_uid, uid_t(4321));
    EXPECT_EQ(st.st_gid, gid_t(4322));
}

} // namespace
