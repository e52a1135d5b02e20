// SaveProject's own steps (the bytes are the project format's, tested in the
// core): the table's rows reach the file and Save is taken back; a new
// project's chain is what Save As writes; a write the system refuses.
#include "CommandsTestSupport.h"

#include "platform/IniFile.h"
#include "platform/PrivateProfile.h"
#include "platform/widgets/FileDialog.h"
#include "platform/widgets/MessageBox.h"
#include "platform/widgets/TListView.h"
#include "project/core/ProjectFormat.h"
#include "support/ProjectRecords.h"

#include <QAction>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using commandstest::writeBytes;
using projecttest::TwoChannelExample;

namespace {

class SaveProjectTest : public commandstest::CommandsFixture {
protected:
    void SetUp() override
    {
        CommandsFixture::SetUp();
        createForms();
    }
};

TEST_F(SaveProjectTest, WritesTheTableAndTakesSaveBack)
{
    loadRows({{10, 0, 0, 1}, {5, 1, 3, 0}});
    form().ButAddClick(); // Save available, so that saving visibly takes it back
    form().ButUndoClick();
    form().ButAddClick();
    form().ListView1->SetChecked(2, false);
    ASSERT_TRUE(form().ButSave->isEnabled());
    const QString target = tempPath(u"new.lpt"_s);
    form().SaveProject(target);
    const TProjectRead saved = project::ReadProject(TIniFile(target), 1, 0);
    EXPECT_EQ(saved.Outcome, TProjectReadOutcome::Loaded);
    EXPECT_EQ(
        saved.Channels, (std::vector<TChannelRecord> {{1, 10, 0, 0, true}, {2, 5, 1, 3, false}, {3, 1, 2, 0, false}}));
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
    const TProjectRead saved = project::ReadProject(TIniFile(tempPath(u"chain.lpt"_s)), 1, 0);
    EXPECT_EQ(saved.Outcome, TProjectReadOutcome::Loaded);
    EXPECT_EQ(
        saved.Channels, (std::vector<TChannelRecord> {{1, 7, 0, 2, true}, {2, 7, 1, 2, true}, {3, 7, 2, 2, true}}));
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
