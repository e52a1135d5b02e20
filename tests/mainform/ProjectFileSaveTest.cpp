// SaveProject byte for byte: a new file, a file saved again, a file of a larger
// project, a file with text of its own; and a write the system refuses.
#include "CommandsTestSupport.h"

#include "platform/PrivateProfile.h"
#include "platform/widgets/FileDialog.h"
#include "platform/widgets/MessageBox.h"
#include "platform/widgets/TListView.h"

#include <QAction>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using commandstest::crlf;
using commandstest::readBytes;
using commandstest::writeBytes;

namespace {

const QByteArray TwoChannelExample = crlf("[General]\n"
                                          "Number channel=2\n"
                                          "[Channel 1]\n"
                                          "Duration=10\n"
                                          "Start=0\n"
                                          "Delay=0\n"
                                          "Active=1\n"
                                          "[Channel 2]\n"
                                          "Duration=5\n"
                                          "Start=1\n"
                                          "Delay=3\n"
                                          "Active=0\n");

QByteArray section(int n, int duration, int start, int delay, int active)
{
    return "[Channel " + QByteArray::number(n) + "]\r\nDuration=" + QByteArray::number(duration)
        + "\r\nStart=" + QByteArray::number(start) + "\r\nDelay=" + QByteArray::number(delay)
        + "\r\nActive=" + QByteArray::number(active) + "\r\n";
}

class SaveProjectTest : public commandstest::CommandsFixture {
protected:
    void SetUp() override
    {
        CommandsFixture::SetUp();
        createForms();
    }
};

TEST_F(SaveProjectTest, TwoChannelExampleIntoANewFile)
{
    loadRows({{10, 0, 0, 1}, {5, 1, 3, 0}});
    form().ButAddClick(); // Save available, so that saving visibly takes it back
    form().ButUndoClick();
    ASSERT_TRUE(form().ButSave->isEnabled());
    const QString target = tempPath(u"new.lpt"_s);
    form().SaveProject(target);
    EXPECT_EQ(readBytes(target), TwoChannelExample);
    EXPECT_FALSE(form().ButSave->isEnabled());
    EXPECT_FALSE(form().ItemSave->isEnabled());
    // Cursor, panels and the project's file name are the callers' business.
    EXPECT_EQ(form().StatusText(0), u"project.lpt"_s);
    EXPECT_EQ(form().SaveDialog1.FileName, tempPath(u"project.lpt"_s));
}

TEST_F(SaveProjectTest, NewProjectSavedAsGivesTheChainOfEqualChannels)
{
    const commandstest::ModalGuard guard;
    commandstest::confirmNewProject(3, 7, 2);
    form().ButNewClick();
    FileDialog::setNextFileName(tempPath(u"chain.lpt"_s));
    form().ButSaveClick();
    EXPECT_EQ(readBytes(tempPath(u"chain.lpt"_s)),
        "[General]\r\nNumber channel=3\r\n" + section(1, 7, 0, 2, 1) + section(2, 7, 1, 2, 1) + section(3, 7, 2, 2, 1));
}

TEST_F(SaveProjectTest, SavingTwiceGivesTheSameBytes)
{
    loadRows({{10, 0, 0, 1}, {5, 1, 3, 0}, {1, 2, 0, 1}});
    const QString target = tempPath(u"twice.lpt"_s);
    form().SaveProject(target);
    const QByteArray first = readBytes(target);
    form().SaveProject(target);
    EXPECT_EQ(readBytes(target), first);
    // The file it was loaded from, written by the same rules, comes out unchanged.
    const QByteArray loaded = readBytes(form().SaveDialog1.FileName);
    form().SaveProject(form().SaveDialog1.FileName);
    EXPECT_EQ(readBytes(form().SaveDialog1.FileName), loaded);
}

TEST_F(SaveProjectTest, SmallerProjectOverALargerFileKeepsTheHigherSections)
{
    const QString five
        = writeProjectFile({{1, 0, 0, 1}, {2, 1, 0, 1}, {3, 2, 0, 1}, {4, 3, 0, 1}, {5, 4, 0, 1}}, u"five.lpt"_s);
    loadRows({{10, 0, 0, 1}, {20, 1, 1, 0}, {30, 1, 2, 1}});
    form().SaveProject(five);
    // Each rewritten section moves to the end of the file.
    EXPECT_EQ(readBytes(five),
        "[General]\r\nNumber channel=3\r\n" + section(4, 4, 3, 0, 1) + section(5, 5, 4, 0, 1) + section(1, 10, 0, 0, 1)
            + section(2, 20, 1, 1, 0) + section(3, 30, 1, 2, 1));
    form().LoadProject(five);
    EXPECT_TRUE(MessageBox::takeShown().isEmpty());
    EXPECT_EQ(form().ChannelCount, 3);
    EXPECT_EQ(form().ListView1->Count(), 3);
    EXPECT_EQ(form().ListView1->SubItem(2, 0), u"30"_s);
}

TEST_F(SaveProjectTest, LoadThenSaveRewritesCanonicalDecimals)
{
    const QString file = tempPath(u"odd.lpt"_s);
    writeBytes(file,
        crlf("[general]\nnumber channel=0x2\n[channel 1]\nduration=007\nstart=+0\ndelay=$10\nactive=2\n"
             "[Channel 2]\nDuration=0x1F\nStart=01\nDelay=-0\nActive=abc\n"));
    form().LoadProject(file);
    ASSERT_EQ(form().ChannelCount, 2);
    form().SaveProject(file);
    // "General" keeps its header and key name as the file spells them; the
    // channel sections are written anew.
    EXPECT_EQ(
        readBytes(file), crlf("[general]\nnumber channel=2\n") + section(1, 7, 0, 16, 1) + section(2, 31, 1, 0, 1));
}

TEST_F(SaveProjectTest, CommentsUnknownKeysAndOtherSectionsStay)
{
    const QString file = tempPath(u"notes.lpt"_s);
    const QByteArray head = crlf("; written by hand\n[General]\nAuthor=Иванов\n; count below\nNumber channel=1\n"
                                 "\n[Notes]\nText=keep me\n\n");
    writeBytes(file,
        head
            + crlf("[Channel 1]\nColour=red\nDuration=9\nStart=0\nDelay=0\nActive=1\n[Channel 9]\n"
                   "Duration=1\n"));
    form().LoadProject(file);
    form().ButAddClick();
    form().SaveProject(file);
    // Stray keys of a channel section go with its erasure; everything else stays.
    EXPECT_EQ(readBytes(file),
        crlf("; written by hand\n[General]\nAuthor=Иванов\n; count below\nNumber channel=2\n"
             "\n[Notes]\nText=keep me\n\n[Channel 9]\nDuration=1\n")
            + section(1, 9, 0, 0, 1) + section(2, 1, 1, 0, 1));
}

// Refused writes that need no permission bits (those that do run as an
// ordinary user in ProjectFileSaveAsUserTest).
struct RefusedCase {
    const char *name;
    // Prepares the target and returns it.
    QString (*prepare)(SaveProjectTest &, const QString &dir);
};

void PrintTo(const RefusedCase &c, std::ostream *os)
{
    *os << c.name;
}

class RefusedSaveTest : public SaveProjectTest, public ::testing::WithParamInterface<RefusedCase> { };

// What a write would change: a replacement by rename gives a new inode, any
// write a new modification time; the head of the content is compared too.
QByteArray fingerprint(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return "missing";
    if (info.isDir())
        return "directory:"
            + QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).join(u',').toUtf8();
    struct stat st { };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return "unreadable";
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "unreadable";
    return QByteArray::number(qint64(st.st_size)) + ':' + QByteArray::number(quint64(st.st_ino)) + ':'
        + QByteArray::number(qint64(st.st_mtim.tv_sec)) + '.' + QByteArray::number(qint64(st.st_mtim.tv_nsec)) + ':'
        + QCryptographicHash::hash(file.read(1 << 16), QCryptographicHash::Sha256).toHex();
}

const RefusedCase RefusedCases[] = {
    {"DirectoryDoesNotExist", [](SaveProjectTest &, const QString &dir) -> QString { return dir + u"/нет/p.lpt"_s; }},
    {"PathIsADirectory",
        [](SaveProjectTest &, const QString &dir) -> QString {
            const QString path = dir + u"/folder.lpt"_s;
            QDir().mkpath(path);
            return path;
        }},
    {"FileTooLargeToRead",
        [](SaveProjectTest &, const QString &dir) -> QString {
            // Larger than a profile file may be: it is never read, so never replaced.
            const QString path = dir + u"/huge.lpt"_s;
            writeBytes(path, TwoChannelExample);
            QFile file(path);
            EXPECT_TRUE(file.resize(lpt::profile::PrivateProfile::MaxBytes + 1)); // sparse
            return path;
        }},
};

TEST_P(RefusedSaveTest, ShowsTheWriteErrorAndLeavesTheOldFileAndSaveAvailable)
{
    const QString dir = tempPath(u"refused"_s);
    QDir().mkpath(dir);
    const QString target = GetParam().prepare(*this, dir);
    loadRows({{10, 0, 0, 1}, {5, 1, 3, 0}});
    form().ButAddClick();
    ASSERT_TRUE(form().ButSave->isEnabled());
    form().SaveDialog1.FileName = target;
    const QByteArray before = fingerprint(target);
    const QStringList dirBefore = QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);

    form().ItemSave->trigger();

    const QList<MessageBox::Shown> boxes = MessageBox::takeShown();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].kind, MessageBox::AppError);
    EXPECT_EQ(boxes[0].caption, u"Каналы"_s);
    EXPECT_EQ(boxes[0].text, u"Unable to write to "_s + target);
    EXPECT_EQ(fingerprint(target), before);
    EXPECT_EQ(QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), dirBefore)
        << "no temporary file left behind";
    EXPECT_TRUE(form().ButSave->isEnabled());
    EXPECT_TRUE(usable(form().ItemSave));
    EXPECT_FALSE(QGuiApplication::overrideCursor());
    EXPECT_TRUE(FileDialog::takeRequests().isEmpty());
    EXPECT_EQ(form().SaveDialog1.FileName, target);
    EXPECT_EQ(form().StatusText(0), u"project.lpt"_s);
}

INSTANTIATE_TEST_SUITE_P(Targets, RefusedSaveTest, ::testing::ValuesIn(RefusedCases),
    [](const auto &info) { return std::string(info.param.name); });

// Save As into a refused place: the chosen name is the project's already, the
// panel still names the old file.
TEST_F(SaveProjectTest, RefusedSaveAsKeepsTheOldPanelAndTakesTheName)
{
    loadRows({{10, 0, 0, 1}});
    form().ButAddClick();
    const QString target = tempPath(u"нет/new"_s);
    FileDialog::setNextFileName(target);
    form().ButSaveAsClick();
    const QList<MessageBox::Shown> boxes = MessageBox::takeShown();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].kind, MessageBox::AppError);
    EXPECT_EQ(boxes[0].text, u"Unable to write to "_s + target + u".lpt"_s);
    EXPECT_EQ(form().SaveDialog1.FileName, target + u".lpt"_s);
    EXPECT_EQ(form().StatusText(0), u"project.lpt"_s);
    EXPECT_TRUE(form().ButSave->isEnabled()) << "a refused save marks nothing as saved";
}

} // namespace
