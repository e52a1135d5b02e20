// Open, Save, Save As and the project named on the command line, through the
// file dialog and message box seams.
#include "CommandsTestSupport.h"

#include "platform/DynamicLibrary.h"
#include "platform/FileNames.h"
#include "platform/widgets/FileDialog.h"
#include "platform/widgets/MessageBox.h"
#include "platform/widgets/TListView.h"
#include "support/RawNames.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTabWidget>
#include <QToolBar>

#include <string>

#include <unistd.h>

using namespace Qt::StringLiterals;
using commandstest::confirmNewProject;
using commandstest::ModalGuard;
using commandstest::readBytes;

namespace {

// Drives New, Open, Save and Save As on a real form and checks the files written, the channel
// table, the status bar and the Undo state. File dialogs and message boxes are replaced by queues:
// a test sets the next file name or answer before the command and afterwards takes the recorded
// requests and boxes, which also empties the record. The New project dialog is a real modal one
// and is confirmed by a timer while the command blocks. A project named on the command line is
// loaded only when events are processed, so those tests call processEvents() after createForms().
const QString Filter = u"LPT файлы (*.lpt)"_s;
const QString Question = u"Сохранить изменения в проекте?"_s;

class FileCommandsTest : public commandstest::CommandsFixture {
protected:
    // A failed ASSERT leaves only this helper, not the calling test; here it keeps boxes[0] from
    // being read out of an empty list.
    void expectQuestion(const QList<MessageBox::Shown> &boxes)
    {
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes[0].kind, MessageBox::Question);
        EXPECT_EQ(boxes[0].caption, u"Подтверждение"_s);
        EXPECT_EQ(boxes[0].text, Question);
        EXPECT_EQ(boxes[0].buttons, (QList<MessageBox::Button> {MessageBox::Yes, MessageBox::No}));
    }

    // The confirmation is queued before ButNewClick(), which does not return until the dialog
    // closes. When the current project has unsaved changes, the caller must first queue an answer
    // to the question that follows.
    void newProject(int count)
    {
        const ModalGuard guard;
        confirmNewProject(count);
        form().ButNewClick();
        ASSERT_EQ(form().ListView1->Count(), count);
    }
};

TEST_F(FileCommandsTest, SaveAfterNewAsksForAFileThenWritesWithoutADialog)
{
    createForms();
    newProject(2);
    // Given without an extension; the file is expected as first.lpt, so the default extension has
    // to be applied.
    FileDialog::setNextFileName(tempPath(u"first"_s));
    form().ButSaveClick();
    const QList<FileDialog::Request> requests = FileDialog::takeRequests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_TRUE(requests[0].save);
    EXPECT_EQ(requests[0].filter, Filter);
    EXPECT_EQ(requests[0].defaultExtension, u"lpt"_s);
    EXPECT_EQ(requests[0].fileName, QString()) << "New forgets the file name";
    const QString file = tempPath(u"first.lpt"_s);
    EXPECT_TRUE(readBytes(file).startsWith("[General]\r\nNumber channel=2\r\n"));
    EXPECT_EQ(form().SaveDialog1.FileName, file);
    EXPECT_EQ(form().StatusText(0), u"first.lpt"_s);
    EXPECT_FALSE(usable(form().ButSave));

    // Adding a channel makes the project unsaved again and raises the count from 2 to 3, which
    // tells the second write from the first. This time the menu item is used in place of the
    // button.
    form().ButAddClick();
    form().ItemSave->trigger();
    EXPECT_TRUE(FileDialog::takeRequests().isEmpty());
    EXPECT_TRUE(readBytes(file).startsWith("[General]\r\nNumber channel=3\r\n"));
    EXPECT_FALSE(usable(form().ButSave));
    EXPECT_TRUE(MessageBox::takeShown().isEmpty());
}

TEST_F(FileCommandsTest, SaveAsOffersTheProjectsFileNameAndACancelChangesNothing)
{
    createForms();
    loadRows({{1, 0, 0, 1}});
    const QString file = form().SaveDialog1.FileName;
    const QByteArray bytes = readBytes(file);
    form().ButAddClick();
    form().ItemSaveAs->trigger(); // the queue is empty: cancelled
    const QList<FileDialog::Request> requests = FileDialog::takeRequests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_TRUE(requests[0].save);
    EXPECT_EQ(requests[0].filter, Filter);
    EXPECT_EQ(requests[0].defaultExtension, u"lpt"_s);
    EXPECT_EQ(requests[0].fileName, file);
    // The table has two rows by now while the file holds one, so equal bytes prove that the
    // cancelled command wrote nothing.
    EXPECT_EQ(readBytes(file), bytes);
    EXPECT_TRUE(usable(form().ButSave));
    EXPECT_EQ(form().SaveDialog1.FileName, file);
    EXPECT_EQ(form().StatusText(0), u"project.lpt"_s);
}

TEST_F(FileCommandsTest, SaveAsWithANameWithoutExtensionWritesAnLptFile)
{
    createForms();
    loadRows({{1, 0, 0, 1}});
    FileDialog::setNextFileName(tempPath(u"plan"_s));
    form().ButSaveAsClick();
    EXPECT_TRUE(QFileInfo::exists(tempPath(u"plan.lpt"_s)));
    EXPECT_FALSE(QFileInfo::exists(tempPath(u"plan"_s)));
    EXPECT_EQ(form().SaveDialog1.FileName, tempPath(u"plan.lpt"_s));
    EXPECT_EQ(form().StatusText(0), u"plan.lpt"_s);
    // From now on Save writes there.
    form().ButAddClick();
    // Two rows in plan.lpt show that Save follows the new name: the file held one channel when
    // Save As wrote it.
    form().ButSaveClick();
    EXPECT_TRUE(readBytes(tempPath(u"plan.lpt"_s)).contains("Number channel=2"));
}

TEST_F(FileCommandsTest, OpenAsksForAFileWithTheFilterAndNoExtension)
{
    createForms();
    // No file name is queued, so the dialog counts as cancelled and only the recorded request
    // matters.
    form().ButOpenClick();
    const QList<FileDialog::Request> requests = FileDialog::takeRequests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_FALSE(requests[0].save);
    EXPECT_EQ(requests[0].filter, Filter);
    EXPECT_EQ(requests[0].defaultExtension, QString());
    EXPECT_EQ(requests[0].fileName, QString());
}

// Open with unsaved changes, by the answer to the question and what the save
// does: the old project's file afterwards, and whether the chosen file loaded.
struct OpenCase {
    const char *name;
    bool hasFileName; // the old project has a file (else it came from New)
    MessageBox::Button answer;
    const char *saveAsName; // for a project without file: "" cancels the dialog
    // Whether the old project's two rows reach a file, be it their own or the one named in the
    // save dialog.
    bool oldSaved;
    bool loaded;
};

// GoogleTest finds this overload by argument type and prints the case's name in failures instead
// of its raw bytes.
void PrintTo(const OpenCase &c, std::ostream *os)
{
    *os << c.name;
}

class OpenWithChangesTest : public FileCommandsTest, public ::testing::WithParamInterface<OpenCase> { };

TEST_P(OpenWithChangesTest, AsksAfterTheFileWasChosenAndGoesOnAsTheAnswerSays)
{
    const OpenCase &c = GetParam();
    createForms();
    // Four rows against the old project's two, so the row count alone tells which project is in
    // the form.
    const QString chosen = writeProjectFile({{9, 0, 0, 1}, {9, 1, 0, 1}, {9, 2, 0, 1}, {9, 3, 0, 1}}, u"chosen.lpt"_s);
    QString oldFile;
    if (c.hasFileName) {
        loadRows({{1, 0, 0, 1}});
        oldFile = form().SaveDialog1.FileName;
        form().ButAddClick(); // 2 rows, unsaved
    } else {
        newProject(2);
    }
    ASSERT_TRUE(form().ButSave->isEnabled());
    const QByteArray oldBytes = readBytes(oldFile);
    // Clears what the preparation recorded, so that exactly one question and the requests of Open
    // remain to be counted.
    MessageBox::takeShown();
    FileDialog::takeRequests();

    FileDialog::setNextFileName(chosen);
    MessageBox::setNextAnswer(c.answer);
    // Names are used in the order they were queued: Open takes the chosen file first, and the save
    // dialog that follows a Yes takes this one. Only a project without a file needs it. With
    // "saved" the old rows go to saved.lpt and then chosen.lpt is loaded.
    if (!c.hasFileName && c.answer == MessageBox::Yes)
        FileDialog::setNextFileName(
            QString::fromUtf8(c.saveAsName).isEmpty() ? QString() : tempPath(QString::fromUtf8(c.saveAsName)));
    form().ButOpenClick();

    expectQuestion(MessageBox::takeShown());
    const QList<FileDialog::Request> requests = FileDialog::takeRequests();
    ASSERT_FALSE(requests.isEmpty());
    EXPECT_FALSE(requests[0].save) << "the file is chosen first";
    // Two requests only when Yes meets a project without a file: one to open, one to save. A
    // project with a file is saved without asking for a name.
    EXPECT_EQ(requests.size(), (!c.hasFileName && c.answer == MessageBox::Yes) ? 2 : 1);

    if (c.hasFileName) {
        const QByteArray now = readBytes(oldFile);
        EXPECT_EQ(now.contains("Number channel=2"), c.oldSaved);
        // After a No the old file must be unchanged to the byte, not merely lack the new count.
        if (!c.oldSaved) {
            EXPECT_EQ(now, oldBytes);
        }
    } else if (*c.saveAsName) {
        EXPECT_EQ(
            readBytes(tempPath(QString::fromUtf8(c.saveAsName) + u".lpt"_s)).contains("Number channel=2"), c.oldSaved);
    }
    EXPECT_EQ(form().ListView1->Count(), c.loaded ? 4 : 2);
    EXPECT_EQ(form().ChannelCount, c.loaded ? 4 : 2);
    if (c.loaded) {
        EXPECT_EQ(form().SaveDialog1.FileName, chosen);
        EXPECT_EQ(form().StatusText(0), u"chosen.lpt"_s);
        EXPECT_FALSE(usable(form().ButSave));
        EXPECT_FALSE(usable(form().ButUndo));
    }
}

// All five cases end with the chosen file loaded, even the one where the save dialog is cancelled.
// A save that fails with an error is different and stops Open, as the next test shows.
INSTANTIATE_TEST_SUITE_P(Answers, OpenWithChangesTest,
    ::testing::Values(OpenCase {"NoDropsTheChanges", true, MessageBox::No, "", false, true},
        OpenCase {"YesSavesIntoTheProjectsFile", true, MessageBox::Yes, "", true, true},
        OpenCase {"NoWithoutFileName", false, MessageBox::No, "", false, true},
        OpenCase {"YesWithoutFileNameCancelledStillLoads", false, MessageBox::Yes, "", false, true},
        OpenCase {"YesWithoutFileNameSavesAs", false, MessageBox::Yes, "saved", true, true}),
    [](const auto &info) { return std::string(info.param.name); });

// A save that the system refuses stops Open: nothing of the project is lost.
TEST_F(FileCommandsTest, OpenStopsWhenTheSaveIsRefused)
{
    createForms();
    const QString chosen = writeProjectFile({{9, 0, 0, 1}}, u"chosen.lpt"_s);
    loadRows({{1, 0, 0, 1}, {1, 1, 0, 1}});
    form().ButAddClick();
    // The folder in this path is not created by the test, so the file cannot be opened for
    // writing. The name is put straight into SaveDialog1, which is why the status bar still shows
    // project.lpt.
    const QString refused = tempPath(u"нет/old.lpt"_s);
    form().SaveDialog1.FileName = refused;
    FileDialog::setNextFileName(chosen);
    MessageBox::setNextAnswer(MessageBox::Yes);

    form().ButOpenClick();

    const QList<MessageBox::Shown> boxes = MessageBox::takeShown();
    // The question comes first and the write error second; a third box would mean that Open went
    // on after the failure.
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[0].text, Question);
    EXPECT_EQ(boxes[1].kind, MessageBox::AppError);
    EXPECT_EQ(boxes[1].text, u"Unable to write to "_s + refused);
    // Two loaded rows plus the added one. The chosen file has a single row, so a load would show
    // as 1.
    EXPECT_EQ(form().ListView1->Count(), 3);
    EXPECT_EQ(form().ChannelCount, 3);
    EXPECT_EQ(form().SaveDialog1.FileName, refused);
    EXPECT_EQ(form().StatusText(0), u"project.lpt"_s);
    EXPECT_TRUE(usable(form().ButSave));
    EXPECT_TRUE(usable(form().ButUndo)) << "Open stopped before it took Undo";
    EXPECT_FALSE(form().UndoJournal.Empty());
}

// New project likewise: its dialog has already been confirmed, but a refused
// save keeps the old table.
TEST_F(FileCommandsTest, NewStopsWhenTheSaveIsRefused)
{
    createForms();
    loadRows({{1, 0, 0, 1}, {1, 1, 0, 1}});
    form().ButAddClick();
    const QString refused = tempPath(u"нет/old.lpt"_s);
    form().SaveDialog1.FileName = refused;
    MessageBox::setNextAnswer(MessageBox::Yes);
    {
        const ModalGuard guard;
        // Seven differs from the three rows in the table, so a count left over from the confirmed
        // dialog would be noticed below.
        confirmNewProject(7);
        form().ButNewClick();
    }
    const QList<MessageBox::Shown> boxes = MessageBox::takeShown();
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[0].text, Question);
    EXPECT_EQ(boxes[1].text, u"Unable to write to "_s + refused);
    EXPECT_EQ(form().ListView1->Count(), 3);
    EXPECT_EQ(form().ChannelCount, form().ListView1->Count()) << "the count follows the table that was kept";
    EXPECT_EQ(form().SaveDialog1.FileName, refused);
    EXPECT_EQ(form().StatusText(0), u"project.lpt"_s);
    EXPECT_TRUE(usable(form().ButSave));
    EXPECT_FALSE(form().UndoJournal.Empty());
}

TEST_F(FileCommandsTest, NewWithYesSavesTheOldRowsWhole)
{
    createForms();
    loadRows({{1, 0, 0, 1}, {1, 1, 0, 1}});
    form().ButAddClick();
    // Has to be queued before newProject(), whose New command asks about the unsaved third row
    // once its dialog is confirmed.
    MessageBox::setNextAnswer(MessageBox::Yes);
    const QString file = form().SaveDialog1.FileName;
    newProject(1);
    // The dialog stored its count before the question; the save counts rows.
    EXPECT_TRUE(readBytes(file).startsWith("[General]\r\nNumber channel=3\r\n"));
    // By then the new count of 1 is already stored. A save that relied on it would write one
    // channel instead of three.
    EXPECT_TRUE(readBytes(file).contains("[Channel 3]"));
}

TEST_F(FileCommandsTest, OpenWithoutChangesAsksNothing)
{
    createForms();
    loadRows({{1, 0, 0, 1}});
    const QString chosen = writeProjectFile({{2, 0, 0, 1}, {2, 1, 0, 1}}, u"chosen.lpt"_s);
    FileDialog::setNextFileName(chosen);
    form().ButOpenClick();
    EXPECT_TRUE(MessageBox::takeShown().isEmpty());
    EXPECT_EQ(form().ListView1->Count(), 2);
    // Loading leaves one channel selected although the file holds two.
    EXPECT_EQ(form().StatusText(2), u"Выбран 1 канал"_s);
}

TEST_F(FileCommandsTest, CancellingTheOpenDialogAsksNothingAndChangesNothing)
{
    createForms();
    loadRows({{1, 0, 0, 1}});
    form().ButAddClick();
    // Puts the result page in front, so that a cancelled Open that switched pages anyway would be
    // caught at the end.
    form().ButBuildClick();
    form().ButOpenClick();
    EXPECT_TRUE(MessageBox::takeShown().isEmpty());
    EXPECT_EQ(form().ListView1->Count(), 2);
    EXPECT_TRUE(usable(form().ButSave));
    EXPECT_TRUE(form().ButUndo->isEnabled());
    EXPECT_EQ(form().PageControl1->currentWidget(), form().TabSheet2) << "the page stays";
}

TEST_F(FileCommandsTest, OpenOfAMissingFileKeepsTheProjectWithUndoUnavailable)
{
    createForms();
    loadRows({{1, 0, 0, 1}});
    form().ButAddClick();
    form().ButBuildClick(); // on the result page
    // A file that does not exist yields no channel count and so gets the same message as a damaged
    // one.
    FileDialog::setNextFileName(tempPath(u"missing.lpt"_s));
    MessageBox::setNextAnswer(MessageBox::No);
    form().ButOpenClick();
    const QList<MessageBox::Shown> boxes = MessageBox::takeShown();
    // The question about the added row is box 0, the read error box 1.
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[1].kind, MessageBox::Error);
    EXPECT_EQ(boxes[1].text, u"Файл повреждён. Отсутствует информация об количестве каналов."_s);
    EXPECT_EQ(form().ListView1->Count(), 2);
    EXPECT_EQ(form().StatusText(0), u"project.lpt"_s);
    EXPECT_EQ(form().SaveDialog1.FileName, tempPath(u"project.lpt"_s));
    // Unlike a refused save, a failed read comes after Open has already emptied the Undo journal,
    // so the old rows stay but cannot be undone.
    EXPECT_FALSE(usable(form().ButUndo));
    EXPECT_FALSE(usable(form().ItemUndo));
    EXPECT_TRUE(form().UndoJournal.Empty());
    // Open brought the editing page to the front before it read.
    EXPECT_EQ(form().PageControl1->currentWidget(), form().TabSheet1);
    EXPECT_TRUE(form().ToolBar3->isEnabled());
    EXPECT_EQ(form().StatusText(1), u"Редактирование"_s);
}

// --- the project named on the command line -------------------------------

TEST_F(FileCommandsTest, CommandLineProjectIsReadOnceTheLoopRuns)
{
    const QString file = writeProjectFile({{3, 0, 0, 1}, {4, 1, 0, 0}}, u"param.lpt"_s);
    createForms({file});
    EXPECT_EQ(form().ListView1->Count(), 0) << "read after construction, not during it";
    // The load waits in the event queue; without this call the table would stay empty.
    processEvents();
    EXPECT_EQ(form().ListView1->Count(), 2);
    EXPECT_EQ(form().StatusText(0), u"param.lpt"_s);
    EXPECT_EQ(form().SaveDialog1.FileName, file);
    EXPECT_TRUE(MessageBox::takeShown().isEmpty());
    EXPECT_FALSE(usable(form().ButUndo));
    // Save writes into the same file without a dialog.
    form().ButAddClick();
    form().ButSaveClick();
    EXPECT_TRUE(FileDialog::takeRequests().isEmpty());
    EXPECT_TRUE(readBytes(file).contains("Number channel=3"));
}

TEST_F(FileCommandsTest, CommandLineReadsOnlyTheFirstParameter)
{
    const QString first = writeProjectFile({{3, 0, 0, 1}}, u"first.lpt"_s);
    const QString second = writeProjectFile({{3, 0, 0, 1}, {3, 1, 0, 1}}, u"second.lpt"_s);
    createForms({first, second});
    // Two passes give a second load, had one been queued, the time to run. It would show as two
    // rows instead of one.
    processEvents();
    processEvents();
    EXPECT_EQ(form().ListView1->Count(), 1);
    EXPECT_EQ(form().StatusText(0), u"first.lpt"_s);
    EXPECT_TRUE(MessageBox::takeShown().isEmpty());
}

TEST_F(FileCommandsTest, CommandLineRelativePathIsTakenFromTheCurrentDirectory)
{
    const QString file = writeProjectFile({{3, 0, 0, 1}, {3, 1, 0, 1}}, u"relative.lpt"_s);
    const QString old = QDir::currentPath();
    // The directory stays changed until the events are processed, so the relative name can be
    // resolved at any point up to the load. It is restored before the checks because it applies to
    // the whole process.
    ASSERT_TRUE(QDir::setCurrent(QFileInfo(file).absolutePath()));
    createForms({u"relative.lpt"_s});
    processEvents();
    QDir::setCurrent(old);
    EXPECT_EQ(form().ListView1->Count(), 2);
    EXPECT_EQ(form().StatusText(0), u"relative.lpt"_s);
    // Canonical paths are compared because the temporary folder may be reached through a symbolic
    // link, which makes equal files differ in spelling.
    EXPECT_EQ(QFileInfo(form().SaveDialog1.FileName).canonicalFilePath(), QFileInfo(file).canonicalFilePath());
    EXPECT_TRUE(QFileInfo(form().SaveDialog1.FileName).isAbsolute()) << "a later change of directory is harmless";
}

TEST_F(FileCommandsTest, CommandLineFileThatCannotBeReadIsReported)
{
    createForms({tempPath(u"missing.lpt"_s)});
    processEvents();
    const QList<MessageBox::Shown> boxes = MessageBox::takeShown();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, u"Файл повреждён. Отсутствует информация об количестве каналов."_s);
    EXPECT_EQ(form().ListView1->Count(), 0);
    // The failed name must not reach the status bar, and the form stays enabled for further work.
    EXPECT_EQ(form().StatusText(0), QString());
    EXPECT_TRUE(form().isEnabled());
}

TEST_F(FileCommandsTest, CommandLineIsNotReadWhenStartUpFails)
{
    const QString file = writeProjectFile({{3, 0, 0, 1}}, u"param.lpt"_s);
    // Both calls must precede createForms(), which is when the library is looked up. With Inpout32
    // registered as missing, start-up fails.
    dynlib::clearFakes();
    dynlib::registerMissing(u"Inpout32"_s);
    createForms({file});
    processEvents();
    ASSERT_TRUE(form().StartupFailed());
    const QList<MessageBox::Shown> boxes = MessageBox::takeShown();
    // The one box is the start-up failure; an attempt to read the project would have changed the
    // table or the status bar checked below.
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].kind, MessageBox::Plain);
    EXPECT_EQ(form().ListView1->Count(), 0);
    EXPECT_EQ(form().StatusText(0), QString());
}

enum class NameWay { CommandLineAbsolute, CommandLineRelative, OpenDialog };

class FileCommandsNameTest : public FileCommandsTest, public ::testing::WithParamInterface<NameWay> { };

// A project whose name holds a byte that is no UTF-8, named on the command
// line (as the program's arguments give it, byte for byte) or picked in the
// Open dialog (which lists it the lossy way Qt shows names): it loads, and
// Save writes into that very file.
TEST_P(FileCommandsNameTest, AProjectNamedWithBytesThatAreNoUtf8OpensAndSaves)
{
    // A QString cannot carry the lone byte E9 as ordinary text, so the content is first written
    // under a plain name, then copied to a file created from raw bytes. The plain file is removed
    // so that only the raw one can be loaded.
    const QString placeholder = writeProjectFile({{3, 0, 0, 1}, {4, 1, 0, 0}}, u"placeholder.lpt"_s);
    const QByteArray folder = QFile::encodeName(QFileInfo(placeholder).path());
    const rawnames::File file(folder + "/caf\xE9.lpt", readBytes(placeholder));
    ASSERT_TRUE(file.made());
    ASSERT_TRUE(QFile::remove(placeholder));
    const QByteArray &raw = file.path();

    const QString old = QDir::currentPath();
    switch (GetParam()) {
    case NameWay::CommandLineAbsolute:
        createForms({lpt::filenames::fromBytes(raw)});
        processEvents();
        break;
    case NameWay::CommandLineRelative:
        // The relative name is just the last path part, so the process has to stand in the folder
        // until processEvents() has loaded the project.
        ASSERT_EQ(::chdir(folder.constData()), 0);
        createForms({lpt::filenames::fromBytes("caf\xE9.lpt")});
        processEvents();
        ASSERT_TRUE(QDir::setCurrent(old));
        break;
    case NameWay::OpenDialog:
        createForms();
        // Decoding replaces the invalid byte, so this string no longer names the file exactly; the
        // form has to find its way back to the real name.
        FileDialog::setNextFileName(QFile::decodeName(raw));
        form().ButOpenClick();
        break;
    }
    EXPECT_TRUE(MessageBox::takeShown().isEmpty());
    ASSERT_EQ(form().ListView1->Count(), 2);
    EXPECT_EQ(form().StatusText(0), QFile::decodeName("caf\xE9.lpt"));

    form().ButAddClick();
    form().ButSaveClick();
    EXPECT_TRUE(MessageBox::takeShown().isEmpty());
    // Reads through the raw path: two loaded channels plus the added one must have landed in the
    // original file.
    EXPECT_TRUE(file.read().contains("Number channel=3"));
    EXPECT_FALSE(QFile::exists(QFile::decodeName(raw))) << "no second file under the lossy name";
}

INSTANTIATE_TEST_SUITE_P(Ways, FileCommandsNameTest,
    ::testing::Values(NameWay::CommandLineAbsolute, NameWay::CommandLineRelative, NameWay::OpenDialog),
    [](const auto &info) {
        // Has no default branch, so compilers that check enum switches can point out a newly added
        // way; OpenDialog leaves the switch and gets its name from the final return.
        switch (info.param) {
        case NameWay::CommandLineAbsolute:
            return std::string("CommandLineAbsolute");
        case NameWay::CommandLineRelative:
            return std::string("CommandLineRelative");
        case NameWay::OpenDialog:
            break;
        }
        return std::string("OpenDialog");
    });

} // namespace
