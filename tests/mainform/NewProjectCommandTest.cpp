// New project: the chain it builds, the save question it asks, and the state
// the main window is left in.
#include "EditCommandsSupport.h"

#include "platform/widgets/FileDialog.h"
#include "platform/widgets/MessageBox.h"
#include "platform/widgets/TStatusBar.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTabWidget>

using namespace Qt::StringLiterals;
using namespace editcmd;

namespace {

// Runs the New command with a chosen count, duration and delay, then checks what the window is
// left with: table rows, lamps, undo journal, results, file name, status texts and usable
// commands. Answers to message boxes and file dialogs are set before the command runs, and the
// boxes and requests it caused are read back afterwards. The parameterised tests vary the size of
// the chain and the answer to the save question; the others start from a project with edits, a
// distant selection, a lit output or a fresh save.
class NewProjectCommandTest : public MainFormTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first; each test then begins with the forms created and no project
        // loaded.
        MainFormTest::SetUp();
        createForms();
    }

    ModalOutcome makeNew(int count, int duration, int delay) { return newProject(form(), count, duration, delay); }

    static QByteArray bytesOf(const QString &fileName)
    {
        QFile file(fileName);
        // A file that cannot be opened gives the same empty bytes as an empty file. The question
        // test relies on this when the old project has no file name yet.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

struct ChainCase {
    const char *name;
    int count, duration, delay;
};

// GoogleTest calls this to print the parameter, so a failure shows the case's name instead of raw
// bytes.
void PrintTo(const ChainCase &c, std::ostream *os)
{
    *os << c.name;
}

class NewProjectChainTest : public NewProjectCommandTest, public ::testing::WithParamInterface<ChainCase> { };

TEST_P(NewProjectChainTest, BuildsAnActiveChainAndEntersEditing)
{
    const ChainCase &c = GetParam();
    TMainForm &f = form();
    const ModalOutcome outcome = makeNew(c.count, c.duration, c.delay);
    // Without an opened and closed dialog the checks below would say nothing about New, so the
    // test stops here.
    ASSERT_TRUE(outcome.opened);
    ASSERT_FALSE(outcome.leftOpen);

    // Right after start-up Save is unavailable, so nothing is asked.
    EXPECT_TRUE(MessageBox::shown().isEmpty());
    EXPECT_TRUE(FileDialog::takeRequests().isEmpty());

    // Channel i starts after channel i - 1, all active and shown switched off.
    EXPECT_EQ(f.ChannelCount, c.count);
    // The values typed for the chain also become the form's defaults.
    EXPECT_EQ(f.DefaultDuration, c.duration);
    EXPECT_EQ(f.DefaultDelay, c.delay);
    const std::vector<TableRow> rows = tableRows(f);
    ASSERT_EQ(static_cast<int>(rows.size()), c.count);
    for (int i = 0; i < c.count; ++i) {
        SCOPED_TRACE(i);
        // Row i names channel i as its predecessor, 0 meaning none. For "Five" the rows run from
        // (10, 0, 2) to (10, 4, 2).
        EXPECT_EQ(rows[static_cast<std::size_t>(i)], (TableRow {c.duration, i, c.delay, true}));
        EXPECT_EQ(f.ActiveFlags[static_cast<std::size_t>(i)], 1);
        // Lamps are indexed by channel number from 1, while ActiveFlags and the table rows count
        // from 0.
        EXPECT_EQ(f.Session.Lamps()[static_cast<std::size_t>(i + 1)], csOff);
    }

    // Availability: the editing mode with an unsaved project.
    for (QAction *a : {f.ButSave, f.ItemSave, f.ButSaveAs, f.ItemSaveAs, f.ButBuild, f.ItemBuild, f.ButChange,
             f.ItemChange, f.ButOn, f.ButOff, f.ButNew, f.ButOpen})
        EXPECT_TRUE(usable(a)) << a->text().toStdString();
    // Undo has no entry to take back, and Run has no built result to play.
    for (QAction *a : {f.ButUndo, f.ItemUndo, f.ButRun, f.ItemRun})
        EXPECT_FALSE(usable(a)) << a->text().toStdString();
    // A chain that fills the table to MaxChannelNumber must leave both Add commands unavailable.
    const bool room = c.count < MaxChannelNumber;
    EXPECT_EQ(usable(f.ButAdd), room);
    EXPECT_EQ(usable(f.ItemAdd), room);

    // Row 1 selected, yet panel 2 empty; the grid's top left cell selected.
    EXPECT_EQ(f.ListView1->Selected(), 0);
    // The form remembers which child was last given the focus, so this check does not need an
    // active window.
    EXPECT_EQ(f.focusWidget(), f.ListView1);
    EXPECT_EQ(statusTexts(f), (QStringList {u"Новый проект"_s, u"Редактирование"_s, QString(), QString()}));
    EXPECT_EQ(f.DrawGrid1->Selection(), (TGridRect {0, 0, 0, 0}));
    EXPECT_EQ(f.PageControl1->currentWidget(), f.TabSheet1);
    EXPECT_TRUE(f.UndoJournal.Empty());
    EXPECT_EQ(f.ListView2->Count(), 0);
    // With no file name, a later Save has to ask for one instead of writing over the old project's
    // file.
    EXPECT_TRUE(f.SaveDialog1.FileName.isEmpty());
    // Qt returns null only when no override cursor is left, so a busy cursor set during the
    // command must have been restored.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Counts, NewProjectChainTest,
    ::testing::Values(ChainCase {"One", 1, 1, 0}, ChainCase {"Five", 5, 10, 2}, ChainCase {"Hundred", 100, 1, 0},
        ChainCase {"Full", 104, 6000, 6000}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(NewProjectCommandTest, ReplacesTheWholeOldProject)
{
    TMainForm &f = form();
    loadRows({{3, 0, 0, 1}, {4, 1, 1, 0}, {5, 1, 2, 1}, {6, 3, 0, 1}});
    // Building fills the result list and turns to the result page, which gives New something to
    // clear and a page to leave.
    f.ButBuildClick();
    ASSERT_GT(f.ListView2->Count(), 0);
    ASSERT_EQ(f.PageControl1->currentWidget(), f.TabSheet2);
    f.PageControl1->setCurrentWidget(f.TabSheet1);
    f.ButAddClick();
    f.ButAddClick();
    ASSERT_EQ(f.UndoJournal.Count(), 2u);
    f.ListView1->SetSelected(4);
    f.PageControl1->setCurrentWidget(f.TabSheet2); // New starts from the result page
    // The two added channels are unsaved, so New will ask; the answer must be waiting before the
    // command starts.
    MessageBox::setNextAnswer(MessageBox::No);

    makeNew(2, 7, 1);

    EXPECT_EQ(tableRows(f), (std::vector<TableRow> {{7, 0, 1, true}, {7, 1, 1, true}}));
    EXPECT_EQ(f.ChannelCount, 2);
    EXPECT_TRUE(f.UndoJournal.Empty());
    EXPECT_FALSE(usable(f.ButUndo));
    EXPECT_EQ(f.ListView2->Count(), 0);
    EXPECT_FALSE(usable(f.ButRun));
    EXPECT_EQ(f.PageControl1->currentWidget(), f.TabSheet1);
    EXPECT_TRUE(usable(f.ButAdd));
    EXPECT_TRUE(usable(f.ItemChange));
    EXPECT_TRUE(f.SaveDialog1.FileName.isEmpty());
    EXPECT_EQ(statusTexts(f), (QStringList {u"Новый проект"_s, u"Редактирование"_s, QString(), QString()}));
    // The inactive channel 2 of the old project is active in the new one.
    EXPECT_EQ(f.ActiveFlags[1], 1);
    EXPECT_EQ(f.Session.Lamps()[2], csOff);
}

TEST_F(NewProjectCommandTest, MovesTheGridSelectionToTheTopLeftCellAndRepaints)
{
    TMainForm &f = form();
    loadRows(std::vector<Row>(20, Row {1, 0, 0, 1}));
    f.ListView1->SetSelected(14);
    // List row 14 is channel 15, in column 14 % 10 = 4 of grid row 14 / 10 = 1.
    ASSERT_EQ(f.DrawGrid1->Selection(), (TGridRect {4, 1, 4, 1}));
    f.show();
    // Lets the first painting of the shown window finish before the counter is attached, so it
    // does not count as a repaint by New.
    processEvents();
    PaintCounter paints(f.DrawGrid1);

    makeNew(20, 1, 0);

    EXPECT_EQ(f.DrawGrid1->Selection(), (TGridRect {0, 0, 0, 0}));
    EXPECT_GT(paints.count, 0);
    EXPECT_EQ(f.ListView1->Selected(), 0);
    EXPECT_EQ(f.StatusText(2), QString());
}

TEST_F(NewProjectCommandTest, LeavesOutputsSwitchedOnByHandOn)
{
    TMainForm &f = form();
    loadRows({{1, 0, 0, 1}, {1, 1, 0, 1}, {1, 2, 0, 1}});
    f.ListView1->SetSelected(1);
    f.ButOnClick();
    ASSERT_EQ(f.Session.Lamps()[2], csOn);
    const auto image = f.Outputs().Port().Image();
    // Proves that an output really is on; otherwise the unchanged image below would prove nothing.
    ASSERT_NE(image[0], 0);
    // Drops the writes made by switching on, so whatever is logged afterwards comes from New.
    PortRecorder::clear();

    makeNew(3, 1, 0);

    // Lamp and output part here: New shows channel 2 as off but writes nothing to the port, whose
    // image keeps the output on.
    EXPECT_TRUE(PortRecorder::log().empty());
    EXPECT_EQ(f.Outputs().Port().Image(), image);
    EXPECT_EQ(f.Session.Lamps()[2], csOff);
}

// What the save question leads to when the old project has unsaved changes.
enum class OldProject { FromFile, Unnamed };
// Written means the old project is saved and New goes on, NotWritten that New goes on without
// saving, Stopped that the save failed and New gives up.
enum class Then { Written, NotWritten, Stopped };

// In saveAs an empty string differs from nullptr: the save dialog does open, and the user cancels
// it.
struct QuestionCase {
    const char *name;
    OldProject old;
    MessageBox::Button answer;
    const char *saveAs; // the name given to the save dialog, nullptr when none opens
    bool refuseWrite;
    Then then;
};

void PrintTo(const QuestionCase &c, std::ostream *os)
{
    *os << c.name;
}

class NewProjectQuestionTest : public NewProjectCommandTest, public ::testing::WithParamInterface<QuestionCase> { };

TEST_P(NewProjectQuestionTest, AsksAndActsOnTheAnswer)
{
    const QuestionCase &c = GetParam();
    TMainForm &f = form();
    QString oldFile;
    if (c.old == OldProject::FromFile) {
        loadRows({{3, 0, 0, 1}, {4, 1, 1, 0}});
        oldFile = f.SaveDialog1.FileName;
        f.ButAddClick(); // unsaved: channel 3 (1, after 2, 0)
    } else {
        // A project fresh from New is already unsaved and nameless, so it needs no further edit.
        // Nothing is asked here, because Save is still unavailable after start-up.
        makeNew(3, 5, 1);
    }
    // The old state is recorded before New runs, to be compared with the written file or with the
    // project left in place.
    const std::vector<TableRow> oldRows = tableRows(f);
    const QByteArray oldBytes = bytesOf(oldFile);
    const QStringList oldStatus = statusTexts(f);
    const std::size_t oldEntries = f.UndoJournal.Count();
    ASSERT_TRUE(usable(f.ButSave));
    if (c.refuseWrite) {
        // A place the file system cannot write to.
        oldFile = tempPath(u"missing/dir/project.lpt"_s);
        // Save writes to this name without asking, so pointing it into a folder that does not
        // exist makes the write fail with no dialog.
        f.SaveDialog1.FileName = oldFile;
    }
    const QString target = c.saveAs ? tempPath(QString::fromUtf8(c.saveAs)) : oldFile;
    // An empty file name stands for a cancelled dialog.
    if (c.saveAs)
        FileDialog::setNextFileName(*c.saveAs ? target : QString());
    // Discards what the preparation recorded, so that boxes[0] and requests[0] below belong to the
    // command under test.
    MessageBox::takeShown();
    FileDialog::takeRequests();
    MessageBox::setNextAnswer(c.answer);

    makeNew(2, 9, 3);

    const QList<MessageBox::Shown> boxes = MessageBox::takeShown();
    ASSERT_GE(boxes.size(), 1);
    EXPECT_EQ(boxes[0].kind, MessageBox::Question);
    EXPECT_EQ(boxes[0].text, u"Сохранить изменения в проекте?"_s);
    EXPECT_EQ(boxes[0].buttons, (QList<MessageBox::Button> {MessageBox::Yes, MessageBox::No}));
    const QList<FileDialog::Request> requests = FileDialog::takeRequests();
    EXPECT_EQ(requests.size(), c.saveAs ? 1 : 0);
    if (c.saveAs && !requests.isEmpty()) {
        EXPECT_TRUE(requests[0].save);
        EXPECT_EQ(requests[0].filter, u"LPT файлы (*.lpt)"_s);
        EXPECT_EQ(requests[0].defaultExtension, u"lpt"_s);
    }

    switch (c.then) {
    case Then::Written:
        EXPECT_EQ(boxes.size(), 1);
        EXPECT_EQ(fileRows(target), oldRows); // the old rows, all of them
        break;
    case Then::NotWritten:
        EXPECT_EQ(boxes.size(), 1);
        if (c.saveAs && *c.saveAs) {
            EXPECT_FALSE(QFile::exists(target));
        }
        // An unnamed project has no file whose bytes could have changed.
        if (!oldFile.isEmpty()) {
            EXPECT_EQ(bytesOf(oldFile), oldBytes);
        }
        break;
    case Then::Stopped:
        // The question comes first and the error about the failed write second; the assertion
        // guards the access to boxes[1].
        ASSERT_EQ(boxes.size(), 2);
        EXPECT_EQ(boxes[1].kind, MessageBox::AppError);
        EXPECT_FALSE(QFile::exists(target));
        break;
    }

    if (c.then == Then::Stopped) {
        // New stops: the old project stays as it was, count and defaults included.
        EXPECT_EQ(tableRows(f), oldRows);
        EXPECT_EQ(f.ChannelCount, static_cast<int>(oldRows.size()));
        // The dialog asked for 9 and 3. Finding 1 and 0 shows that New gave up before taking over
        // its values.
        EXPECT_EQ(f.DefaultDuration, 1);
        EXPECT_EQ(f.DefaultDelay, 0);
        EXPECT_EQ(f.SaveDialog1.FileName, oldFile);
        EXPECT_EQ(statusTexts(f), oldStatus);
        EXPECT_EQ(f.UndoJournal.Count(), oldEntries);
        EXPECT_TRUE(usable(f.ButSave));
        // Add still appends the next channel of the old table.
        f.ButAddClick();
        // The old table has three channels, so the added one is the fourth and the last list row
        // must read "4".
        EXPECT_EQ(f.ListView1->Caption(f.ListView1->Count() - 1), QString::number(f.ChannelCount));
    } else {
        EXPECT_EQ(tableRows(f), (std::vector<TableRow> {{9, 0, 3, true}, {9, 1, 3, true}}));
        EXPECT_TRUE(f.SaveDialog1.FileName.isEmpty());
        EXPECT_EQ(f.StatusText(0), u"Новый проект"_s);
        // Save is usable even when the old project was just written, because the new one has not
        // been saved.
        EXPECT_TRUE(usable(f.ButSave));
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, NewProjectQuestionTest,
    ::testing::Values(
        QuestionCase {"YesWritesTheOldFile", OldProject::FromFile, MessageBox::Yes, nullptr, false, Then::Written},
        QuestionCase {
            "YesWithoutNameAsksForOne", OldProject::Unnamed, MessageBox::Yes, "first.lpt", false, Then::Written},
        QuestionCase {"YesThenSaveDialogCancelled", OldProject::Unnamed, MessageBox::Yes, "", false, Then::NotWritten},
        QuestionCase {"NoWritesNothing", OldProject::FromFile, MessageBox::No, nullptr, false, Then::NotWritten},
        QuestionCase {"NoForUnnamedAsksNoName", OldProject::Unnamed, MessageBox::No, nullptr, false, Then::NotWritten},
        QuestionCase {"YesButWriteRefusedStops", OldProject::FromFile, MessageBox::Yes, nullptr, true, Then::Stopped}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(NewProjectCommandTest, AfterASaveNothingIsAsked)
{
    TMainForm &f = form();
    loadRows({{3, 0, 0, 1}});
    f.ButAddClick();
    f.ButSaveClick();
    // Save being unavailable is the sign that nothing is unsaved, which is what keeps New from
    // asking.
    ASSERT_FALSE(usable(f.ButSave));
    MessageBox::takeShown();
    makeNew(4, 1, 0);
    EXPECT_TRUE(MessageBox::shown().isEmpty());
    EXPECT_EQ(f.ChannelCount, 4);
}

TEST_F(NewProjectCommandTest, MenuItemRunsTheSameCommand)
{
    TMainForm &f = form();
    // The second callback opens the dialog through the menu item, and the first acts on it while
    // it is open.
    const ModalOutcome outcome = withModal(
        [&](QDialog &dialog) {
            // Only the count is typed; duration and delay stay as the dialog offers them, so the
            // test checks the count alone.
            typeInto(f.FormNew->CSpinEdit1, u"6"_s);
            pressEnter(dialog);
        },
        [&] { f.ItemNew->trigger(); });
    EXPECT_TRUE(outcome.opened);
    EXPECT_EQ(f.ChannelCount, 6);
    EXPECT_EQ(f.ItemNew->shortcut(), QKeySequence(u"Ctrl+N"_s));
}

} // namespace
