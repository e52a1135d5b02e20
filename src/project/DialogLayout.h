#pragma once
// The shared look of the two parameter dialogs: a group of labelled spin
// edits above the buttons "Применить" (default, Enter) and "Отменить" (Esc).
#include <QString>

class QDialog;
class QGroupBox;
class QPushButton;
class TCSpinEdit;

namespace dialoglayout {
void fixFrame(QDialog *dialog, int width, int height);
TCSpinEdit *addField(QGroupBox *group, int row, const QString &name, const QString &label, int min, int max,
                     int value);
void addButtons(QDialog *dialog, int groupHeight, QPushButton *&apply, QPushButton *&cancel);
} // namespace dialoglayout
