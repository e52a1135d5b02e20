// Change parameters: the dialog as it opens, filled from the selected row,
// and the ways of leaving it without a change.
#include "EditCommandsSupport.h"

#include "platform/widgets/MessageBox.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

using namespace Qt::StringLiterals;
using namespace editcmd;

namespace {

using ChangeDialogTest = ChangeDialogFixture;

// Checks the form as it is before any opening, so the limits seen here are those of the layout.
TEST_F(ChangeDialogTest, LooksAsLaidOut)
{
    EXPECT_EQ(d().windowTitle(), u"Изменить параметры канала"_s);
    // Equal minimum and maximum sizes keep the dialog from being resized.
    EXPECT_EQ(d().minimumSize(), d().maximumSize());
    EXPECT_FALSE(d().isSizeGripEnabled());
    EXPECT_TRUE(d().isModal());
    struct Field {
        TCSpinEdit *edit;
        const char *label;
        int min, max;
    };
    // Laid out with 104 channels; the real maximum comes when the dialog opens.
    const Field fields[] = {{d().CSpinEdit1, "Длительность (в секундах):", 1, 6000},
        {d().CSpinEdit2, "После какого канала активизировать:", 0, 104},
        {d().CSpinEdit3, "Задержка (в секундах):", 0, 6000}};
    // The trace names the field in a failure message, as the checks are the same for the three of
    // them.
    for (const Field &f : fields) {
        SCOPED_TRACE(f.label);
        EXPECT_EQ(f.edit->parentWidget(), d().GroupBox1);
        EXPECT_EQ(f.edit->MinValue(), f.min);
        EXPECT_EQ(f.edit->MaxValue(), f.max);
        EXPECT_EQ(f.edit->width(), 49);
        const QLabel *label = labelOf(f.edit);
        // Has to stop the test here, since the next lines use the pointer.
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), QString::fromUtf8(f.label));
        EXPECT_LT(label->geometry().right(), f.edit->x());
    }
    EXPECT_EQ(d().BitBtn1->text(), u"Применить"_s);
    EXPECT_EQ(d().BitBtn2->text(), u"Отменить"_s);
    // Being the default button is what lets Enter inside a field apply the values.
    EXPECT_TRUE(d().BitBtn1->isDefault());
    EXPECT_FALSE(d().BitBtn2->isDefault());
}

// Opens the dialog three times on two rows and reads it while it is open, as title, texts, focus
// and start-after maximum are set on opening.
TEST_F(ChangeDialogTest, OpensFilledFromTheSelectedRowWithTheFocusOnApply)
{
    loadEight();
    QString title;
    QStringList shown;
    QWidget *focus = nullptr;
    int maximum = -1;
    int editedRow = -1;
    const ModalOutcome outcome = runChange(6, [&](QDialog &dialog) {
        title = d().GroupBox1->title();
        shown = fieldTexts();
        focus = dialog.focusWidget();
        maximum = d().CSpinEdit2->MaxValue();
        // The row is counted from 0 and the title from 1, so row 6 goes with "7 канал".
        editedRow = d().EditedRow;
        pressEscape(dialog);
    });
    EXPECT_TRUE(outcome.opened);
    EXPECT_FALSE(outcome.leftOpen);
    EXPECT_EQ(title, u"7 канал"_s);
    EXPECT_EQ(shown, (QStringList {u"16"_s, u"6"_s, u"7"_s}));
    EXPECT_EQ(focus, d().BitBtn1);
    // The opening replaced the 104 of the layout with the project's eight channels.
    EXPECT_EQ(maximum, 8);
    EXPECT_EQ(editedRow, 6);

    // Every opening fills the dialog anew, the focus back on Apply.
    runChange(1, [&](QDialog &dialog) {
        // Leaves the focus on another field, so the next opening has to move it back to Apply;
        // without this step the check would pass even if the focus were never set.
        d().CSpinEdit3->setFocus(Qt::TabFocusReason);
        pressEscape(dialog);
    });
    runChange(1, [&](QDialog &dialog) {
        title = d().GroupBox1->title();
        shown = fieldTexts();
        focus = dialog.focusWidget();
        pressEscape(dialog);
    });
    EXPECT_EQ(title, u"2 канал"_s);
    EXPECT_EQ(shown, (QStringList {u"11"_s, u"1"_s, u"2"_s}));
    EXPECT_EQ(focus, d().BitBtn1);
}

struct HandEditedCase {
    const char *name;
    // Each case puts one value outside its range and keeps the others valid, so a wrong result
    // points at one field.
    TableRow row; // channel 3 of 8, as the file gives it
    QStringList shown;
};

void PrintTo(const HandEditedCase &c, std::ostream *os)
{
    *os << c.name;
}

class ChangeHandEditedTest : public ChangeDialogFixture, public ::testing::WithParamInterface<HandEditedCase> { };

// Loading keeps values the dialog would not accept. Opening shows them brought into range, and
// Enter writes the shown values to the table.
TEST_P(ChangeHandEditedTest, OpensWithTheValuesBroughtIntoRange)
{
    const HandEditedCase &c = GetParam();
    TMainForm &f = form();
    std::vector<Row> rows(8, Row {5, 0, 0, 1});
    // The loader takes the active flag as a number, like the file, while the table row holds a
    // bool.
    rows[2] = Row {c.row.duration, c.row.startAfter, c.row.delay, c.row.active ? 1 : 0};
    loadRows(rows);
    // The table must show the value as loaded, 9000 for example, or the correction could not be
    // credited to the dialog.
    ASSERT_EQ(f.ListView1->SubItem(2, 0), QString::number(c.row.duration));
    QStringList shown;
    runChange(2, [&](QDialog &dialog) {
        shown = fieldTexts();
        pressEnter(dialog);
    });
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(
        (QStringList {f.ListView1->SubItem(2, 0), f.ListView1->SubItem(2, 1), f.ListView1->SubItem(2, 2)}), c.shown);
    // The entry keeps the row as it was, outside the ranges or not.
    ASSERT_EQ(f.UndoJournal.Count(), 1u);
    // For a duration of 0 the table now holds 1 while the entry holds {3, 0, 2, 0}, so the journal
    // still has the value from the file.
    EXPECT_EQ(f.UndoJournal.Top(), (TUndoEntry {3, c.row.duration, c.row.startAfter, c.row.delay}));
}

// The start-after value 9 ends at 8, the channel count. That is not channel 3 itself, so Apply
// accepts it.
INSTANTIATE_TEST_SUITE_P(Rows, ChangeHandEditedTest,
    ::testing::Values(HandEditedCase {"StartAfterBeyondCount", {5, 9, 0, true}, {u"5"_s, u"8"_s, u"0"_s}},
        HandEditedCase {"StartAfterNegative", {5, -2, 0, true}, {u"5"_s, u"0"_s, u"0"_s}},
        HandEditedCase {"DurationZero", {0, 2, 0, true}, {u"1"_s, u"2"_s, u"0"_s}},
        HandEditedCase {"DurationAbove6000", {9000, 2, 0, true}, {u"6000"_s, u"2"_s, u"0"_s}},
        HandEditedCase {"DelayNegative", {5, 2, -4, true}, {u"5"_s, u"2"_s, u"0"_s}},
        HandEditedCase {"DelayAbove6000", {5, 2, 6001, false}, {u"5"_s, u"2"_s, u"6000"_s}}),
    [](const auto &info) { return std::string(info.param.name); });

// A value typed into one field and confirmed with Enter inside that field.
TEST_F(ChangeDialogTest, TakesTheNewProjectsChannelCountBeforeTheValues)
{
    // Last opened on a project of three channels, then on one of eight: the
    // start-after value 6 must not be held to the old maximum 3.
    loadRows({{1, 0, 0, 1}, {1, 1, 0, 1}, {1, 2, 0, 1}});
    // Opening sets the maximum to 3, and leaving with Escape does not reset it, which sets up the
    // stale limit for the next project.
    runChange(2, [](QDialog &dialog) { pressEscape(dialog); });
    ASSERT_EQ(d().CSpinEdit2->MaxValue(), 3);
    // Row 1 is channel 2, so its 6 is valid among eight channels; filled in before the new maximum
    // it would show as 3.
    loadRows(std::vector<Row>(8, Row {1, 6, 0, 1}));
    QString shown;
    runChange(1, [&](QDialog &dialog) {
        shown = d().CSpinEdit2->text();
        pressEscape(dialog);
    });
    EXPECT_EQ(shown, u"6"_s);
    EXPECT_EQ(d().CSpinEdit2->MaxValue(), 8);
}

struct CancelCase {
    const char *name;
    // Gets the form for its buttons and the open dialog for the keys; a case uses what it needs.
    std::function<void(TFormChange &, QDialog &)> leave;
};

void PrintTo(const CancelCase &c, std::ostream *os)
{
    *os << c.name;
}

class ChangeCancelTest : public ChangeDialogFixture, public ::testing::WithParamInterface<CancelCase> { };

// Two fields are edited before leaving, so there is something to discard. Table, journal, buttons,
// status texts, flags and lamps must then be as before.
TEST_P(ChangeCancelTest, ChangesNothing)
{
    TMainForm &f = form();
    loadEight();
    // The status texts include the selection, so the row is selected before they are read;
    // otherwise opening the dialog on it could change them.
    f.ListView1->SetSelected(4);
    const std::vector<TableRow> rows = tableRows(f);
    const QStringList status = statusTexts(f);
    const auto flags = f.ActiveFlags;
    const auto states = f.Session.Lamps();
    const ModalOutcome outcome = runChange(4, [&](QDialog &dialog) {
        // Both values are valid for channel 5, so Apply would have taken them, and an unchanged
        // table is due to the way of leaving.
        typeInto(d().CSpinEdit1, u"99"_s);
        typeInto(d().CSpinEdit2, u"2"_s);
        GetParam().leave(d(), dialog);
    });
    EXPECT_TRUE(outcome.opened);
    EXPECT_FALSE(outcome.leftOpen);
    // The close box must count as a rejection too, like Escape and the Cancel button.
    EXPECT_EQ(d().result(), QDialog::Rejected);
    EXPECT_EQ(tableRows(f), rows);
    EXPECT_TRUE(f.UndoJournal.Empty());
    EXPECT_FALSE(usable(f.ButUndo));
    EXPECT_FALSE(usable(f.ButSave));
    EXPECT_EQ(statusTexts(f), status);
    EXPECT_EQ(f.ActiveFlags, flags);
    EXPECT_EQ(f.Session.Lamps(), states);
    EXPECT_TRUE(MessageBox::shown().isEmpty());
}

// With the focus on Cancel, Enter presses that button although Apply is the dialog's default, so
// the key alone does not decide whether the values are applied.
INSTANTIATE_TEST_SUITE_P(Ways, ChangeCancelTest,
    ::testing::Values(CancelCase {"EscInAField", [](TFormChange &, QDialog &dialog) { pressEscape(dialog); }},
        CancelCase {"EscOnApply",
            [](TFormChange &c, QDialog &dialog) {
                c.BitBtn1->setFocus(Qt::TabFocusReason);
                pressEscape(dialog);
            }},
        CancelCase {"ClickOnCancel", [](TFormChange &c, QDialog &) { QTest::mouseClick(c.BitBtn2, Qt::LeftButton); }},
        CancelCase {"EnterOnCancel",
            [](TFormChange &c, QDialog &dialog) {
                c.BitBtn2->setFocus(Qt::TabFocusReason);
                pressEnter(dialog);
            }},
        CancelCase {"CloseBox", [](TFormChange &c, QDialog &) { c.close(); }}),
    [](const auto &info) { return std::string(info.param.name); });

// The cancel cases above start from an empty journal. Here one change has been applied first, and
// cancelling on another row must neither remove its entry nor disable Undo and Save.
TEST_F(ChangeDialogTest, CancelKeepsUndoAndSaveAsTheyWere)
{
    TMainForm &f = form();
    loadEight();
    changeChannel(f, 1, 20, 0, 0);
    ASSERT_EQ(f.UndoJournal.Count(), 1u);
    runChange(3, [](QDialog &dialog) { pressEscape(dialog); });
    EXPECT_EQ(f.UndoJournal.Count(), 1u);
    EXPECT_TRUE(usable(f.ButUndo));
    EXPECT_TRUE(usable(f.ButSave));
}

} // namespace
