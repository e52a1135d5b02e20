#pragma once
// Helpers for the tests of New project, Change parameters, Add channel and
// Undo: driving the modal dialogs as a user would (keys and clicks while
// exec() runs), reading the channel table back, and counting the state
// grid's paints.
#include "support/MainFormFixture.h"

#include "app/project/Change.h"
#include "app/project/New.h"
#include "platform/IniFile.h"
#include "platform/widgets/TCSpinEdit.h"
#include "platform/widgets/TDrawGrid.h"
#include "platform/widgets/TListView.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <functional>
#include <ostream>
#include <vector>

// Failures show texts as text.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace editcmd {

// What came of one showing of a modal dialog.
struct ModalOutcome {
    bool opened = false; // the dialog was open when the user's actions ran
    bool leftOpen = false; // the actions did not close it; it was rejected afterwards
    bool timedOut = false; // the guard had to reject it
};

// Runs `command`, which is to open a modal dialog, and plays `actions` on
// that dialog as soon as it is open. A dialog the actions leave open is
// rejected so that nothing blocks; a guard rejects whatever is still modal
// after a few seconds, so that a failing test cannot hang.
inline ModalOutcome withModal(const std::function<void(QDialog &)> &actions, const std::function<void()> &command)
{
    ModalOutcome outcome;
    QTimer player;
    player.setSingleShot(true);
    QObject::connect(&player, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        outcome.opened = true;
        // The user's keys go to the window that is active.
        dialog->activateWindow();
        QCoreApplication::processEvents();
        actions(*dialog);
        if (dialog->isVisible()) {
            outcome.leftOpen = true;
            dialog->reject();
        }
    });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        outcome.timedOut = true;
        while (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            dialog->reject();
    });
    player.start(0);
    guard.start(5000);
    command();
    return outcome;
}

// The widget that takes the user's keys now.
inline QWidget *keyTarget(QDialog &dialog)
{
    QWidget *focus = dialog.focusWidget();
    return focus ? focus : &dialog;
}

// Puts the keyboard focus into the field as Tab would, replaces its text by
// typing, and leaves the focus there.
inline void typeInto(TCSpinEdit *field, const QString &text)
{
    field->setFocus(Qt::TabFocusReason);
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, text);
}

inline void pressEnter(QDialog &dialog)
{
    QTest::keyClick(keyTarget(dialog), Qt::Key_Return);
}

inline void pressEscape(QDialog &dialog)
{
    QTest::keyClick(keyTarget(dialog), Qt::Key_Escape);
}

// New project as the user makes it: the three values typed into the dialog,
// then Enter.
inline ModalOutcome newProject(TMainForm &form, int count, int duration, int delay)
{
    return withModal(
        [&](QDialog &dialog) {
            typeInto(form.FormNew->CSpinEdit1, QString::number(count));
            typeInto(form.FormNew->CSpinEdit2, QString::number(duration));
            typeInto(form.FormNew->CSpinEdit3, QString::number(delay));
            pressEnter(dialog);
        },
        [&] { form.ButNewClick(); });
}

// Change parameters of the channel in `row` as the user makes it: the row
// selected, the three values typed into the dialog, then Enter.
inline ModalOutcome changeChannel(TMainForm &form, int row, int duration, int startAfter, int delay)
{
    form.ListView1->SetSelected(row);
    return withModal(
        [&](QDialog &dialog) {
            typeInto(form.FormChange->CSpinEdit1, QString::number(duration));
            typeInto(form.FormChange->CSpinEdit2, QString::number(startAfter));
            typeInto(form.FormChange->CSpinEdit3, QString::number(delay));
            pressEnter(dialog);
        },
        [&] { form.ButChangeClick(); });
}

// One row of the channel table as it stands in the list.
struct TableRow {
    int duration;
    int startAfter;
    int delay;
    bool active;
    friend bool operator==(const TableRow &, const TableRow &) = default;
    friend std::ostream &operator<<(std::ostream &os, const TableRow &r)
    {
        return os << '{' << r.duration << ", " << r.startAfter << ", " << r.delay << ", " << (r.active ? 1 : 0) << '}';
    }
};

// The rows read back from the list view; a row whose caption is not its
// position plus one is reported as a failure.
inline std::vector<TableRow> tableRows(const TMainForm &form)
{
    std::vector<TableRow> rows;
    const TListView *list = form.ListView1;
    for (int i = 0; i < list->Count(); ++i) {
        EXPECT_EQ(list->Caption(i), QString::number(i + 1)) << "row " << i;
        rows.push_back(
            {list->SubItem(i, 0).toInt(), list->SubItem(i, 1).toInt(), list->SubItem(i, 2).toInt(), list->Checked(i)});
    }
    return rows;
}

// The channels a project file holds, read key by key; empty when the file
// names no channels.
inline std::vector<TableRow> fileRows(const QString &fileName)
{
    using namespace Qt::StringLiterals;
    const TIniFile ini(fileName);
    std::vector<TableRow> rows;
    const int count = ini.ReadInteger(u"General"_s, u"Number channel"_s, 0);
    for (int n = 1; n <= count; ++n) {
        const QString section = u"Channel "_s + QString::number(n);
        rows.push_back({ini.ReadInteger(section, u"Duration"_s, -1), ini.ReadInteger(section, u"Start"_s, -1),
            ini.ReadInteger(section, u"Delay"_s, -1), ini.ReadInteger(section, u"Active"_s, -1) == 1});
    }
    return rows;
}

// The texts of every cell of a list, row by row.
inline std::vector<QStringList> listTexts(const TListView *list)
{
    std::vector<QStringList> rows;
    for (int i = 0; i < list->Count(); ++i)
        rows.push_back({list->Caption(i), list->SubItem(i, 0), list->SubItem(i, 1), list->SubItem(i, 2)});
    return rows;
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

// A main window for the Change dialog's tests.
class ChangeDialogFixture : public MainFormTest {
protected:
    void SetUp() override
    {
        MainFormTest::SetUp();
        createForms();
    }

    // Eight channels of different values, loaded from a file.
    void loadEight()
    {
        loadRows({{10, 0, 1, 1}, {11, 1, 2, 1}, {12, 2, 3, 1}, {13, 3, 4, 0}, {14, 4, 5, 1}, {15, 5, 6, 1},
            {16, 6, 7, 1}, {17, 7, 8, 1}});
    }

    ModalOutcome runChange(int row, const std::function<void(QDialog &)> &actions)
    {
        form().ListView1->SetSelected(row);
        return withModal(actions, [this] { form().ButChangeClick(); });
    }

    TFormChange &d() { return formChange(); }
    QStringList fieldTexts() { return {d().CSpinEdit1->text(), d().CSpinEdit2->text(), d().CSpinEdit3->text()}; }
};

// The label that names a field.
inline QLabel *labelOf(const TCSpinEdit *field)
{
    for (QLabel *label : field->parentWidget()->findChildren<QLabel *>())
        if (label->buddy() == field)
            return label;
    return nullptr;
}

// Everything the status bar shows, left to right.
inline QStringList statusTexts(const TMainForm &form)
{
    return {form.StatusText(0), form.StatusText(1), form.StatusText(2), form.StatusText(3)};
}

} // namespace editcmd
