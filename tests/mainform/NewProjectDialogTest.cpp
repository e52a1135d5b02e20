// The New project dialog as the user meets it: its look, the keys, and what
// its fields give the command.
#include "EditCommandsSupport.h"

#include "app/project/New.h"
#include "platform/widgets/FileDialog.h"
#include "platform/widgets/MessageBox.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>

using namespace Qt::StringLiterals;
using namespace editcmd;

namespace {

// Opens the New project dialog through the main form's own command and checks its layout, its keys
// and the values it hands over. runNew is the path of the tests that open it: the callback works
// on the dialog while it is modal and finishes by closing it, and the test then reads
// ChannelCount, DefaultDuration, DefaultDelay and the table from the main form. Dialog state that
// exists only while it is open is copied into locals inside the callback. formNew() stays one
// object between openings, so field values carry over from one runNew to the next within a test.
// Two parameterised suites cover typed values and the ways of cancelling.
class NewProjectDialogTest : public MainFormTest {
protected:
    void SetUp() override
    {
        MainFormTest::SetUp();
        // Comes after the base set-up and before any test body, because the bodies use form() and
        // formNew() at once.
        createForms();
    }

    // New project with the dialog filled in by `actions`.
    ModalOutcome runNew(const std::function<void(QDialog &)> &actions)
    {
        return withModal(actions, [this] { form().ButNewClick(); });
    }
};

TEST_F(NewProjectDialogTest, LooksAsLaidOut)
{
    TFormNew &d = formNew();
    EXPECT_EQ(d.windowTitle(), u"Новый проект"_s);
    // A fixed frame around a client area of 396 x 207.
    EXPECT_EQ(d.size(), QSize(396, 207));
    // Equal minimum and maximum sizes are what keep the window from being resized; the size check
    // alone would also pass for a resizable dialog.
    EXPECT_EQ(d.minimumSize(), QSize(396, 207));
    EXPECT_EQ(d.maximumSize(), QSize(396, 207));
    EXPECT_FALSE(d.isSizeGripEnabled());
    // Read without opening the dialog, so the modality has to be set on the form itself and not
    // just for the length of a modal run.
    EXPECT_TRUE(d.isModal());
    // A caption-less group box over the top 169 pixels.
    EXPECT_TRUE(d.GroupBox1->title().isEmpty());
    EXPECT_EQ(d.GroupBox1->geometry(), QRect(0, 0, 396, 169));

    struct Field {
        TCSpinEdit *edit;
        const char *label;
        int min, max, value;
    };
    // Rows are in order from top to bottom, which the lastTop check in the loop depends on.
    const Field fields[] = {{d.CSpinEdit1, "Количество каналов:", 1, 104, 100},
        {d.CSpinEdit2, "Длительность (в секундах)", 1, 6000, 1}, {d.CSpinEdit3, "Задержка (в секундах):", 0, 6000, 0}};
    // Starts below zero so that a first field at y = 0 would still count as lower than the one
    // before.
    int lastTop = -1;
    for (const Field &f : fields) {
        SCOPED_TRACE(f.label);
        // Positions are relative to the parent, so the comparisons with the group box's size mean
        // something only if it is the parent. The assertion ends the test otherwise.
        ASSERT_EQ(f.edit->parentWidget(), d.GroupBox1);
        EXPECT_EQ(f.edit->MinValue(), f.min);
        EXPECT_EQ(f.edit->MaxValue(), f.max);
        EXPECT_EQ(f.edit->Value(), f.value);
        EXPECT_EQ(f.edit->text(), QString::number(f.value));
        EXPECT_EQ(f.edit->width(), 49);
        // Fields at the right, one below the other, inside the group box.
        EXPECT_GT(f.edit->x(), d.GroupBox1->width() / 2);
        EXPECT_LE(f.edit->geometry().right(), d.GroupBox1->width());
        EXPECT_GT(f.edit->y(), lastTop);
        EXPECT_LE(f.edit->geometry().bottom(), 169);
        lastTop = f.edit->y();
        QLabel *label = labelOf(f.edit);
        // Stops here on a missing label, as the next lines dereference it.
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), QString::fromUtf8(f.label));
        // right() is the last pixel column inside the label, so a label ending at 99 beside a
        // field at 100 passes: they may touch but not overlap.
        EXPECT_LT(label->geometry().right(), f.edit->x());
        EXPECT_LT(label->x(), d.GroupBox1->width() / 4);
    }
    // The two buttons below the group box.
    EXPECT_EQ(d.BitBtn1->text(), u"Применить"_s);
    EXPECT_EQ(d.BitBtn2->text(), u"Отменить"_s);
    EXPECT_TRUE(d.BitBtn1->isDefault());
    EXPECT_FALSE(d.BitBtn2->isDefault());
    for (const QPushButton *b : {d.BitBtn1, d.BitBtn2}) {
        // The group box covers rows 0 to 168, so 169 is the first row free for a button.
        EXPECT_GE(b->y(), 169);
        EXPECT_LE(b->geometry().bottom(), 207);
    }
    EXPECT_LT(d.BitBtn1->x(), d.BitBtn2->x());
}

TEST_F(NewProjectDialogTest, OpensModalCentredOnTheScreenWithTheFocusOnApply)
{
    // The main window away from the middle: the dialog is centred on the screen, not on it.
    form().setGeometry(0, 0, 300, 200);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget *focus = nullptr;
    QPoint centre;
    bool modal = false;
    const ModalOutcome outcome = runNew([&](QDialog &dialog) {
        // Focus, position and the active modal widget are taken before Escape, since they describe
        // the dialog only while it is open.
        focus = dialog.focusWidget();
        // QRect::center() rounds down: a width of 396 starting at 0 gives 197, not 198. The check
        // below therefore allows horizontal and vertical offsets that add up to 4 pixels.
        centre = dialog.frameGeometry().center();
        modal = QApplication::activeModalWidget() == &formNew();
        pressEscape(dialog);
    });
    EXPECT_TRUE(outcome.opened);
    EXPECT_FALSE(outcome.leftOpen);
    EXPECT_TRUE(modal);
    EXPECT_EQ(focus, formNew().BitBtn1);
    // Within the rounding of halving odd sizes.
    EXPECT_LE((centre - screen.center()).manhattanLength(), 4) << centre.x() << ',' << centre.y();
}

TEST_F(NewProjectDialogTest, EnterAtOnceAppliesTheShownValues)
{
    // Nothing is typed, so Enter must apply the starting values 100, 1 and 0.
    const ModalOutcome outcome = runNew([](QDialog &dialog) { pressEnter(dialog); });
    EXPECT_TRUE(outcome.opened);
    EXPECT_FALSE(outcome.leftOpen);
    EXPECT_EQ(formNew().result(), QDialog::Accepted);
    EXPECT_EQ(form().ChannelCount, 100);
    EXPECT_EQ(form().ListView1->Count(), 100);
    EXPECT_EQ(form().DefaultDuration, 1);
    EXPECT_EQ(form().DefaultDelay, 0);
}

// A value typed into one field and confirmed with Enter inside that field.
struct TypedCase {
    const char *name;
    int field; // 1 count, 2 duration, 3 delay
    const char *typed;
    // Only one field is typed into, so the other two expectations are the starting values out of
    // 100, 1 and 0.
    int count, duration, delay; // what the command then uses
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TypedCase. Without it a failure would print the struct's raw bytes.
void PrintTo(const TypedCase &c, std::ostream *os)
{
    *os << c.name;
}

class NewProjectTypedTest : public NewProjectDialogTest, public ::testing::WithParamInterface<TypedCase> { };

TEST_P(NewProjectTypedTest, TypedValueIsBroughtIntoItsRange)
{
    const TypedCase &c = GetParam();
    TFormNew &d = formNew();
    // Anything other than 1 or 2 selects the delay field.
    TCSpinEdit *field = c.field == 1 ? d.CSpinEdit1 : c.field == 2 ? d.CSpinEdit2 : d.CSpinEdit3;
    QString textAtEnter;
    bool enterInField = false;
    const ModalOutcome outcome = runNew([&](QDialog &dialog) {
        typeInto(field, QString::fromUtf8(c.typed));
        // Read between typing and Enter, to show that an out-of-range text is left alone until it
        // is confirmed.
        textAtEnter = field->text();
        enterInField = dialog.focusWidget() == field;
        pressEnter(dialog);
    });
    EXPECT_TRUE(outcome.opened);
    EXPECT_FALSE(outcome.leftOpen);
    // The text stood as typed when Enter came, in the field that had the focus.
    EXPECT_EQ(textAtEnter, QString::fromUtf8(c.typed));
    EXPECT_TRUE(enterInField);
    // A number outside the range goes to the nearer bound, and an empty text or one that is no
    // number goes to the minimum. Typed into the count, "200" gives 104, "-7" gives 1 and "abc"
    // gives 1.
    EXPECT_EQ(form().ChannelCount, c.count);
    EXPECT_EQ(form().ListView1->Count(), c.count);
    EXPECT_EQ(form().DefaultDuration, c.duration);
    EXPECT_EQ(form().DefaultDelay, c.delay);
    // The new rows must carry the same duration and delay as the defaults. The count checked above
    // is at least 1, so a correct table gives this loop rows to check.
    for (const TableRow &row : tableRows(form())) {
        EXPECT_EQ(row.duration, c.duration);
        EXPECT_EQ(row.delay, c.delay);
    }

    // The dialog opens again with the values it applied, not the text typed.
    QStringList atReopen;
    runNew([&](QDialog &dialog) {
        // For the count "-7" this reads "1", "1", "0": the corrected number has replaced the typed
        // text in the field.
        atReopen = {d.CSpinEdit1->text(), d.CSpinEdit2->text(), d.CSpinEdit3->text()};
        pressEscape(dialog);
    });
    EXPECT_EQ(
        atReopen, (QStringList {QString::number(c.count), QString::number(c.duration), QString::number(c.delay)}));
}

// The lambda at the end turns each case name into part of the test name, so names must be unique
// and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Fields, NewProjectTypedTest,
    ::testing::Values(TypedCase {"CountAbove104", 1, "200", 104, 1, 0}, TypedCase {"CountZero", 1, "0", 1, 1, 0},
        TypedCase {"CountNegative", 1, "-7", 1, 1, 0}, TypedCase {"CountInRange", 1, "37", 37, 1, 0},
        TypedCase {"CountNoNumber", 1, "abc", 1, 1, 0}, TypedCase {"CountEmpty", 1, "", 1, 1, 0},
        TypedCase {"DurationZero", 2, "0", 100, 1, 0}, TypedCase {"DurationAbove6000", 2, "6001", 100, 6000, 0},
        TypedCase {"DurationNoNumber", 2, "1x", 100, 1, 0}, TypedCase {"DelayAbove6000", 3, "7000", 100, 1, 6000},
        TypedCase {"DelayNegative", 3, "-1", 100, 1, 0}, TypedCase {"DelayNoNumber", 3, "x", 100, 1, 0},
        TypedCase {"DelayInRange", 3, "6000", 100, 1, 6000}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(NewProjectDialogTest, FieldsShowTheMinimumForTextThatIsNoNumberOnceLeft)
{
    TFormNew &d = formNew();
    QString shown;
    runNew([&](QDialog &dialog) {
        typeInto(d.CSpinEdit2, u"abc"_s);
        // Tab moves the focus away without confirming the dialog, so the correction seen here
        // comes from leaving the field and not from Enter.
        QTest::keyClick(d.CSpinEdit2, Qt::Key_Tab);
        shown = d.CSpinEdit2->text();
        pressEscape(dialog);
    });
    EXPECT_EQ(shown, u"1"_s);
}

TEST_F(NewProjectDialogTest, UpAndDownStepByOne)
{
    TFormNew &d = formNew();
    runNew([&](QDialog &dialog) {
        d.CSpinEdit1->setFocus(Qt::TabFocusReason);
        // The count goes 100, 101, 102 and back to 101.
        QTest::keyClick(d.CSpinEdit1, Qt::Key_Up);
        QTest::keyClick(d.CSpinEdit1, Qt::Key_Up);
        QTest::keyClick(d.CSpinEdit1, Qt::Key_Down);
        d.CSpinEdit3->setFocus(Qt::TabFocusReason);
        QTest::keyClick(d.CSpinEdit3, Qt::Key_Down); // stays at the bound 0
        QTest::keyClick(d.CSpinEdit3, Qt::Key_Up);
        pressEnter(dialog);
    });
    EXPECT_EQ(form().ChannelCount, 101);
    // Had Down gone below the bound to -1, the following Up would have given 0; the 1 shows that
    // it stopped at 0.
    EXPECT_EQ(form().DefaultDelay, 1);
}

// The ways of leaving the dialog without applying it.
struct CancelCase {
    const char *name;
    // Both arguments refer to the same dialog: the first gives access to its fields and buttons,
    // the second suits the key helpers.
    std::function<void(TFormNew &, QDialog &)> leave;
};

void PrintTo(const CancelCase &c, std::ostream *os)
{
    *os << c.name;
}

class NewProjectCancelTest : public NewProjectDialogTest, public ::testing::WithParamInterface<CancelCase> { };

TEST_P(NewProjectCancelTest, ChangesNothing)
{
    // An edited, built project with a file name, an undo entry and a selection.
    loadRows({{3, 0, 0, 1}, {4, 1, 1, 1}, {5, 2, 2, 0}});
    form().ButBuildClick();
    form().PageControl1->setCurrentWidget(form().TabSheet1);
    form().ButAddClick();
    // Clears the boxes shown during the preparation, so that the check for no messages at the end
    // concerns the New command alone.
    MessageBox::takeShown();
    // The snapshots come after the last preparing step and just before the command, so any
    // difference found later was made by the cancelled dialog.
    const std::vector<TableRow> rows = tableRows(form());
    const std::vector<QStringList> results = listTexts(form().ListView2);
    const QString fileName = form().SaveDialog1.FileName;
    const QStringList status = statusTexts(form());
    const std::size_t entries = form().UndoJournal.Count();

    const ModalOutcome outcome = runNew([&](QDialog &dialog) {
        // 9, 8 and 7 differ from the project's 4 channels and its defaults 1 and 0, so a value
        // that slipped through would be noticed.
        formNew().CSpinEdit1->setValue(9);
        formNew().CSpinEdit2->setValue(8);
        formNew().CSpinEdit3->setValue(7);
        GetParam().leave(formNew(), dialog);
    });

    EXPECT_TRUE(outcome.opened);
    EXPECT_FALSE(outcome.leftOpen);
    // Holds for closing the window too, since QDialog treats a close as a rejection.
    EXPECT_EQ(formNew().result(), QDialog::Rejected);
    EXPECT_EQ(tableRows(form()), rows);
    EXPECT_EQ(form().ChannelCount, 4);
    EXPECT_EQ(form().DefaultDuration, 1);
    EXPECT_EQ(form().DefaultDelay, 0);
    EXPECT_EQ(listTexts(form().ListView2), results);
    EXPECT_EQ(form().SaveDialog1.FileName, fileName);
    EXPECT_EQ(statusTexts(form()), status);
    EXPECT_EQ(form().UndoJournal.Count(), entries);
    EXPECT_EQ(form().ListView1->Selected(), 3);
    EXPECT_TRUE(usable(form().ButSave));
    EXPECT_TRUE(usable(form().ButUndo));
    EXPECT_TRUE(MessageBox::shown().isEmpty());
    EXPECT_TRUE(FileDialog::takeRequests().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Ways, NewProjectCancelTest,
    ::testing::Values(CancelCase {"EscOnApply", [](TFormNew &, QDialog &dialog) { pressEscape(dialog); }},
        CancelCase {"EscInAField",
            [](TFormNew &d, QDialog &dialog) {
                // Leaves typed, unconfirmed text in the field that has the focus when Escape
                // arrives.
                typeInto(d.CSpinEdit1, u"12"_s);
                pressEscape(dialog);
            }},
        CancelCase {"ClickOnCancel", [](TFormNew &d, QDialog &) { QTest::mouseClick(d.BitBtn2, Qt::LeftButton); }},
        CancelCase {"EnterOnCancel",
            [](TFormNew &d, QDialog &dialog) {
                // With the focus on Cancel, Enter must press that button although Apply is the
                // dialog's default.
                d.BitBtn2->setFocus(Qt::TabFocusReason);
                pressEnter(dialog);
            }},
        CancelCase {"CloseBox", [](TFormNew &d, QDialog &) { d.close(); }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(NewProjectDialogTest, OpensWithTheValuesOfItsLastUseAlsoAfterCancel)
{
    TFormNew &d = formNew();
    // Must be called before the callback types anything, as it reads whatever the fields hold at
    // that moment.
    auto shownValues = [&d] { return QStringList {d.CSpinEdit1->text(), d.CSpinEdit2->text(), d.CSpinEdit3->text()}; };
    QStringList atOpen;

    runNew([&](QDialog &dialog) {
        typeInto(d.CSpinEdit1, u"7"_s);
        typeInto(d.CSpinEdit2, u"30"_s);
        typeInto(d.CSpinEdit3, u"4"_s);
        pressEnter(dialog);
    });
    // The later openings build on this first applied project, so the test ends here if it failed.
    ASSERT_EQ(form().ChannelCount, 7);

    runNew([&](QDialog &dialog) {
        atOpen = shownValues();
        typeInto(d.CSpinEdit1, u"9"_s);
        // The duration is left alone in this round, which is why 30 appears again at the third
        // opening.
        typeInto(d.CSpinEdit3, u"5"_s);
        pressEscape(dialog);
    });
    EXPECT_EQ(atOpen, (QStringList {u"7"_s, u"30"_s, u"4"_s}));
    // The project keeps 7 channels while the field already holds 9: cancelling protects the
    // project, not the fields.
    EXPECT_EQ(form().ChannelCount, 7);

    // The cancelled values are the ones shown next time, and Enter applies them.
    runNew([&](QDialog &dialog) {
        atOpen = shownValues();
        pressEnter(dialog);
    });
    EXPECT_EQ(atOpen, (QStringList {u"9"_s, u"30"_s, u"5"_s}));
    EXPECT_EQ(form().ChannelCount, 9);
    EXPECT_EQ(form().DefaultDuration, 30);
    EXPECT_EQ(form().DefaultDelay, 5);
}

TEST_F(NewProjectDialogTest, IsTheSameDialogEveryTime)
{
    TFormNew *first = nullptr;
    TFormNew *second = nullptr;
    runNew([&](QDialog &dialog) {
        // The cast gives null for a dialog of another class, so the comparison below fails instead
        // of following a wrong pointer.
        first = qobject_cast<TFormNew *>(&dialog);
        pressEscape(dialog);
    });
    runNew([&](QDialog &dialog) {
        second = qobject_cast<TFormNew *>(&dialog);
        pressEscape(dialog);
    });
    EXPECT_EQ(first, &formNew());
    EXPECT_EQ(second, &formNew());
    // The main form's own pointer must name this object as well; keeping one dialog is what lets
    // it reopen with its last values.
    EXPECT_EQ(form().FormNew, &formNew());
}

} // namespace
