/*
 * Turns the write results of a module or a bus unit into one fault text, one timed report and
 * answers to those who wait. NoteFailure starts the timer unless it runs already or the span was
 * told, so later failures change the reason but not the start. NoteWritten stops it, clears the
 * fault and releases waiters. The timer needs the event loop of the thread that built the section.
 */
#include "outputs/modbus/ModbusSection.h"

#include "outputs/modbus/ModbusTexts.h"

#include <algorithm>

TModbusSection::TModbusSection(const outputs::TOutputModule &module, std::size_t index, outputs::TOutputWishes &wishes,
    const TModbusTimings &timings, std::function<bool()> wanted, std::function<void(const QString &)> failed)
    : m_module(module),
      m_index(index),
      m_wishes(wishes),
      m_failureSpan(timings.FailureSpan),
      m_wanted(std::move(wanted)),
      m_failed(std::move(failed))
{
    m_failureTimer.setSingleShot(true);
    m_failureTimer.setInterval(m_failureSpan);
    QObject::connect(&m_failureTimer, &QTimer::timeout, [this] { OnFailureSpanOver(); });
}

void TModbusSection::NoteFailure(const QString &reason)
{
    m_failure = reason;
    // Stored with the module's name, since the list of unanswered modules shows it as it stands;
    // m_failure stays bare because FailedMessage adds the name.
    m_wishes.SetFailure(m_index, modbustext::ModuleFault(m_module, reason));
    if (!m_span.Told() && !m_failureTimer.isActive())
        m_failureTimer.start();
}

void TModbusSection::NoteWritten(std::uint64_t written)
{
    m_failureTimer.stop();
    m_span.Written(outputs::TFailureSpan::TClock::now(), false);
    m_failure.clear();
    m_wishes.SetFailure(m_index, {});
    // The predicate answers while it filters: with 7 written, waiters for 5 and 7 are answered and
    // dropped, one for 8 stays.
    const auto confirmed
        = std::remove_if(m_confirmWaiters.begin(), m_confirmWaiters.end(), [this, written](const auto &entry) {
              if (entry.first > written)
                  return false;
              entry.second->Answer(m_index, {});
              return true;
          });
    m_confirmWaiters.erase(confirmed, m_confirmWaiters.end());
}

void TModbusSection::TellFailureAgain()
{
    // Told once, the section has not been written for the span already.
    if (m_span.TellAgain())
        OnFailureSpanOver();
}

// When no wish waits, the span stays untold and the single-shot timer idle, so the next
// NoteFailure starts a full span.
void TModbusSection::OnFailureSpanOver()
{
    // A fault that no wish waits on any more (the run ended, all off was
    // written since) is nobody's concern.
    if (m_span.Told() || !m_wanted())
        return;
    m_span.Tell();
    m_failed(modbustext::FailedMessage(m_module, m_failureSpan, m_failure));
}

void TModbusSection::AddReachWaiter(const std::shared_ptr<outputs::TOutputWaiter> &waiter)
{
    m_reachWaiters.push_back(waiter);
}

// The reason goes out without the module's name, which TModbusOutputs::Reach adds; an empty one
// means the module answered.
void TModbusSection::AnswerReach(const QString &reason)
{
    for (const auto &waiter : m_reachWaiters)
        waiter->Answer(m_index, reason);
    m_reachWaiters.clear();
}

bool TModbusSection::ConfirmWhenWritten(
    std::uint64_t serial, std::uint64_t written, const std::shared_ptr<outputs::TOutputWaiter> &waiter)
{
    // A confirmed write counts, even when the connection closed after it.
    if (written >= serial && !m_wishes.Wanted(written)) {
        waiter->Answer(m_index, {});
        return true;
    }
    // Also queued when serial is written but a newer wish stands: with serial 5, written 5 and
    // wish 6 open, the next confirmed write answers it.
    m_confirmWaiters.emplace_back(serial, waiter);
    return false;
}
