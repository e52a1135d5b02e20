/*
 * Lays out a small fixed dialog by pixel geometry, with no layout managers. Call fixFrame before
 * addButtons, which places its buttons from the dialog's width, and give the group its final width
 * before addField reads it.
 */
#include "project/DialogLayout.h"

#include "platform/widgets/TCSpinEdit.h"

#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace dialoglayout {

void fixFrame(QDialog *dialog, int width, int height)
{
    dialog->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint);
    dialog->setFixedSize(width, height);
    dialog->setModal(true);
}

TCSpinEdit *addField(QGroupBox *group, int row, const QString &name, const QString &label, int min, int max,
                     int value)
{
    // Rows are 44 pixels apart: row 0 starts at 28, row 2 at 116.
    const int top = 28 + row * 44;
    auto *caption = new QLabel(label, group);
    caption->setGeometry(16, top + 3, group->width() - 90, 17);
    auto *field = new TCSpinEdit(group);
    field->setObjectName(name);
    field->setAccessibleName(label);
    field->setMinValue(min);
    field->setMaxValue(max);
    field->setValue(value);
    field->setGeometry(group->width() - 16 - 49, top, 49, 22);
    caption->setBuddy(field);
    return field;
}

// Only cancel is connected here; the caller connects apply.
void addButtons(QDialog *dialog, int groupHeight, QPushButton *&apply, QPushButton *&cancel)
{
    const int top = groupHeight + 8;
    apply = new QPushButton(u"Применить"_s, dialog);
    apply->setObjectName(u"BitBtn1"_s);
    apply->setDefault(true);
    apply->setAutoDefault(true);
    // In a dialog 300 wide, apply starts at 104 and cancel at 202, which leaves 8 pixels between
    // them and 8 at the right.
    apply->setGeometry(dialog->width() - 2 * (90 + 8), top, 90, 25);
    cancel = new QPushButton(u"Отменить"_s, dialog);
    cancel->setObjectName(u"BitBtn2"_s);
    // Focus on this button then does not make it the default, so Enter still means apply.
    cancel->setAutoDefault(false);
    cancel->setGeometry(dialog->width() - (90 + 8), top, 90, 25);
    // QDialog's Esc handling rejects: the cancel button's role.
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
}

} // namespace dialoglayout
