/*
 * Shows a modal message box and reports which button ended it. The convenience functions differ
 * only in kind, caption and buttons, and go through Show. In test mode Show opens nothing: it
 * records the box, runs the onShow callback and then answers from a queue. Setting the mode clears
 * queue, record and callback, so it must come before they are set up.
 */
#include "platform/widgets/MessageBox.h"

#include "platform/widgets/Application.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <deque>

using namespace Qt::StringLiterals;

namespace {

struct TestState {
    bool on = false;
    std::deque<MessageBox::Button> answers;
    QList<MessageBox::Shown> shown;
    std::function<void(const MessageBox::Shown &)> onShow;
};

TestState &state()
{
    static TestState s;
    return s;
}

QMessageBox::StandardButton toStandard(MessageBox::Button button)
{
    switch (button) {
    case MessageBox::Yes:
        return QMessageBox::Yes;
    case MessageBox::No:
        return QMessageBox::No;
    case MessageBox::Ok:
        break;
    }
    return QMessageBox::Ok;
}

QMessageBox::Icon iconOf(MessageBox::Kind kind)
{
    switch (kind) {
    case MessageBox::Error:
    case MessageBox::AppError:
        return QMessageBox::Critical;
    case MessageBox::Question:
    case MessageBox::Information:
        return QMessageBox::Information;
    case MessageBox::Plain:
        break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

namespace MessageBox {

Button Show(QWidget *parent, Kind kind, const QString &caption, const QString &text, const QList<Button> &buttons)
{
    TestState &s = state();
    if (s.on) {
        const Shown box {kind, caption, text, buttons};
        // Appended before the callback runs, so shown() already includes this box there.
        s.shown.append(box);
        if (s.onShow)
            s.onShow(box);
        Button answer = buttons.isEmpty() ? Ok : buttons.first();
        // Looked at after the callback, which can therefore still queue the answer to this very
        // box. With nothing queued the first button stands: {Yes, No} gives Yes.
        if (!s.answers.empty()) {
            answer = s.answers.front();
            s.answers.pop_front();
        }
        return answer;
    }

    QMessageBox box(iconOf(kind), caption, text, QMessageBox::NoButton, parent ? parent : QApplication::activeWindow());
    box.setObjectName(u"MessageBox"_s);
    for (Button b : buttons)
        box.addButton(toStandard(b));
    // Enter picks the first button, so the order of the list matters.
    if (!buttons.isEmpty())
        box.setDefaultButton(toStandard(buttons.first()));
    const int result = box.exec();
    for (Button b : buttons)
        if (result == toStandard(b))
            return b;
    // Reached when the result matches no listed button. No is preferred, so {Yes, No} does not
    // turn into an unintended Yes here; an empty list gives Ok.
    return buttons.contains(No) ? No : (buttons.isEmpty() ? Ok : buttons.first());
}

void ShowError(const QString &text)
{
    Show(nullptr, Error, u"Ошибка"_s, text, {Yes});
}

Button AskYesNo(const QString &text)
{
    return Show(nullptr, Question, u"Подтверждение"_s, text, {Yes, No});
}

void ShowInformation(const QString &text, Button button)
{
    Show(nullptr, Information, u"Информация"_s, text, {button});
}

void ShowPlain(const QString &text)
{
    Show(nullptr, Plain, Application::Title(), text, {Ok});
}

void setTestMode(bool on)
{
    TestState &s = state();
    s.on = on;
    s.answers.clear();
    s.shown.clear();
    s.onShow = {};
}

bool testMode()
{
    return state().on;
}

void setNextAnswer(Button answer)
{
    state().answers.push_back(answer);
}

QList<Shown> takeShown()
{
    return std::exchange(state().shown, {});
}

// Refers to the live list: a later Show in test mode, takeShown or setTestMode changes what the
// caller sees.
const QList<Shown> &shown()
{
    return state().shown;
}

void setOnShow(std::function<void(const Shown &)> fn)
{
    state().onShow = std::move(fn);
}

} // namespace MessageBox
