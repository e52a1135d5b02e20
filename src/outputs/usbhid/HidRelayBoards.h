#pragma once
// The boards of THidRelayOutputs and what their threads share: one thread a
// board, each with the board's handle of its own, so that a board whose
// calls block (hidapi waits as long as the kernel does) holds up no other
// board and no caller. The caller's side only changes the wishes and waits,
// bounded, for answers; a watch over all boards tells the ones that have
// not been written for FailureSpan.
//
// Everything here lives as long as the last thread that uses it: a thread
// held in a call by a board that hangs when the outputs end keeps it, and
// ends by itself once the call comes back.
#include "outputs/FailureSpan.h"
#include "outputs/OutputWishes.h"
#include "outputs/OutputsFile.h"
#include "outputs/usbhid/HidDevices.h"
#include "outputs/usbhid/HidRelayTimings.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// What Reach found of one board.
struct THidBoardReach {
    QString Reason; // empty: found, opened and read
    QString Path; // where it was found; empty when not
    int Relays = 0; // its relay count; 0 when not found
    bool TooManyChannels = false; // found, and the file maps more channels than it has relays
};

class THidRelayBoards {
public:
    using TClock = std::chrono::steady_clock;

    THidRelayBoards(std::vector<outputs::TOutputModule> boards, QString fileName,
        std::shared_ptr<usbhid::THidDevices> devices, const THidRelayTimings &timings);

    const std::vector<outputs::TOutputModule> &Boards() const { return m_config; }
    outputs::TOutputWishes &Wishes() { return m_wishes; }

    // The thread of board `index`, until Stop.
    void Run(std::size_t index) noexcept;
    // Ends the threads' loops; a call under way is finished first.
    void Stop();
    // Waits until every thread left its loop or the deadline; which did.
    std::vector<bool> WaitStopped(TClock::time_point deadline);

    // A new wish stands: the boards take it at once.
    void Kick();
    // A run begins to follow: a board told between runs is told again, for
    // nobody was following then to end a run.
    void TellFailuresAgain();
    // Every board looked for (if not open) and read; answers by the deadline.
    std::vector<THidBoardReach> ReachEach(TClock::time_point deadline);
    // True when every board wrote the wishes up to the newest by the deadline.
    bool WaitWritten(TClock::time_point deadline);
    // The boards not written for FailureSpan in a row and not yet told,
    // each told once until a write succeeds again; the messages to send.
    std::vector<QString> DueFailures();

private:
    // One board's side of the shared state, under m_mutex.
    struct TSlot {
        QString Path; // while open
        QString SeenAt; // where it was found last
        int Relays = 0; // once found
        std::uint64_t Written = 0; // the newest wish written
        std::uint64_t Tried = 0; // the newest wish when the latest try failed
        QString Failure; // why the latest try failed; empty when it did not
        TClock::time_point NextTry {};
        outputs::TFailureSpan Span; // since a wish stands unwritten; whether Failed was sent for it
        bool TooManyChannels = false;
        bool Stopped = false; // the thread left its loop
        std::vector<std::shared_ptr<outputs::TOutputWaiter>> ReachWaiters;
        std::vector<std::pair<std::uint64_t, std::shared_ptr<outputs::TOutputWaiter>>> ConfirmWaiters;
    };
    struct TAttempt;

    TAttempt Attempt(std::size_t index, std::unique_ptr<usbhid::THidBoard> &board, std::uint64_t written);
    usbhid::THidError Write(
        std::size_t index, usbhid::THidBoard &board, std::uint8_t state, std::uint64_t written, TAttempt &attempt);
    static void LetGoIfGone(
        std::unique_ptr<usbhid::THidBoard> &board, const usbhid::THidError &error, TAttempt &attempt);
    void Apply(std::size_t index, const TAttempt &attempt);
    bool PathTaken(std::size_t index, const QString &path);
    void NoteWritten(TSlot &slot);

    const std::vector<outputs::TOutputModule> m_config;
    const QString m_fileName;
    const std::shared_ptr<usbhid::THidDevices> m_devices;
    const THidRelayTimings m_timings;
    outputs::TOutputWishes m_wishes;

    std::mutex m_mutex;
    std::condition_variable m_changed; // a wish, a request, a stop: for the boards' threads
    std::condition_variable m_stopped; // a thread left its loop
    bool m_stopping = false;
    std::vector<TSlot> m_slots;
};
