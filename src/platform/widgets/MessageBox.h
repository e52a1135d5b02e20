#pragma once
// Every message box of the program comes from here, so that tests can read
// what was shown and answer it without a person.
#include <QList>
#include <QString>

#include <functional>

class QWidget;

namespace MessageBox {

enum Kind {
    Error, // error icon, one Yes button
    Question, // information icon, Yes and No
    Information, // information icon
    Plain, // no icon, OK, the application's title as caption
    AppError // the application's default error display
};

enum Button { Yes, No, Ok };

struct Shown {
    Kind kind;
    QString caption;
    QString text;
    QList<Button> buttons;
};

Button Show(QWidget *parent, Kind kind, const QString &caption, const QString &text, const QList<Button> &buttons);

// The program's kinds, with their fixed buttons and captions.
void ShowError(const QString &text);
Button AskYesNo(const QString &text);
void ShowInformation(const QString &text, Button button = Ok);
void ShowPlain(const QString &text);

// Test seam. In test mode no box is shown: each box takes the next queued
// answer (or its first button) and is recorded.
void setTestMode(bool on);
bool testMode();
void setNextAnswer(Button answer);
QList<Shown> takeShown();
const QList<Shown> &shown();
// Called while a box is "shown" in test mode, before it is answered.
void setOnShow(std::function<void(const Shown &)> fn);

} // namespace MessageBox
