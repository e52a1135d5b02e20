// The spin edit among other controls: the keyboard focus, and the keys that
// belong to the dialog around it.
#include "platform/widgets/TCSpinEdit.h"

#include <QApplication>
#include <QDialog>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <ostream>

using namespace Qt::StringLiterals;

namespace {

// Shows the window and waits until it is active. Without an active window no widget holds the
// keyboard focus, so the callers assert the result before they go on.
bool showActive(QWidget &window)
{
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

// A field for the channel count and a second control to take the focus.
struct Window {
    // Declared first because the two controls below take it as their parent. It deletes them with
    // itself, so the pointers need no delete.
    QWidget window;
    TCSpinEdit *field = new TCSpinEdit(&window);
    // Created after the field, which puts it next in the tab order.
    QLineEdit *other = new QLineEdit(&window);

    Window()
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(field);
        layout->addWidget(other);
        field->setMaxValue(104);
        field->setMinValue(1);
        field->setValue(100);
    }
};

TEST(SpinEditFocus, SetFocusPutsTheCursorInTheText)
{
    Window w;
    ASSERT_TRUE(showActive(w.window));
    w.other->setFocus();
    w.field->setFocus();

    auto *edit = w.field->findChild<QLineEdit *>();
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(w.field->hasFocus());
    EXPECT_TRUE(edit->hasFocus());
    // The field itself is the application's focus widget, although the line edit inside it reports
    // the focus as well. Keys sent to the focus widget therefore go through the field.
    ASSERT_EQ(QApplication::focusWidget(), w.field);

    // Puts the cursor at the end with nothing selected. Over a selection the typed 5 would replace
    // text instead of making 100 into 1005.
    edit->end(false);
    QTest::keyClicks(QApplication::focusWidget(), u"5"_s);
    EXPECT_EQ(w.field->text(), u"1005"_s);
}

// A text put into the field and what stands there afterwards, for a range of 1 to 104.
struct LeaveCase {
    const char *typed;
    const char *shown; // after the focus has left
};

void PrintTo(const LeaveCase &c, std::ostream *os)
{
    *os << '"' << c.typed << "\" -> \"" << c.shown << '"';
}

class SpinEditLeave : public ::testing::TestWithParam<LeaveCase> { };

TEST_P(SpinEditLeave, TabAwayBringsTheTextIntoRange)
{
    Window w;
    ASSERT_TRUE(showActive(w.window));
    w.field->setFocus();
    // Emptied first, so that the typed text does not join the 100 set by Window.
    w.field->setText(QString());
    QTest::keyClicks(w.field, QString::fromLatin1(GetParam().typed));
    // The text must still be as typed here, which ties the later change to the loss of focus.
    ASSERT_EQ(w.field->text(), QString::fromLatin1(GetParam().typed));

    QTest::keyClick(w.field, Qt::Key_Tab);
    ASSERT_TRUE(w.other->hasFocus());
    EXPECT_EQ(w.field->text(), QString::fromLatin1(GetParam().shown));
}

// The same cases with the text set by the program and the focus taken by the mouse.
TEST_P(SpinEditLeave, ClickingElsewhereDoesTheSame)
{
    Window w;
    ASSERT_TRUE(showActive(w.window));
    w.field->setFocus();
    w.field->setText(QString::fromLatin1(GetParam().typed));

    QTest::mouseClick(w.other, Qt::LeftButton);
    ASSERT_TRUE(w.other->hasFocus());
    EXPECT_EQ(w.field->text(), QString::fromLatin1(GetParam().shown));
}

// A number outside the range becomes the nearer bound, and text that is no integer becomes the
// minimum. Text that already reads as a value in range stays as written: "+7" is not shortened to
// "7", and "$10", which reads as 16, keeps its hexadecimal form.
INSTANTIATE_TEST_SUITE_P(Count1To104, SpinEditLeave,
    ::testing::Values(LeaveCase {"200", "104"}, LeaveCase {"0", "1"}, LeaveCase {"-3", "1"}, LeaveCase {"abc", "1"},
        LeaveCase {"", "1"}, LeaveCase {"1.5", "1"}, LeaveCase {"50", "50"}, LeaveCase {"+7", "+7"},
        LeaveCase {"$10", "$10"}));

// The event is sent straight to the field, so no window has to be shown and each reason can be
// tried alone. Switching to another window or opening a popup leaves 500 in place, yet Value()
// reads 104 in each case: the clamping on reading does not depend on the rewrite.
TEST(SpinEditFocus, OnlyALeaveWithinTheWindowRewritesTheText)
{
    const struct {
        Qt::FocusReason reason;
        bool rewritten;
    } cases[] = {{Qt::TabFocusReason, true}, {Qt::BacktabFocusReason, true}, {Qt::MouseFocusReason, true},
        {Qt::OtherFocusReason, true}, {Qt::ActiveWindowFocusReason, false}, {Qt::PopupFocusReason, false}};
    for (const auto &c : cases) {
        Window w;
        w.field->setText(u"500"_s);
        QFocusEvent out(QEvent::FocusOut, c.reason);
        QApplication::sendEvent(w.field, &out);
        EXPECT_EQ(w.field->text(), c.rewritten ? u"104"_s : u"500"_s) << c.reason;
        EXPECT_EQ(w.field->Value(), 104) << c.reason;
    }
}

// A dialog laid out like New project: the field, then Apply (default) and
// Cancel.
struct Dialog {
    QDialog dialog;
    TCSpinEdit *field = new TCSpinEdit(&dialog);
    QPushButton *apply = new QPushButton(u"Apply"_s, &dialog);
    QPushButton *cancel = new QPushButton(u"Cancel"_s, &dialog);
    int applyClicks = 0;

    Dialog()
    {
        auto *layout = new QVBoxLayout(&dialog);
        layout->addWidget(field);
        layout->addWidget(apply);
        layout->addWidget(cancel);
        field->setMaxValue(104);
        field->setMinValue(1);
        // The default button is the one a dialog clicks on Enter while the focus is in a field.
        apply->setDefault(true);
        // The lambda holds this object's address, so a Dialog has to stay where it was built.
        QObject::connect(apply, &QPushButton::clicked, &dialog, [this] {
            ++applyClicks;
            dialog.accept();
        });
        QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    }
};

// The field must pass Enter and Esc on to the dialog. A field that kept them would leave the
// dialog open and the click count at 0.
TEST(SpinEditInDialog, EnterAndEscReachTheDialog)
{
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QDialog::DialogCode result;
        int applyClicks;
    } cases[] = {{Qt::Key_Return, {}, QDialog::Accepted, 1}, {Qt::Key_Enter, Qt::KeypadModifier, QDialog::Accepted, 1},
        {Qt::Key_Escape, {}, QDialog::Rejected, 0}};
    for (const auto &c : cases) {
        Dialog d;
        // A result that is neither Accepted (1) nor Rejected (0), so the value checked below has
        // to come from the key press.
        d.dialog.setResult(-1);
        ASSERT_TRUE(showActive(d.dialog));
        d.field->setFocus();
        d.field->setText(QString());
        QTest::keyClicks(d.field, u"200"_s);

        QTest::keyClick(d.field, c.key, c.modifiers);
        EXPECT_FALSE(d.dialog.isVisible()) << c.key;
        EXPECT_EQ(d.dialog.result(), c.result) << c.key;
        EXPECT_EQ(d.applyClicks, c.applyClicks) << c.key;
        // What the Apply handler reads: the typed count brought to the bound.
        EXPECT_EQ(d.field->Value(), 104) << c.key;
    }
}

} // namespace
