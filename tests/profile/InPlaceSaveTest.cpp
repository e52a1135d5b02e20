// Saving into the file itself: the hard-linked file, the directory that
// refuses the rename, and every way such a save can fail half-way.
#include "platform/PrivateProfileFile.h"

#include "ProfileTestSupport.h"
#include "support/SaveFaults.h"
#include "support/Unprivileged.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using lpt::profile::SaveOps;
using lpt::profile::saveProfileFile;
using profiletest::ScratchDir;
using profiletest::show;
using profiletest::statOf;
using namespace savefaults;

namespace {

const QByteArray kOld = "[General]\r\nNumber channel=3\r\n; a comment of the user's\r\n[Channel 1]\r\nDuration=4\r\n";
// Together with kShorter this makes a save both grow and shrink the old file, so growth and
// truncation are each put to the test.
const QByteArray kLonger = kOld + "[Channel 2]\r\nDuration=5\r\nStart=1\r\nDelay=0\r\nActive=1\r\n";
const QByteArray kShorter = "[General]\r\nNumber channel=0\r\n";

// A file with a second name beside it, in a directory of the ordinary user's.
class HardLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savefaults::calls = 0;
        dir.write(u"p.lpt"_s, kOld, 0640);
        // With a second name on the inode, a rename over p.lpt would leave other.lpt behind with
        // the old bytes; only writing into the file keeps both names together.
        ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()), 0);
        before = statOf(path);
    }

    // Compares against the stat taken in SetUp: same inode, still two links, same mode, and the
    // exact size, so that neither a stretched tail nor a cut file goes unnoticed. The content is
    // then read through both names.
    void expectTheSameFileHolding(const QByteArray &content)
    {
        const struct stat after = statOf(path);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_nlink, nlink_t(2));
        EXPECT_EQ(after.st_mode & 07777, mode_t(0640));
        EXPECT_EQ(after.st_size, off_t(content.size()));
        EXPECT_EQ(show(dir.read(u"p.lpt"_s)), show(content));
        EXPECT_EQ(show(dir.read(u"other.lpt"_s)), show(content));
        EXPECT_EQ(dir.entries(), (QStringList {u"other.lpt"_s, u"p.lpt"_s})) << "no temporary file left behind";
    }

    unprivileged::Dir dir;
    // Members are initialised in order of declaration, and both paths are built from dir, so dir
    // has to stay above them.
    const QString path = dir.path(u"p.lpt"_s);
    const QString other = dir.path(u"other.lpt"_s);
    struct stat before { };
};

TEST_F(HardLinkTest, EveryNameSeesTheSavedBytes)
{
    // Each content is saved over the one before it, so the file grows, shrinks, grows again and
    // ends up empty, all on the same inode.
    for (const QByteArray &content : {kLonger, kShorter, kOld, QByteArray()}) {
        SCOPED_TRACE(show(content));
        EXPECT_TRUE(saveProfileFile(path, content));
        expectTheSameFileHolding(content);
    }
}

struct FaultCase {
    const char *name;
    SaveOps ops;
};

void PrintTo(const FaultCase &c, std::ostream *os)
{
    *os << c.name;
}

// HardLinkTest already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class InPlaceFault : public HardLinkTest, public ::testing::WithParamInterface<FaultCase> { };

TEST_P(InPlaceFault, LeavesTheOldBytesByteForByte)
{
    for (const QByteArray &content : {kLonger, kShorter}) {
        SCOPED_TRACE(show(content));
        // SetUp resets the counter once per test, but this loop saves twice, and the second save
        // has to meet the fault from its beginning too.
        savefaults::calls = 0;
        EXPECT_FALSE(saveProfileFile(path, content, GetParam().ops));
        // The second round relies on this as well: it starts from kOld only because the first
        // failed save put everything back.
        expectTheSameFileHolding(kOld);
    }
}

// The last argument turns each case's name into part of the test's name, so names may hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Faults, InPlaceFault,
    ::testing::Values(FaultCase {"diskFullAtTheReservation", withReserve(&reserveNoSpace)},
        FaultCase {"reservationStretchesThenFails", withReserve(&reserveStretchesThenFails)},
        FaultCase {"diskFullAtTheWrite", withWrite(&writeNoSpace)},
        FaultCase {"writeFailsHalfWay", withWrite(&writeFillsUp)},
        FaultCase {"truncateFails", withTruncate(&truncateFails)}, FaultCase {"flushFails", withFsync(&fsyncFails)}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(HardLinkTest, ReadOnlyFileIsRefused)
{
    // 0440 takes the write permission from the owner too. The save runs as an ordinary user
    // because root would pass over the mode bits.
    dir.chmod(u"p.lpt"_s, 0440);
    const unprivileged::Outcome outcome
        = unprivileged::run([&] { return saveProfileFile(path, kLonger) ? "saved" : "refused"; });
    // expectTheSameFileHolding demands mode 0640, so the mode goes back before the checks.
    dir.chmod(u"p.lpt"_s, 0640);
    ASSERT_TRUE(outcome.ran) << outcome.report;
    EXPECT_EQ(outcome.report, "refused");
    expectTheSameFileHolding(kOld);
}

// A directory that refuses the rename (a sticky one, say), or a name that
// cannot be renamed over (a single file mounted there, another file system)
// leaves the file itself to be written; no other failure of the rename does.
TEST(InPlaceSave, RenameRefusedByTheDirectoryWritesTheFileItself)
{
    // Each error gets its own scratch directory, so every round starts from a fresh kOld and its
    // own inode.
    for (auto rename : {&renameFails<EPERM>, &renameFails<EACCES>, &renameFails<EBUSY>, &renameFails<EXDEV>}) {
        ScratchDir dir;
        dir.write(u"p.lpt"_s, kOld);
        const ino_t inode = statOf(dir.path(u"p.lpt"_s)).st_ino;
        EXPECT_TRUE(saveProfileFile(dir.path(u"p.lpt"_s), kLonger, withRename(rename)));
        // An unchanged inode shows that the bytes went into the existing file, while the list of
        // entries below shows that the temporary prepared for the rename is gone.
        EXPECT_EQ(statOf(dir.path(u"p.lpt"_s)).st_ino, inode);
        EXPECT_EQ(show(dir.read(u"p.lpt"_s)), show(kLonger));
        EXPECT_EQ(dir.entries(), QStringList {u"p.lpt"_s});
    }
}

// The rename is refused with an error that otherwise leads to writing the file itself, but there
// is no such file here. The save has to fail rather than create one, and its temporary has to go.
TEST(InPlaceSave, NoFileToWriteIntoMeansNoSave)
{
    ScratchDir dir;
    EXPECT_FALSE(saveProfileFile(dir.path(u"p.lpt"_s), kLonger, withRename(&renameFails<EPERM>)));
    EXPECT_TRUE(dir.entries().isEmpty());
}

// As an ordinary user, in a directory of theirs that they may not write to.
class ReadOnlyDirectoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savefaults::calls = 0;
        dir.write(u"p.lpt"_s, kOld, 0600);
        // The file is created first, because without write permission on the directory an ordinary
        // user can neither add a temporary nor rename over a name.
        dir.chmod(QString(), 0555);
        inode = statOf(path).st_ino;
    }

    // Runs the save as the ordinary user and returns "saved" or "refused". Inode, mode and
    // directory entries are checked here for both outcomes; the content differs between them and
    // is left to the caller.
    std::string saveAsUser(const SaveOps &ops)
    {
        const unprivileged::Outcome outcome
            = unprivileged::run([&] { return saveProfileFile(path, kLonger, ops) ? "saved" : "refused"; });
        EXPECT_TRUE(outcome.ran) << outcome.report;
        EXPECT_EQ(statOf(path).st_ino, inode);
        EXPECT_EQ(statOf(path).st_mode & 07777, mode_t(0600));
        EXPECT_EQ(dir.entries(), QStringList {u"p.lpt"_s});
        return outcome.report;
    }

    unprivileged::Dir dir;
    const QString path = dir.path(u"p.lpt"_s);
    ino_t inode = 0;
};

TEST_F(ReadOnlyDirectoryTest, WritableFileIsSavedInPlace)
{
    EXPECT_EQ(saveAsUser(SaveOps::system()), "saved");
    EXPECT_EQ(show(dir.read(u"p.lpt"_s)), show(kLonger));
}

TEST_F(ReadOnlyDirectoryTest, FullDiskLeavesTheOldFileByteForByte)
{
    EXPECT_EQ(saveAsUser(withReserve(&reserveNoSpace)), "refused");
    EXPECT_EQ(show(dir.read(u"p.lpt"_s)), show(kOld));
    // A reservation for kLonger could have stretched the file before failing, so the size is
    // checked as well as the bytes.
    EXPECT_EQ(statOf(path).st_size, off_t(kOld.size()));
}

TEST_F(ReadOnlyDirectoryTest, FailedWriteGivesTheOldBytesBack)
{
    EXPECT_EQ(saveAsUser(withWrite(&writeFillsUp)), "refused");
    EXPECT_EQ(show(dir.read(u"p.lpt"_s)), show(kOld));
}

} // namespace
