#include "app/project/DialogLayout.h"

#include "platform/widgets/TCSpinEdit.h"

#include <QDialog>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

using namespace Qt::StringLiterals;

namespace dialoglayout {

namespace {
constexpr int FieldWidth = 49;
constexpr int FieldHeight = 22;
constexpr int FieldMargin = 16;
constexpr int FirstFieldTop = 28;
constexpr int FieldPitch = 44;
constexpr int ButtonWidth = 90;
constexpr int ButtonHeight = 25;
constexpr int ButtonGap = 8;
} // namespace

void fixFrame(QDialog *dialog, int width, int height)
{
    dialog->setWindowFlags(
        Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    dialog->setFixedSize(width, height);
    dialog->setSizeGripEnabled(false);
    dialog->setModal(true);
}

QGroupBox *addGroup(QDialog *dialog, int height)
{
    auto *group = new QGroupBox(dialog);
    group->setObjectName(u"GroupBox1"_s);
    group->setGeometry(0, 0, dialog->width(), height);
    return group;
}

TCSpinEdit *addField(QGroupBox *group, int row, const QString &name, const QString &label, int min, int max, int value)
{
    const int top = FirstFieldTop + row * FieldPitch;
    const int fieldLeft = group->width() - FieldMargin - FieldWidth;
    auto *caption = new QLabel(label, group);
    caption->setGeometry(FieldMargin, top + 3, fieldLeft - 2 * FieldMargin, FieldHeight - 5);
    auto *field = new TCSpinEdit(group);
    field->setObjectName(name);
    field->setAccessibleName(label);
    field->setMinValue(min);
    field->setMaxValue(max);
    field->setValue(value);
    field->setGeometry(fieldLeft, top, FieldWidth, FieldHeight);
    caption->setBuddy(field);
    return field;
}

void addButtons(QDialog *dialog, int groupHeight, QPushButton *&apply, QPushButton *&cancel)
{
    const int top = groupHeight + ButtonGap;
    apply = new QPushButton(u"Применить"_s, dialog);
    apply->setObjectName(u"BitBtn1"_s);
    // Enter from a field presses Apply; a button that has the focus takes
    // Enter itself, as buttons of dialogs do on the old platform.
    apply->setAutoDefault(true);
    apply->setDefault(true);
    apply->setGeometry(dialog->width() - 2 * (ButtonWidth + ButtonGap), top, ButtonWidth, ButtonHeight);
    cancel = new QPushButton(u"Отменить"_s, dialog);
    cancel->setObjectName(u"BitBtn2"_s);
    cancel->setAutoDefault(true);
    cancel->setGeometry(dialog->width() - (ButtonWidth + ButtonGap), top, ButtonWidth, ButtonHeight);
    // QDialog's Esc handling rejects: the cancel button's role.
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
}

void centreOnScreen(QDialog *dialog)
{
    const QWidget *owner = dialog->parentWidget();
    QScreen *screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // The frame is known once the dialog has been shown; before, the client
    // area stands for it. Moving the dialog also keeps Qt from centring it
    // over its owner.
    const QSize frame = dialog->frameGeometry().size();
    dialog->move(area.center() - QPoint(frame.width() / 2, frame.height() / 2));
}

} // namespace dialoglayout
