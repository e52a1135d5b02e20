#pragma once
// The shared look of the two parameter dialogs: a group of labelled spin
// edits above the buttons "Применить" (default, Enter) and "Отменить" (Esc).
#include <QString>

class QDialog;
class QGroupBox;
class QPushButton;
class TCSpinEdit;

namespace dialoglayout {
// A frame the user cannot resize; width and height are the client area.
void fixFrame(QDialog *dialog, int width, int height);
// The frame of the fields across the dialog's whole width, `height` pixels from the top.
QGroupBox *addGroup(QDialog *dialog, int height);
TCSpinEdit *addField(QGroupBox *group, int row, const QString &name, const QString &label, int min, int max, int value);
void addButtons(QDialog *dialog, int groupHeight, QPushButton *&apply, QPushButton *&cancel);
// Both dialogs open in the middle of the screen, wherever the main window is.
void centreOnScreen(QDialog *dialog);
} // namespace dialoglayout
