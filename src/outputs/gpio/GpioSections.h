#pragma once
// The sections of TGpioOutputs and what their threads share: one thread a
// section, each holding its section's lines in one request of its own, so
// that a chip whose calls block (a USB bridge that hangs) holds up no other
// section and no caller. The caller's side only changes the wishes and
// waits, bounded, for answers; a watch over all sections tells the ones
// that have not been set for FailureSpan.
//
// Everything here lives as long as the last thread that uses it: a thread
// held in a call by a chip that hangs when the outputs end keeps it, and
// ends by itself once the call comes back.
#include "outputs/FailureSpan.h"
#include "outputs/OutputWishes.h"
#include "outputs/OutputsFile.h"
#include "outputs/gpio/GpioDevices.h"
#include "outputs/gpio/GpioTimings.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

// What Reach found of one section.
struct TGpioSectionReach {
    QString Reason; // empty: the chip found and the lines held
    gpio::TGpioChipInfo Chip; // as found; empty Path when not
};

class TGpioSections {
public:
    using TClock = std::chrono::steady_clock;

    TGpioSections(std::vector<outputs::TOutputModule> sections, std::shared_ptr<gpio::TGpioChips> chips,
        const TGpioTimings &timings);

    const std::vector<outputs::TOutputModule> &Sections() const { return m_config; }
    outputs::TOutputWishes &Wishes() { return m_wishes; }

    // The thread of section `index`, until Stop; its lines set inactive
    // and released as it ends.
    void Run(std::size_t index) noexcept;
    // Ends the threads' loops; a call under way is finished first.
    void Stop();
    // Waits until every thread has ended or the deadline; which did.
    std::vector<bool> WaitStopped(TClock::time_point deadline);

    // A new wish stands: the sections take it at once.
    void Kick();
    // A run begins to follow: a section told between runs is told again.
    void TellFailuresAgain();
    // Every section's lines requested (if not held); answers by the deadline.
    std::vector<TGpioSectionReach> ReachEach(TClock::time_point deadline);
    // True when every section set the wishes up to the newest by the deadline.
    bool WaitWritten(TClock::time_point deadline);
    // The sections not set for FailureSpan in a row and not yet told, each
    // told once until a write succeeds again; the messages to send.
    std::vector<QString> DueFailures();

private:
    // One section's side of the shared state, under m_mutex.
    struct TSlot {
        gpio::TGpioChipInfo Chip; // as found last
        std::uint64_t Written = 0; // the newest wish set
        std::uint64_t Tried = 0; // the newest wish when the latest try failed
        QString Failure; // why the latest try failed; empty when it did not
        TClock::time_point NextTry {};
        outputs::TFailureSpan Span;
        bool Stopped = false; // the thread has ended, its lines released
        std::vector<std::shared_ptr<outputs::TOutputWaiter>> ReachWaiters;
        std::vector<std::pair<std::uint64_t, std::shared_ptr<outputs::TOutputWaiter>>> ConfirmWaiters;
    };
    struct TAttempt;

    TAttempt Attempt(std::size_t index, std::unique_ptr<gpio::TGpioLines> &lines, std::uint64_t written);
    void Apply(std::size_t index, const TAttempt &attempt);

    const std::vector<outputs::TOutputModule> m_config;
    const std::shared_ptr<gpio::TGpioChips> m_chips;
    const TGpioTimings m_timings;
    outputs::TOutputWishes m_wishes;

    std::mutex m_mutex;
    std::condition_variable m_changed; // a wish, a request, a stop: for the sections' threads
    std::condition_variable m_stopped; // a thread has ended
    bool m_stopping = false;
    std::vector<TSlot> m_slots;
};
