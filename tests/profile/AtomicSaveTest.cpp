/*
 * Checks saveProfileFile by what a caller can observe: the return value, the bytes under the name
 * and the list of directory entries. SaveOps carries the operations a save uses, so a fault case
 * passes in a failing one while the save works on a scratch directory. A failed save must leave
 * the old file, or nothing if there was none. The successful saves cover awkward writes, empty
 * content, a dangling link and a long name.
 */
#include "platform/PrivateProfileFile.h"

#include "ProfileTestSupport.h"
#include "support/SaveFaults.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>

#include <unistd.h>

using namespace Qt::StringLiterals;
using lpt::profile::SaveOps;
using lpt::profile::saveProfileFile;
using profiletest::ScratchDir;
using profiletest::show;
using namespace savefaults;

namespace {

const QByteArray kOld = "[General]\r\nNumber channel=1\r\n";
const QByteArray kNew = "[General]\r\nNumber channel=2\r\n[Channel 1]\r\nDuration=4\r\n";

struct FaultCase {
    const char *name;
    SaveOps ops;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name instead
// of the raw bytes of the struct.
void PrintTo(const FaultCase &c, std::ostream *os)
{
    *os << c.name;
}

class AtomicSaveFault : public ::testing::TestWithParam<FaultCase> {
protected:
    // The counter is a namespace variable that outlives a test, so each case has to start it from
    // zero.
    void SetUp() override { savefaults::calls = 0; }
};

TEST_P(AtomicSaveFault, LeavesTheOldFileAndNoTemporary)
{
    ScratchDir dir;
    dir.write(u"p.lpt"_s, kOld);
    EXPECT_FALSE(saveProfileFile(dir.path(u"p.lpt"_s), kNew, GetParam().ops));
    EXPECT_EQ(show(dir.read(u"p.lpt"_s)), show(kOld));
    // The exact list of entries also catches a leftover temporary, whatever its name.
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
    // The link text is relative, so it resolves beside the link, inside the scratch directory.
    ASSERT_EQ(::symlink("target.lpt", QFile::encodeName(dir.path(u"link.lpt"_s)).constData()), 0);
    EXPECT_TRUE(saveProfileFile(dir.path(u"link.lpt"_s), kNew));
    EXPECT_EQ(show(dir.read(u"target.lpt"_s)), show(kNew));
    // Renaming a new file over the link's own name would have replaced the link with a regular
    // file.
    EXPECT_TRUE(QFileInfo(dir.path(u"link.lpt"_s)).isSymLink());
}

TEST(AtomicSave, VeryLongFileNameStillGetsATemporary)
{
    ScratchDir dir;
    // 250 + 4 gives 254 bytes, one below the usual limit of 255, so a temporary named by adding a
    // longer suffix to this name could not be created.
    const QString name = QString(250, u'n') + u".lpt"_s;
    dir.write(name, kOld);
    EXPECT_TRUE(saveProfileFile(dir.path(name), kNew));
    EXPECT_EQ(show(dir.read(name)), show(kNew));
    EXPECT_EQ(dir.entries(), QStringList {name});
}

} // namespace
