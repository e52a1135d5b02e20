// Change parameters applied: the values written, the one rule Apply
// enforces, and what an applied change leaves behind.
#include "EditCommandsSupport.h"

#include "platform/widgets/MessageBox.h"

#include <QTabWidget>

using namespace Qt::StringLiterals;
using namespace editcmd;

namespace {

using ChangeApplyTest = ChangeDialogFixture;

// Apply has the focus when the dialog opens, so a bare Enter applies the row as it stands. The
// values are not compared with the old ones: an apply without a change still pushes an entry and
// enables Undo and Save.
TEST_F(ChangeApplyTest, EnterAtOnceAppliesTheUnchangedValuesAndPushesOneEntry)
{
    TMainForm &f = form();
    loadEight();
    // Both must start out unusable, or the checks at the end would not show that the apply enabled
    // them.
    ASSERT_FALSE(usable(f.ButSave));
    ASSERT_FALSE(usable(f.ButUndo));
    const std::vector<TableRow> rows = tableRows(f);
    const ModalOutcome outcome = runChange(2, [](QDialog &dialog) { pressEnter(dialog); });
    EXPECT_TRUE(outcome.opened);
    EXPECT_FALSE(outcome.leftOpen);
    EXPECT_EQ(d().result(), QDialog::Accepted);
    EXPECT_EQ(tableRows(f), rows);
    ASSERT_EQ(f.UndoJournal.Count(), 1u);
    // The entry starts with the channel number counted from 1, so row 2 gives 3; then come the
    // duration 12, start-after 2 and delay 3 the row had before the apply.
    EXPECT_EQ(f.UndoJournal.Top(), (TUndoEntry {3, 12, 2, 3}));
    // Button and menu item are separate actions, so one can be enabled while the other is missed.
    for (QAction *a : {f.ButUndo, f.ItemUndo, f.ButSave, f.ItemSave})
        EXPECT_TRUE(usable(a)) << a->text().toStdString();
    EXPECT_TRUE(MessageBox::shown().isEmpty());
}

// A hand-edited file can hold values outside the dialog's ranges; the
// fields show them brought into range, and Apply writes what they show.
struct TypedCase {
    const char *name;
    int field; // 1 duration, 2 start-after, 3 delay
    const char *typed;
    TableRow written; // channel 3 of 8 was {12, 2, 3}
};

void PrintTo(const TypedCase &c, std::ostream *os)
{
    *os << c.name;
}

class ChangeTypedTest : public ChangeDialogFixture, public ::testing::WithParamInterface<TypedCase> { };

// Runs one typed text through one field of channel 3, while the other two fields keep their loaded
// values and must be written back as they were.
TEST_P(ChangeTypedTest, TypedValueIsBroughtIntoItsRangeBeforeItIsWritten)
{
    const TypedCase &c = GetParam();
    TMainForm &f = form();
    loadEight();
    // The fields can be picked before the dialog opens, since the form exists between openings.
    TCSpinEdit *field = c.field == 1 ? d().CSpinEdit1 : c.field == 2 ? d().CSpinEdit2 : d().CSpinEdit3;
    QString textAtEnter;
    const ModalOutcome outcome = runChange(2, [&](QDialog &dialog) {
        typeInto(field, QString::fromUtf8(c.typed));
        // Read before Enter, to show that typing alone corrects nothing: "7000" still stands in
        // the field here and becomes 6000 when Enter applies it.
        textAtEnter = field->text();
        pressEnter(dialog);
    });
    EXPECT_FALSE(outcome.leftOpen);
    EXPECT_EQ(textAtEnter, QString::fromUtf8(c.typed));
    EXPECT_EQ(tableRows(f)[2], c.written);
    EXPECT_EQ(f.UndoJournal.Count(), 1u);
}

// The start-after maximum is the channel count, so 200 ends as 8. Text that is no number ends at
// the field's minimum: "abc" gives 1 for the duration, "x" and an empty text give 0 in the other
// two. A leading $ marks a hexadecimal number, so "$7" is 7.
INSTANTIATE_TEST_SUITE_P(Fields, ChangeTypedTest,
    ::testing::Values(TypedCase {"DurationZero", 1, "0", {1, 2, 3, true}},
        TypedCase {"DurationAbove6000", 1, "7000", {6000, 2, 3, true}},
        TypedCase {"DurationNoNumber", 1, "abc", {1, 2, 3, true}},
        TypedCase {"DurationInRange", 1, "20", {20, 2, 3, true}},
        TypedCase {"StartAfterBeyondCount", 2, "200", {12, 8, 3, true}},
        TypedCase {"StartAfterNegative", 2, "-1", {12, 0, 3, true}},
        TypedCase {"StartAfterNoNumber", 2, "x", {12, 0, 3, true}},
        TypedCase {"StartAfterHex", 2, "$7", {12, 7, 3, true}},
        TypedCase {"DelayAbove6000", 3, "7000", {12, 2, 6000, true}},
        TypedCase {"DelayNegative", 3, "-3", {12, 2, 0, true}}, TypedCase {"DelayEmpty", 3, "", {12, 2, 0, true}}),
    [](const auto &info) { return std::string(info.param.name); });

// A start-after value that is the edited channel itself, however it was entered.
struct SelfStartCase {
    const char *name;
    int count;
    // Counted from 0, so the refused start-after value is row + 1.
    int row;
    std::function<void(TFormChange &)> enter; // puts the wrong value into the field
    const char *fix; // then typed to mend it
    int fixedStartAfter;
};

void PrintTo(const SelfStartCase &c, std::ostream *os)
{
    *os << c.name;
}

class ChangeSelfStartTest : public ChangeDialogFixture, public ::testing::WithParamInterface<SelfStartCase> { };

// A channel may not start after itself. The lambda goes through refusal and mending in a single
// opening and stores what it sees, and the checks follow once the dialog is closed.
TEST_P(ChangeSelfStartTest, IsRefusedAndTheDialogStaysOpenUntilMended)
{
    const SelfStartCase &c = GetParam();
    TMainForm &f = form();
    // With start-after 0 in each row the project is valid at first, so the error can come from
    // nothing but the value entered.
    loadRows(std::vector<Row>(static_cast<std::size_t>(c.count), Row {5, 0, 0, 1}));
    const std::vector<TableRow> before = tableRows(f);
    bool openAfterError = false;
    QWidget *focusAfterError = nullptr;
    QList<MessageBox::Shown> boxes;
    // No count the test expects, so the check for 0 fails if the lambda never gets this far.
    std::size_t entriesAfterError = 99;
    std::vector<TableRow> rowsAfterError;
    bool closedByFix = false;

    const ModalOutcome outcome = runChange(c.row, [&](QDialog &dialog) {
        c.enter(d());
        pressEnter(dialog);
        // Taking the boxes also empties the list, so the last check of the test sees just what the
        // mending shows.
        boxes = MessageBox::takeShown();
        openAfterError = dialog.isVisible();
        focusAfterError = dialog.focusWidget();
        // Journal and table have to be read before the mending, which pushes an entry and writes
        // the row itself.
        entriesAfterError = f.UndoJournal.Count();
        rowsAfterError = tableRows(f);
        typeInto(d().CSpinEdit2, QString::fromUtf8(c.fix));
        pressEnter(dialog);
        closedByFix = !dialog.isVisible();
    });

    EXPECT_TRUE(outcome.opened);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].kind, MessageBox::Error);
    EXPECT_EQ(boxes[0].text, u"Введены неверные данные."_s);
    EXPECT_EQ(boxes[0].buttons, (QList<MessageBox::Button> {MessageBox::Yes}));
    EXPECT_TRUE(openAfterError);
    EXPECT_EQ(focusAfterError, d().CSpinEdit2);
    EXPECT_EQ(entriesAfterError, 0u);
    EXPECT_EQ(rowsAfterError, before);

    EXPECT_TRUE(closedByFix);
    EXPECT_FALSE(outcome.leftOpen);
    EXPECT_EQ(d().result(), QDialog::Accepted);
    EXPECT_EQ(tableRows(f)[static_cast<std::size_t>(c.row)].startAfter, c.fixedStartAfter);
    EXPECT_EQ(f.UndoJournal.Count(), 1u);
    EXPECT_TRUE(usable(f.ButUndo));
    EXPECT_TRUE(usable(f.ButSave));
    EXPECT_TRUE(MessageBox::shown().isEmpty());
}

// The rule is checked on the value after it is brought into range: for channel 8 of 8 a typed 200
// becomes 8, the channel itself, and is refused. With one channel 9 becomes 1 in the same way,
// which leaves 0 as the one acceptable value.
INSTANTIATE_TEST_SUITE_P(Ways, ChangeSelfStartTest,
    ::testing::Values(
        SelfStartCase {"Channel5Of8Typed5", 8, 4, [](TFormChange &c) { typeInto(c.CSpinEdit2, u"5"_s); }, "4", 4},
        SelfStartCase {
            "Channel8Of8TypedBeyond", 8, 7, [](TFormChange &c) { typeInto(c.CSpinEdit2, u"200"_s); }, "7", 7},
        SelfStartCase {"OneChannelStepUp", 1, 0,
            [](TFormChange &c) {
                c.CSpinEdit2->setFocus(Qt::TabFocusReason);
                // The first step goes from 0 to 1, already the channel's own number.
                QTest::keyClick(c.CSpinEdit2, Qt::Key_Up);
                QTest::keyClick(c.CSpinEdit2, Qt::Key_Up); // stays at the bound 1
            },
            "0", 0},
        SelfStartCase {"OneChannelTyped9", 1, 0, [](TFormChange &c) { typeInto(c.CSpinEdit2, u"9"_s); }, "0", 0}),
    [](const auto &info) { return std::string(info.param.name); });

// The maximum follows the channel count even where that lets the field show a value Apply refuses:
// 1 is in range here, yet it is channel 1 itself.
TEST_F(ChangeApplyTest, InAOneChannelProjectTheStartAfterFieldRangesOverZeroAndOne)
{
    loadRows({{4, 0, 0, 1}});
    int minimum = -1;
    int maximum = -1;
    runChange(0, [&](QDialog &dialog) {
        // Read while the dialog is open, because the maximum is set on opening.
        minimum = d().CSpinEdit2->MinValue();
        maximum = d().CSpinEdit2->MaxValue();
        pressEnter(dialog);
    });
    EXPECT_EQ(minimum, 0);
    EXPECT_EQ(maximum, 1);
    EXPECT_EQ(tableRows(form()), (std::vector<TableRow> {{4, 0, 0, true}}));
    EXPECT_EQ(form().UndoJournal.Count(), 1u);
}

// The ways of leaving the dialog without applying it.
TEST_F(ChangeApplyTest, AnAppliedChangeTouchesNothingButTheRowAndTheJournal)
{
    TMainForm &f = form();
    loadEight();
    f.ButBuildClick();
    // Drops whatever the build has shown, so that the check for no boxes at the end covers the two
    // changes alone.
    MessageBox::takeShown();
    const std::vector<QStringList> results = listTexts(f.ListView2);
    ASSERT_FALSE(results.empty());
    f.PageControl1->setCurrentWidget(f.TabSheet1);
    ASSERT_TRUE(usable(f.ButRun));
    // Taken after the build and before the changes, to be compared with the state afterwards.
    const auto flags = f.ActiveFlags;
    const auto states = f.Session.Lamps();

    // Channel 4 is inactive; a ring of channels 1 and 2 is accepted too.
    changeChannel(f, 3, 30, 1, 9);
    // Channel 2 already starts after channel 1, so this closes the ring. Apply compares the value
    // with the edited channel's own number and does not follow the chain.
    changeChannel(f, 0, 10, 2, 1);

    const std::vector<TableRow> rows = tableRows(f);
    // The dialog has no field for the active flag, and the write must keep it false.
    EXPECT_EQ(rows[3], (TableRow {30, 1, 9, false}));
    EXPECT_EQ(rows[0], (TableRow {10, 2, 1, true}));
    EXPECT_EQ(f.UndoJournal.Count(), 2u);
    // The results still come from the earlier build, made with the old values: a change neither
    // rebuilds nor clears them, and Run stays usable.
    EXPECT_EQ(listTexts(f.ListView2), results);
    EXPECT_TRUE(usable(f.ButRun));
    EXPECT_EQ(f.ActiveFlags, flags);
    EXPECT_EQ(f.Session.Lamps(), states);
    EXPECT_TRUE(MessageBox::shown().isEmpty());
}

TEST_F(ChangeApplyTest, MenuItemRunsTheSameCommand)
{
    TMainForm &f = form();
    loadEight();
    // The command edits the selected row, so the selection has to be made before the menu item is
    // triggered.
    f.ListView1->SetSelected(5);
    // The second lambda opens the dialog through the menu item, and the first one runs while it is
    // open.
    const ModalOutcome outcome = withModal(
        [&](QDialog &dialog) {
            typeInto(d().CSpinEdit1, u"44"_s);
            pressEnter(dialog);
        },
        [&] { f.ItemChange->trigger(); });
    EXPECT_TRUE(outcome.opened);
    EXPECT_EQ(tableRows(f)[5].duration, 44);
    EXPECT_EQ(f.ItemChange->shortcut(), QKeySequence(u"Ctrl+M"_s));
}
} // namespace
