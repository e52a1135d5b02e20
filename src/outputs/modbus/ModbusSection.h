#pragma once
// What one Modbus section's writes have come to, kept alike by a TCP
// module and by each unit of an RS-485 bus on the modules' thread: its
// fault since the last good write, its failure span and the timer that
// ends it, and the waiters of Reach and of the endings.
#include "outputs/FailureSpan.h"
#include "outputs/OutputWishes.h"
#include "outputs/OutputsFile.h"
#include "outputs/modbus/ModbusTimings.h"

#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TModbusSection {
public:
    // `wanted`: whether a wish stands unwritten on the section; `failed`
    // tells the span's end (the link's Failed).
    TModbusSection(const outputs::TOutputModule &module, std::size_t index, outputs::TOutputWishes &wishes,
        const TModbusTimings &timings, std::function<bool()> wanted, std::function<void(const QString &)> failed);
    TModbusSection(const TModbusSection &) = delete;
    TModbusSection &operator=(const TModbusSection &) = delete;

    const outputs::TOutputModule &Module() const { return m_module; }
    std::size_t Index() const { return m_index; }

    // A write failed: the fault named, the span run from the first.
    void NoteFailure(const QString &reason);
    // A write up to `written` was confirmed: the fault gone, its waiters answered.
    void NoteWritten(std::uint64_t written);
    void TellFailureAgain();

    void AddReachWaiter(const std::shared_ptr<outputs::TOutputWaiter> &waiter);
    bool ReachWaiting() const { return !m_reachWaiters.empty(); }
    void AnswerReach(const QString &reason);
    // Answers at once (true) when a wish up to `serial` is written already
    // and none newer stands, else once it is.
    bool ConfirmWhenWritten(
        std::uint64_t serial, std::uint64_t written, const std::shared_ptr<outputs::TOutputWaiter> &waiter);

private:
    void OnFailureSpanOver();

    const outputs::TOutputModule m_module;
    const std::size_t m_index;
    outputs::TOutputWishes &m_wishes;
    const std::chrono::milliseconds m_failureSpan;
    const std::function<bool()> m_wanted;
    const std::function<void(const QString &)> m_failed;
    QTimer m_failureTimer; // from the first failure since the last good write
    QString m_failure; // why the latest write failed
    outputs::TFailureSpan m_span; // whether the span was told for this run of failures; the timer keeps its time
    std::vector<std::shared_ptr<outputs::TOutputWaiter>> m_reachWaiters;
    std::vector<std::pair<std::uint64_t, std::shared_ptr<outputs::TOutputWaiter>>> m_confirmWaiters;
};
