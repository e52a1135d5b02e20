#pragma once
// A live run: the board follows the lamps. The run's thread hands over the
// image its lamps make after each second; a writer thread of the board's own
// brings the latches to it, so the thread that plays the run never waits for
// the port's pulses (13 changed latches take 260 ms).
//
// The writer goes through the latches in order and writes each latch whose
// byte differs from the newest image, then looks again. An image handed over
// while a pass is going is taken up at once: the rest of that pass already
// writes its bytes, and the next pass the latches before it. So every latch
// ends at its newest byte and none falls more than one image behind.
// Every write goes through TLatchPort, whose latch writes are whole and
// never interleave with anyone else's.
#include "run/core/ChannelStates.h"
#include "run/core/LatchPort.h"

#include <condition_variable>
#include <mutex>
#include <thread>

class TLiveBoard {
public:
    explicit TLiveBoard(TLatchPort &port);
    ~TLiveBoard(); // Stop()
    TLiveBoard(const TLiveBoard &) = delete;
    TLiveBoard &operator=(const TLiveBoard &) = delete;

    // The latch image of the lamps: each channel 1..channelCount whose lamp
    // is on has its output on; every other output is off.
    static TLatchPort::TImage ImageOfLamps(const TChannelStates &states, int channelCount);

    // Starts the writer with the run's first image: the latches whose byte
    // differs from the port's image are written.
    void Start(const TLatchPort::TImage &image);
    // The newest image, after a second of the run.
    void Follow(const TLatchPort::TImage &image);
    // All off during the run: every latch is written with 0 once, as the
    // command does, and the image becomes all off.
    void AllOff();
    // Ends the run's writing: what is not yet written is dropped, a latch
    // being written is finished, and no write of the board follows once
    // this returns. Safe to call when not started, and more than once.
    void Stop();

    bool Started() const { return m_thread.joinable(); }
    // Waits until the latches hold the newest image (tests, benchmarks).
    void WaitIdle();

private:
    void Run();
    // The next latch to write, from `from` on, and its byte; -1 when none.
    int NextLatch(int from, std::uint8_t &value);

    TLatchPort &m_port;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake; // new work, or stop
    std::condition_variable m_idle; // nothing left to write
    TLatchPort::TImage m_target {};
    std::array<bool, TLatchPort::LatchCount> m_forced {}; // to be written even when equal
    bool m_restart = false; // the next write starts a pass at latch 0
    bool m_writing = false;
    bool m_stop = false;
};
