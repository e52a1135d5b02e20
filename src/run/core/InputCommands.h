#pragma once
// The inputs' presses as the session's commands: a press (released, then
// pressed) of a start, pause, stop or all-off input gives the command the
// window's button gives, through WhyNot and Perform, so that it is refused
// where the window's would be; an emergency-stop input holds the session's
// emergency stop while it is pressed or cannot be read. What is refused, an
// input that cannot be read (said once, until it reads again) and an input
// that reads again are said through Said, for standard error or the status line.
//
// Lives on the session's thread; the inputs' readings come queued from theirs.
#include "run/core/RunInputs.h"
#include "run/core/RunSession.h"

#include <QObject>

#include <optional>
#include <vector>

class TInputCommands : public QObject {
    Q_OBJECT
public:
    TInputCommands(TRunSession &session, TRunInputs &inputs, QObject *parent = nullptr);

    // Every input read at least once (a runner waits for it before a start).
    bool AllRead() const;
    // The latest level of input `index`; Unreadable before its first reading.
    TInputLevel Level(std::size_t index) const;
    // Takes one reading as if it came from the inputs (the queued path ends here).
    void Take(const TInputReading &reading);

signals:
    void Said(const QString &text);
    // Any input's level changed (panel 1, the page).
    void LevelsChanged();

private:
    void Press(const TInputInfo &input);

    TRunSession &m_session;
    TRunInputs &m_inputs;
    std::vector<std::optional<TInputLevel>> m_levels;
};
