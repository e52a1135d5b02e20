#include "platform/IniFile.h"

#include "ProfileTestSupport.h"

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

namespace {

const QByteArray kOld = "[General]\r\nNumber channel=1\r\n[Channel 1]\r\nDuration=1\r\n";

// The message of the error UpdateFile raised, or "<no error>".
QString saveError(TIniFile &ini)
{
    try {
        ini.UpdateFile();
    } catch (const EIniFileException &e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), e.message());
        return e.message();
    }
    return u"<no error>"_s;
}

void writeSomething(TIniFile &ini)
{
    ini.WriteString(u"General"_s, u"Number channel"_s, u"2"_s);
    ini.WriteString(u"Channel 2"_s, u"Duration"_s, u"5"_s);
}

mode_t modeOf(const QString &path)
{
    struct stat st { };
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    return st.st_mode & 07777;
}

class ModeGuard {
public:
    ModeGuard(QString path, mode_t mode) : m_path(std::move(path))
    {
        EXPECT_EQ(::chmod(QFile::encodeName(m_path).constData(), mode), 0);
    }
    ~ModeGuard() { ::chmod(QFile::encodeName(m_path).constData(), 0755); }

private:
    QString m_path;
};

TEST(IniFileSave, ReadOnlyFileIsRefusedAndKept)
{
    if (runningAsRoot())
        GTEST_SKIP() << "root writes files whatever their mode; the refusals that hold for root are tested below";
    ScratchDir dir;
    dir.write(u"p.lpt"_s, kOld);
    const ModeGuard readOnly(dir.path(u"p.lpt"_s), 0444);
    TIniFile ini(dir.path(u"p.lpt"_s));
    writeSomething(ini);
    EXPECT_EQ(saveError(ini), u"Unable to write to "_s + dir.path(u"p.lpt"_s));
    EXPECT_EQ(show(dir.read(u"p.lpt"_s)), show(kOld));
    EXPECT_EQ(modeOf(dir.path(u"p.lpt"_s)), mode_t(0444));
    EXPECT_EQ(dir.entries(), QStringList {u"p.lpt"_s});
}

TEST(IniFileSave, ReadOnlyDirectoryIsRefusedAndKept)
{
    if (runningAsRoot())
        GTEST_SKIP() << "root writes into any directory; the refusals that hold for root are tested below";
    ScratchDir dir;
    dir.write(u"p.lpt"_s, kOld);
    const ModeGuard readOnly(dir.root(), 0555);
    TIniFile ini(dir.path(u"p.lpt"_s));
    writeSomething(ini);
    EXPECT_EQ(saveError(ini), u"Unable to write to "_s + dir.path(u"p.lpt"_s));
    EXPECT_EQ(show(dir.read(u"p.lpt"_s)), show(kOld));
    EXPECT_EQ(dir.entries(), QStringList {u"p.lpt"_s});
}

TEST(IniFileSave, UnreadableFileIsNeverReplaced)
{
    if (runningAsRoot())
        GTEST_SKIP() << "root reads files whatever their mode";
    ScratchDir dir;
    dir.write(u"p.lpt"_s, kOld);
    {
        const ModeGuard unreadable(dir.path(u"p.lpt"_s), 0200);
        TIniFile ini(dir.path(u"p.lpt"_s));
        EXPECT_FALSE(ini.SectionExists(u"General"_s));
        writeSomething(ini);
        EXPECT_EQ(saveError(ini), u"Unable to write to "_s + dir.path(u"p.lpt"_s));
    }
    EXPECT_EQ(show(dir.read(u"p.lpt"_s)), show(kOld));
}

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
    QDir::setCurrent(before);
    EXPECT_EQ(message, u"Unable to write to sub/../missing/p.lpt"_s);
}

TEST(IniFileSave, DirectoryAsTargetIsRefused)
{
    ScratchDir dir;
    ASSERT_TRUE(QDir(dir.root()).mkdir(u"p.lpt"_s));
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
        ini.WriteString(u"General"_s, u"Number channel"_s, u"123456"_s);
        ADD_FAILURE() << "no error";
    } catch (const EIniFileException &e) {
        EXPECT_EQ(e.message(), u"Unable to write to "_s + path);
    }
    EXPECT_EQ(ini.ReadString(u"General"_s, u"Number channel"_s, QString()), u"1"_s);
    EXPECT_FALSE(ini.Modified());
}

class IniFileSaveMode : public ::testing::TestWithParam<mode_t> { };

TEST_P(IniFileSaveMode, ModeOfTheOldFileIsKept)
{
    ScratchDir dir;
    dir.write(u"p.lpt"_s, kOld);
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
