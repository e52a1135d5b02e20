#pragma once
// A live run: the board follows the lamps. The thread that plays the run
// hands over the image its lamps make after each second; a writer thread of
// the board's own brings the latches to it, so the thread that plays the run
// never waits for the port's pulses (13 changed latches take 260 ms).
//
// The writer writes each latch whose byte differs from the port's image,
// going round the latches in order. An image handed over while a pass is
// going is taken up at once: the rest of that pass writes its bytes, then the
// latches before it follow. Every latch so ends at its newest byte, no latch
// waits longer than one round of 13 writes, and an image that finds the
// writer idle is written from latch 0 in latch order.
//
// All off is the command's own sequence: all 13 latches with 0, in order,
// whatever images arrive meanwhile; then the board follows the newest image.
//
// Every write goes through TLatchPort, whose latch writes are whole and never
// interleave with anyone else's. Lock order: the board's mutex, then the
// port's (the writer reads the port's image while it chooses); the port never
// calls back, so nothing takes them the other way round.
#include "outputs/latch/LatchPort.h"

#include <condition_variable>
#include <mutex>
#include <thread>

class TLiveBoard {
public:
    explicit TLiveBoard(TLatchPort &port);
    ~TLiveBoard(); // Stop()
    TLiveBoard(const TLiveBoard &) = delete;
    TLiveBoard &operator=(const TLiveBoard &) = delete;

    // Starts the writer with the run's first image: the latches whose byte
    // differs from the port's image are written. A board already started is
    // stopped first.
    void Start(const TLatchPort::TImage &image);
    // The newest image, after a second of the run. Ignored unless started.
    void Follow(const TLatchPort::TImage &image);
    // All off during the run: every latch is written with 0 once, in latch
    // order, as the command writes them, and the image becomes all off.
    // Ignored unless started.
    void AllOff();
    // Ends the run's writing: what is not yet written is dropped, a latch
    // being written is finished, and no write of the board follows once
    // this returns. Safe to call when not started, and more than once.
    void Stop();

    // Start, Stop and Started belong to one thread, the one that plays the run.
    bool Started() const { return m_thread.joinable(); }
    // Waits until the writer has nothing left that it was given (tests, benchmarks).
    void WaitIdle();

private:
    void Run() noexcept;
    // Under m_mutex: the next latch to write and its byte; false when none.
    bool Pick(int &latch, std::uint8_t &value);

    TLatchPort &m_port;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake; // work handed over, or stop
    std::condition_variable m_idle; // the writer found nothing left
    TLatchPort::TImage m_target {};
    int m_allOffsPending = 0; // whole All off sequences still to write
    int m_allOffNext = 0; // the next latch of the All off being written
    int m_next = 0; // where the writer looks first
    bool m_busy = false; // work handed over that the writer has not yet found done
    bool m_running = false; // from Start to Stop: Follow and AllOff are taken
    bool m_stop = false;
};
