/*
 * Turns readings of the physical inputs into session commands. Take compares each reading with the
 * level kept in m_levels and drops repeats; a change either updates the session's emergency stop
 * or, for a press, goes through Press to the session's Perform. Refusals and inputs lost or
 * regained are told through Said, and each change of level ends in LevelsChanged.
 */
#include "run/core/InputCommands.h"

using namespace Qt::StringLiterals;

namespace {

QString quoted(const QString &text)
{
    return u"«"_s + text + u"»"_s;
}

} // namespace

namespace run {

QString InputActionWord(TInputAction action)
{
    switch (action) {
    case TInputAction::Start:
        return u"start"_s;
    case TInputAction::Pause:
        return u"pause"_s;
    case TInputAction::Stop:
        return u"stop"_s;
    case TInputAction::AllOff:
        return u"all-off"_s;
    case TInputAction::EmergencyStop:
        break;
    }
    return u"emergency-stop"_s;
}

QString InputLevelText(TInputLevel level)
{
    switch (level) {
    case TInputLevel::Released:
        return u"не нажата"_s;
    case TInputLevel::Pressed:
        return u"нажата"_s;
    case TInputLevel::Unreadable:
        break;
    }
    return u"недоступна"_s;
}

} // namespace run

// One slot per input, sized once; an empty slot means not read yet, which AllRead waits for.
TInputCommands::TInputCommands(TRunSession &session, TRunInputs &inputs, QObject *parent)
    : QObject(parent), m_session(session), m_inputs(inputs), m_levels(inputs.Inputs().size())
{
    // Queued from the inputs' thread to this one, the session's.
    connect(&m_inputs, &TRunInputs::Read, this, &TInputCommands::Take);
    // Begun only after the connection is made, so that no first reading is missed.
    m_inputs.Begin();
}

bool TInputCommands::AllRead() const
{
    for (const auto &level : m_levels)
        if (!level)
            return false;
    return true;
}

TInputLevel TInputCommands::Level(std::size_t index) const
{
    return index < m_levels.size() && m_levels[index] ? *m_levels[index] : TInputLevel::Unreadable;
}

void TInputCommands::Take(const TInputReading &reading)
{
    if (reading.Index >= m_levels.size())
        return;
    const TInputInfo &input = m_inputs.Inputs()[reading.Index];
    const std::optional<TInputLevel> before = m_levels[reading.Index];
    // An empty slot equals no level, so the first reading always passes.
    if (before == reading.Level)
        return;
    // Ordinary inputs act on the step from Released to Pressed alone: a button already held at the
    // first reading, or when its input reads again, gives no command. The emergency stop follows
    // the level instead, so a first reading of Pressed or Unreadable sets it.
    m_levels[reading.Index] = reading.Level;
    // The hardware first: the emergency stop before anything is said.
    if (input.Action == TInputAction::EmergencyStop)
        m_session.SetEmergencyInput(
            input.Name, reading.Level != TInputLevel::Released, reading.Level == TInputLevel::Unreadable);
    else if (before == TInputLevel::Released && reading.Level == TInputLevel::Pressed)
        Press(input);
    // Repeats were dropped above, so this is said once per loss; a new reason alone says nothing.
    if (reading.Level == TInputLevel::Unreadable) {
        const QString reason = reading.Reason.isEmpty() ? QString() : u": "_s + reading.Reason;
        emit Said(u"Вход "_s + quoted(input.Name) + u" недоступен"_s + reason + u'.');
    } else if (before == TInputLevel::Unreadable) {
        emit Said(u"Вход "_s + quoted(input.Name) + u" снова читается."_s);
    }
    emit LevelsChanged();
}

void TInputCommands::Press(const TInputInfo &input)
{
    TRunCommand command = TRunCommand::Stop;
    switch (input.Action) {
    case TInputAction::Start:
        // The session chooses the command, so one button can both start and resume a run.
        command = m_session.StartCommand();
        break;
    case TInputAction::Pause:
        command = TRunCommand::Pause;
        break;
    case TInputAction::Stop:
        command = TRunCommand::Stop;
        break;
    case TInputAction::AllOff:
        command = TRunCommand::AllOff;
        break;
    case TInputAction::EmergencyStop:
        // Take handles emergency-stop inputs by level and does not send them here.
        return;
    }
    // From the event loop, which no exception may reach: a start the
    // outputs cannot follow starts nothing, and says so.
    QString refusal;
    try {
        // Perform gives its refusal as text; an empty text means the command was accepted and
        // nothing is said.
        const TWhyNot why = m_session.Perform(command);
        refusal = why.Text;
    } catch (const std::exception &error) {
        refusal = QString::fromUtf8(error.what());
    }
    if (!refusal.isEmpty())
        emit Said(u"Вход "_s + quoted(input.Name) + u": "_s + refusal);
}
