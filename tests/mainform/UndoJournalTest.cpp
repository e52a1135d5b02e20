// Undo: sequences of edits taken back newest first, and what Undo leaves
// alone (check boxes, the flags of a removed channel) or brings (Save, Add,
// the grid).
#include "EditCommandsSupport.h"

#include "platform/widgets/FileDialog.h"
#include "platform/widgets/MessageBox.h"

#include <QTabWidget>

using namespace Qt::StringLiterals;
using namespace editcmd;

namespace {

// The project every sequence starts from: five channels, channel 4 inactive.
const std::vector<TableRow> Base
    = {{10, 0, 1, true}, {11, 1, 2, true}, {12, 2, 3, true}, {13, 3, 4, false}, {14, 4, 5, true}};

// Takes the table by value, so Base stays as it is, and returns the copy with one row replaced.
// The row counts from 0 and must exist. Calls can be nested to replace several rows, as the last
// sequence does.
std::vector<TableRow> with(std::vector<TableRow> rows, std::size_t row, TableRow value)
{
    rows[row] = value;
    return rows;
}

std::vector<TableRow> plus(std::vector<TableRow> rows, std::initializer_list<TableRow> added)
{
    rows.insert(rows.end(), added);
    return rows;
}

class UndoJournalTest : public MainFormTest {
protected:
    // Creates the forms for each test but loads nothing, because some tests need another project
    // than Base.
    void SetUp() override
    {
        MainFormTest::SetUp();
        createForms();
    }

    void loadBase()
    {
        std::vector<Row> rows;
        // TableRow holds the active flag as a bool, the fixture's Row as a number.
        for (const TableRow &r : Base)
            rows.push_back({r.duration, r.startAfter, r.delay, r.active ? 1 : 0});
        loadRows(rows);
    }

    // Space on the row, as the user clears or ticks its check box.
    void toggleCheckBox(int row)
    {
        form().ListView1->SetSelected(row);
        // The key goes to the focused item, so the row needs the focus as well as the selection.
        form().ListView1->SetItemFocused(row);
        QTest::keyClick(form().ListView1, Qt::Key_Space);
    }
};

enum class Op { Change, Add, Undo };

// One edit and the state expected right after it. Each step carries the whole table, so a change
// that reaches a wrong row is noticed at the step that made it.
struct Step {
    Op op;
    // Counts from 0. Add and Undo ignore it and the typed values.
    int row; // Change: the row edited
    TableRow typed; // Change: the values typed (the active flag is not typed)
    std::vector<TableRow> table; // the channel table afterwards
    std::size_t entries; // the journal's entries afterwards
};

struct SequenceCase {
    const char *name;
    std::vector<Step> steps;
};

void PrintTo(const SequenceCase &c, std::ostream *os)
{
    *os << c.name;
}

class UndoSequenceTest : public UndoJournalTest, public ::testing::WithParamInterface<SequenceCase> { };

TEST_P(UndoSequenceTest, EachUndoTakesBackTheNewestEdit)
{
    TMainForm &f = form();
    loadBase();
    ASSERT_EQ(tableRows(f), Base);
    // The load must leave the journal empty, since the expected entries count from 0.
    ASSERT_FALSE(usable(f.ButUndo));
    int n = 0;
    for (const Step &step : GetParam().steps) {
        // Adds the step's number, counted from 1, to the failures inside the loop.
        SCOPED_TRACE(::testing::Message() << "step " << ++n);
        switch (step.op) {
        case Op::Change: {
            const ModalOutcome outcome
                = changeChannel(f, step.row, step.typed.duration, step.typed.startAfter, step.typed.delay);
            // The edit is made through a modal dialog and counts only once that has closed;
            // comparing the table behind an open one would mislead.
            ASSERT_FALSE(outcome.leftOpen);
            break;
        }
        case Op::Add:
            f.ButAddClick();
            break;
        case Op::Undo:
            ASSERT_TRUE(usable(f.ButUndo));
            f.ButUndo->trigger();
            break;
        }
        EXPECT_EQ(tableRows(f), step.table);
        EXPECT_EQ(f.ChannelCount, static_cast<int>(step.table.size()));
        EXPECT_EQ(f.UndoJournal.Count(), step.entries);
        // Undo is available exactly while the journal holds an entry, in the tool bar and in the
        // menu alike.
        EXPECT_EQ(usable(f.ButUndo), step.entries > 0);
        EXPECT_EQ(usable(f.ItemUndo), step.entries > 0);
    }
    EXPECT_TRUE(MessageBox::shown().isEmpty());
}

// What Add creates: duration 1, no delay, active, starting after the channel that was last. The
// number in the name is that predecessor, so Added5 is channel 6 and Added6 is channel 7.
const TableRow Added5 {1, 5, 0, true};
const TableRow Added6 {1, 6, 0, true};

// Each Undo must bring back the values from right before its own edit, not those of the loaded
// file. In the second sequence row 1 goes from {11, 1, 2} to {20, 0, 7} to {30, 4, 8}; the first
// Undo returns to {20, 0, 7} and the second to {11, 1, 2}. An apply that changes nothing still
// makes an entry, so its Undo leaves the table the same and the count goes from 1 to 0.
INSTANTIATE_TEST_SUITE_P(Sequences, UndoSequenceTest,
    ::testing::Values(
        SequenceCase {"ChangeThenUndo",
            {{Op::Change, 2, {20, 2, 3, true}, with(Base, 2, {20, 2, 3, true}), 1}, {Op::Undo, 0, {}, Base, 0}}},
        SequenceCase {"TwoChangesOfOneChannelThenTwoUndos",
            {{Op::Change, 1, {20, 0, 7, true}, with(Base, 1, {20, 0, 7, true}), 1},
                {Op::Change, 1, {30, 4, 8, true}, with(Base, 1, {30, 4, 8, true}), 2},
                {Op::Undo, 0, {}, with(Base, 1, {20, 0, 7, true}), 1}, {Op::Undo, 0, {}, Base, 0}}},
        SequenceCase {"AddAddChangeThenThreeUndosBackToTheStart",
            {{Op::Add, 0, {}, plus(Base, {Added5}), 1}, {Op::Add, 0, {}, plus(Base, {Added5, Added6}), 2},
                {Op::Change, 1, {40, 3, 9, true}, plus(with(Base, 1, {40, 3, 9, true}), {Added5, Added6}), 3},
                {Op::Undo, 0, {}, plus(Base, {Added5, Added6}), 2}, {Op::Undo, 0, {}, plus(Base, {Added5}), 1},
                {Op::Undo, 0, {}, Base, 0}}},
        SequenceCase {
            "UnchangedApplyThenUndo", {{Op::Change, 3, {13, 3, 4, false}, Base, 1}, {Op::Undo, 0, {}, Base, 0}}},
        SequenceCase {"ChangeOfAnAddedChannel",
            {{Op::Add, 0, {}, plus(Base, {Added5}), 1},
                {Op::Change, 5, {7, 2, 1, true}, plus(Base, {{7, 2, 1, true}}), 2},
                {Op::Undo, 0, {}, plus(Base, {Added5}), 1}, {Op::Undo, 0, {}, Base, 0}}},
        SequenceCase {"ChangesOfTwoChannelsUndoneNewestFirst",
            {{Op::Change, 0, {50, 0, 0, true}, with(Base, 0, {50, 0, 0, true}), 1},
                {Op::Change, 4, {60, 1, 2, true}, with(with(Base, 0, {50, 0, 0, true}), 4, {60, 1, 2, true}), 2},
                {Op::Undo, 0, {}, with(Base, 0, {50, 0, 0, true}), 1}, {Op::Undo, 0, {}, Base, 0}}}),
    [](const auto &info) { return std::string(info.param.name); });

// Undo makes Save available: after Save and Undo the table differs from the file.
struct AfterSaveCase {
    const char *name;
    bool add; // the edit before the save: an addition, else a change
};

void PrintTo(const AfterSaveCase &c, std::ostream *os)
{
    *os << c.name;
}

class UndoAfterSaveTest : public UndoJournalTest, public ::testing::WithParamInterface<AfterSaveCase> { };

TEST_P(UndoAfterSaveTest, MakesSaveAvailableAndTheCloseAsks)
{
    TMainForm &f = form();
    loadBase();
    if (GetParam().add)
        f.ButAddClick();
    else
        changeChannel(f, 2, 99, 1, 1);
    f.ButSaveClick();
    // Read after the save, when the dialog holds the name of the file that was written.
    const QString fileName = f.SaveDialog1.FileName;
    // File and table must agree here, or the difference checked after the Undo would prove
    // nothing.
    ASSERT_EQ(fileRows(fileName), tableRows(f));
    ASSERT_FALSE(usable(f.ButSave));
    ASSERT_TRUE(MessageBox::shown().isEmpty());

    // The journal survives the save.
    f.ButUndoClick();

    EXPECT_EQ(tableRows(f), Base);
    // Undo changes the table and not the file. In the Change case the file keeps {99, 1, 1} for
    // channel 3 while the table is back at {12, 2, 3}.
    EXPECT_NE(fileRows(fileName), tableRows(f));
    EXPECT_TRUE(usable(f.ButSave));
    EXPECT_TRUE(usable(f.ItemSave));

    // Set before close(), because the question is put and answered during that call.
    MessageBox::setNextAnswer(MessageBox::No);
    f.close();
    const QList<MessageBox::Shown> boxes = MessageBox::takeShown();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].kind, MessageBox::Question);
    EXPECT_EQ(boxes[0].text, u"Сохранить изменения в проекте?"_s);
}

INSTANTIATE_TEST_SUITE_P(Edits, UndoAfterSaveTest,
    ::testing::Values(AfterSaveCase {"Addition", true}, AfterSaveCase {"Change", false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(UndoJournalTest, AClearedCheckBoxStaysClearedAndTheEditBeforeItIsUndone)
{
    TMainForm &f = form();
    loadBase();
    changeChannel(f, 1, 25, 0, 0);
    toggleCheckBox(4);
    ASSERT_FALSE(f.ListView1->Checked(4));
    ASSERT_EQ(f.ActiveFlags[4], 0);
    ASSERT_EQ(f.Session.Lamps()[5], csInactive);
    // The check box made no entry. The single one belongs to the change of channel 2, so the Undo
    // below reaches that edit although the box was cleared later.
    ASSERT_EQ(f.UndoJournal.Count(), 1u);

    f.ButUndoClick();

    // Channel 2 is back at {11, 1, 2}, while channel 5 keeps its cleared box.
    EXPECT_EQ(tableRows(f), with(Base, 4, {14, 4, 5, false}));
    EXPECT_EQ(f.ActiveFlags[4], 0);
    EXPECT_EQ(f.Session.Lamps()[5], csInactive);
    EXPECT_TRUE(f.UndoJournal.Empty());
    EXPECT_FALSE(usable(f.ButUndo));
}

TEST_F(UndoJournalTest, UndoOfTheSelectedAddedRowDeselectsIt)
{
    TMainForm &f = form();
    loadBase();
    f.ButAddClick();
    // Add itself selects the new row; row 5 is channel 6.
    ASSERT_EQ(f.ListView1->Selected(), 5);
    ASSERT_EQ(f.StatusText(2), u"Выбран 6 канал"_s);

    f.ButUndoClick();

    EXPECT_EQ(f.ListView1->Selected(), -1);
    // These commands need a selected channel, so they must go together with the removed row's
    // selection.
    for (QAction *a : {f.ButChange, f.ItemChange, f.ButOn, f.ItemOn, f.ButOff, f.ItemOff})
        EXPECT_FALSE(usable(a)) << a->text().toStdString();
    EXPECT_EQ(f.StatusText(2), QString());
}

TEST_F(UndoJournalTest, UndoOfAnAdditionKeepsAnotherRowsSelection)
{
    TMainForm &f = form();
    loadBase();
    f.ButAddClick();
    // Moves the selection off the added row, so the Undo removes a row that is not selected.
    f.ListView1->SetSelected(1);

    f.ButUndoClick();

    EXPECT_EQ(f.ListView1->Selected(), 1);
    EXPECT_TRUE(usable(f.ButChange));
    EXPECT_TRUE(usable(f.ButOn));
    EXPECT_EQ(f.StatusText(2), u"Выбран 2 канал"_s);
}

// What the removed channel's flag and state were left at before the Undo.
struct RemovedCase {
    const char *name;
    bool clearCheckBox; // else switched on by hand
    // The flag is read at index 5 and the state at index 6, yet both belong to channel 6: flags
    // count from 0, states from 1.
    std::uint8_t flag;
    std::int32_t state;
};

void PrintTo(const RemovedCase &c, std::ostream *os)
{
    *os << c.name;
}

class UndoRemovedChannelTest : public UndoJournalTest, public ::testing::WithParamInterface<RemovedCase> { };

TEST_P(UndoRemovedChannelTest, KeepsItsFlagAndStateUntilTheNextAddOverwritesThem)
{
    const RemovedCase &c = GetParam();
    TMainForm &f = form();
    loadBase();
    f.ButAddClick();
    if (c.clearCheckBox) {
        toggleCheckBox(5);
    } else {
        f.ListView1->SetSelected(5);
        f.ButOnClick();
    }
    ASSERT_EQ(f.ActiveFlags[5], c.flag);
    ASSERT_EQ(f.Session.Lamps()[6], c.state);
    // Taken after the manual On, so in that case the image contains the bit of channel 6, bit 5
    // with value 32, and the Undo must leave it set.
    const auto image = f.Outputs().Port().Image();
    PortRecorder::clear();

    f.ButUndoClick();

    EXPECT_EQ(f.ChannelCount, 5);
    EXPECT_EQ(f.ActiveFlags[5], c.flag);
    EXPECT_EQ(f.Session.Lamps()[6], c.state);
    EXPECT_EQ(f.Outputs().Port().Image(), image);
    // Undo removes the row but does not touch the port, so an output switched on by hand stays on
    // after its channel has gone.
    EXPECT_TRUE(PortRecorder::log().empty());
    // The grid no longer has a channel 6 to show.
    EXPECT_EQ(f.GridCellAccessibleText(5, 0), QString());

    f.ButAddClick();

    EXPECT_EQ(tableRows(f).back(), Added5);
    // Add sets both values afresh, so neither the cleared flag 0 nor the leftover csOn shows
    // through in the new channel 6.
    EXPECT_EQ(f.ActiveFlags[5], 1);
    EXPECT_EQ(f.Session.Lamps()[6], csOff);
}

INSTANTIATE_TEST_SUITE_P(Leftovers, UndoRemovedChannelTest,
    ::testing::Values(
        RemovedCase {"CheckBoxCleared", true, 0, csInactive}, RemovedCase {"SwitchedOnByHand", false, 1, csOn}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(UndoJournalTest, UndoOfAnAdditionEvaluatesAddAgainAndRepaintsTheGrid)
{
    TMainForm &f = form();
    // One channel below the limit: the Add below makes 104, which is 13 latches of 8 outputs, and
    // Add then becomes unavailable.
    loadRows(std::vector<Row>(103, Row {1, 0, 0, 1}));
    f.ButAddClick();
    ASSERT_FALSE(usable(f.ButAdd));
    f.show();
    processEvents();
    // Created after the pending events have run, so the first painting of the shown window is not
    // counted.
    PaintCounter paints(f.DrawGrid1);

    f.ButUndoClick();

    EXPECT_EQ(f.ChannelCount, 103);
    EXPECT_TRUE(usable(f.ButAdd));
    EXPECT_TRUE(usable(f.ItemAdd));
    // The test processes no events after the Undo, so the paint has to happen within
    // ButUndoClick() itself.
    EXPECT_GT(paints.count, 0);
}

TEST_F(UndoJournalTest, IsUnavailableAtStartUpAndAfterEveryLoad)
{
    TMainForm &f = form();
    EXPECT_FALSE(usable(f.ButUndo));
    EXPECT_FALSE(usable(f.ItemUndo));
    EXPECT_EQ(f.ItemUndo->shortcut(), QKeySequence());
    EXPECT_EQ(f.ButUndo->toolTip(), u"Отменить"_s);

    struct Load {
        const char *name;
        QString file;
        int messages; // the load's own messages
    };
    const Load loads[] = {
        {"Readable", writeProjectFile({{3, 0, 0, 1}, {4, 1, 0, 1}}, u"good.lpt"_s), 0},
        {"NoChannels", writeProjectFile({}, u"empty.lpt"_s), 1},
    };
    loadBase();
    // The loads follow one another in the same form, so the second round starts from what the
    // first file left there.
    for (const Load &load : loads) {
        SCOPED_TRACE(load.name);
        // Gives the journal an entry for the load to drop, and the project an unsaved change for
        // it to ask about.
        f.ButAddClick();
        ASSERT_TRUE(usable(f.ButUndo));
        MessageBox::takeShown();
        MessageBox::setNextAnswer(MessageBox::No); // the unsaved addition
        FileDialog::setNextFileName(load.file);
        f.ButOpenClick();
        // One question about the unsaved addition plus the load's own messages: 1 for the readable
        // file, 2 for the one without channels.
        EXPECT_EQ(MessageBox::takeShown().size(), 1 + load.messages);
        EXPECT_TRUE(f.UndoJournal.Empty());
        EXPECT_FALSE(usable(f.ButUndo));
        EXPECT_FALSE(usable(f.ItemUndo));
    }
}

} // namespace
