#include "platform/PrivateProfileFile.h"

#include "ProfileTestSupport.h"
#include "support/SaveFaults.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <vector>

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

const QByteArray kOld = "[General]\r\nNumber channel=1\r\n";
// Longer than kOld and different from its first changed digit on, so a mixed or cut-off file
// matches neither constant.
const QByteArray kNew = "[General]\r\nNumber channel=2\r\n[Channel 1]\r\nDuration=4\r\n";

struct FaultCase {
    const char *name;
    SaveOps ops;
};

void PrintTo(const FaultCase &c, std::ostream *os)
{
    *os << c.name;
}

class AtomicSaveFault : public ::testing::TestWithParam<FaultCase> {
protected:
    // The counter outlives a single case, so without the reset one case would start from the count
    // left by another.
    void SetUp() override { savefaults::calls = 0; }
};

TEST_P(AtomicSaveFault, LeavesTheOldFileAndNoTemporary)
{
    ScratchDir dir;
    dir.write(u"p.lpt"_s, kOld);
    EXPECT_FALSE(saveProfileFile(dir.path(u"p.lpt"_s), kNew, GetParam().ops));
    EXPECT_EQ(show(dir.read(u"p.lpt"_s)), show(kOld));
    // An exact list of entries: a temporary left behind under whatever name fails here.
    EXPECT_EQ(dir.entries(), QStringList {u"p.lpt"_s});
}

TEST_P(AtomicSaveFault, CreatesNothingWhenThereWasNoFile)
{
    ScratchDir dir;
    EXPECT_FALSE(saveProfileFile(dir.path(u"p.lpt"_s), kNew, GetParam().ops));
    EXPECT_TRUE(dir.entries().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Faults, AtomicSaveFault,
    ::testing::Values(FaultCase {"diskFull", withWrite(&writeNoSpace)},
        FaultCase {"diskFillsHalfWay", withWrite(&writeFillsUp)}, FaultCase {"flushFails", withFsync(&fsyncFails)},
        FaultCase {"renameFails", withRename(&renameFails<EIO>)}));

// The mode of the file each write of a save went into, as the bytes reach it.
std::vector<mode_t> modesAtWrite;

// A plain function with no state of its own, so it hands its findings to the test through
// modesAtWrite. It asks by descriptor, which needs no knowledge of the temporary's name.
ssize_t writeNotingMode(int fd, const void *data, size_t size)
{
    struct stat st { };
    if (::fstat(fd, &st) == 0)
        modesAtWrite.push_back(st.st_mode & 07777);
    return ::write(fd, data, size);
}

class AtomicSaveMode : public ::testing::TestWithParam<mode_t> { };

// In a shared folder anyone may open the new file while it is written: it
// must never let more people read it than the old file did.
TEST_P(AtomicSaveMode, NewBytesAreNeverReadableBeyondTheOldMode)
{
    ScratchDir dir;
    const QString path = dir.path(u"p.lpt"_s);
    dir.write(u"p.lpt"_s, kOld);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), GetParam()), 0);
    modesAtWrite.clear();
    // No umask to narrow what the save asks for.
    const mode_t previous = ::umask(0);
    // The umask belongs to the whole process, so it is put back before any ASSERT can leave the
    // test.
    const bool saved = saveProfileFile(path, kNew, withWrite(&writeNotingMode));
    ::umask(previous);
    ASSERT_TRUE(saved);
    // With nothing recorded the loop below would pass without checking anything.
    ASSERT_FALSE(modesAtWrite.empty());
    // For an old mode of 0640, a write at 0600 leaves 0 and passes; one at 0644 leaves 0004 and
    // fails.
    for (const mode_t mode : modesAtWrite)
        EXPECT_EQ(mode & ~GetParam(), mode_t(0)) << std::oct << mode;
    EXPECT_EQ(statOf(path).st_mode & 07777, GetParam());
    EXPECT_EQ(show(dir.read(u"p.lpt"_s)), show(kNew));
}

INSTANTIATE_TEST_SUITE_P(
    Modes, AtomicSaveMode, ::testing::Values(mode_t(0600), mode_t(0640), mode_t(0644), mode_t(0620)));

TEST(AtomicSave, ShortAndInterruptedWritesStillWriteEverything)
{
    savefaults::calls = 0;
    ScratchDir dir;
    dir.write(u"p.lpt"_s, kOld);
    EXPECT_TRUE(saveProfileFile(dir.path(u"p.lpt"_s), kNew, withWrite(&writeOneByteAfterInterrupt)));
    EXPECT_EQ(show(dir.read(u"p.lpt"_s)), show(kNew));
    EXPECT_EQ(dir.entries(), QStringList {u"p.lpt"_s});
}

TEST(AtomicSave, EmptyContentMakesAnEmptyFile)
{
    ScratchDir dir;
    dir.write(u"p.lpt"_s, kOld);
    EXPECT_TRUE(saveProfileFile(dir.path(u"p.lpt"_s), QByteArrayView()));
    EXPECT_EQ(dir.read(u"p.lpt"_s), QByteArray());
}

TEST(AtomicSave, EmptyNameIsRefused)
{
    EXPECT_FALSE(saveProfileFile(QString(), kNew));
}

TEST(AtomicSave, DanglingLinkCreatesItsTarget)
{
    ScratchDir dir;
    // The relative target resolves against the link's own folder, so target.lpt is expected inside
    // the scratch folder.
    ASSERT_EQ(::symlink("target.lpt", QFile::encodeName(dir.path(u"link.lpt"_s)).constData()), 0);
    EXPECT_TRUE(saveProfileFile(dir.path(u"link.lpt"_s), kNew));
    EXPECT_EQ(show(dir.read(u"target.lpt"_s)), show(kNew));
    EXPECT_TRUE(QFileInfo(dir.path(u"link.lpt"_s)).isSymLink());
}

TEST(AtomicSave, VeryLongFileNameStillGetsATemporary)
{
    ScratchDir dir;
    // 250 + 4 = 254 bytes, one short of the usual 255-byte limit, so a temporary's name cannot
    // simply be this name with a longer suffix.
    const QString name = QString(250, u'n') + u".lpt"_s;
    dir.write(name, kOld);
    EXPECT_TRUE(saveProfileFile(dir.path(name), kNew));
    EXPECT_EQ(show(dir.read(name)), show(kNew));
    EXPECT_EQ(dir.entries(), QStringList {name});
}

} // namespace
