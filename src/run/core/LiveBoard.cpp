/*
 * Keeps a target image under m_mutex and lets one thread, Run, write the latches that differ from
 * it. Start sets the first target and launches the thread; Follow and AllOff change the target and
 * wake it. NextLatch compares the target with the port's own image, so no separate list of pending
 * writes exists. Stop sets m_stop and joins the thread.
 */
#include "run/core/LiveBoard.h"

TLiveBoard::TLiveBoard(TLatchPort &port) : m_port(port) { }

TLiveBoard::~TLiveBoard()
{
    Stop();
}

TLatchPort::TImage TLiveBoard::ImageOfLamps(const TChannelStates &states, int channelCount)
{
    TLatchPort::TImage image {};
    const int last = std::min(channelCount, TLatchPort::ChannelCount);
    for (int channel = 1; channel <= last; ++channel) {
        if (states[static_cast<std::size_t>(channel)] != csOn)
            continue;
        // Channels count from 1 and outputs from 0: channel 10 has index 9, so it sets mask 2 (9 %
        // 8 = 1) in latch 1 (9 / 8).
        const int index = channel - 1;
        auto &latch = image[static_cast<std::size_t>(index / 8)];
        latch = static_cast<std::uint8_t>(latch | TLatchPort::BitMasks[static_cast<std::size_t>(index % 8)]);
    }
    return image;
}

void TLiveBoard::Start(const TLatchPort::TImage &image)
{
    // Assigning to a std::thread that is still joinable ends the program, so an earlier writer is
    // joined first.
    Stop();
    {
        const std::lock_guard lock(m_mutex);
        m_target = image;
        m_forced.fill(false);
        m_restart = false;
        m_stop = false;
    }
    m_thread = std::thread([this] { Run(); });
}

void TLiveBoard::Follow(const TLatchPort::TImage &image)
{
    {
        const std::lock_guard lock(m_mutex);
        m_target = image;
    }
    m_wake.notify_one();
}

void TLiveBoard::AllOff()
{
    {
        const std::lock_guard lock(m_mutex);
        m_target.fill(0);
        m_forced.fill(true);
        m_restart = true; // in latch order, as the command writes them
    }
    m_wake.notify_one();
}

void TLiveBoard::Stop()
{
    if (!m_thread.joinable())
        return;
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_one();
    m_thread.join();
    const std::lock_guard lock(m_mutex);
    m_forced.fill(false);
    m_writing = false;
    m_idle.notify_all();
}

void TLiveBoard::WaitIdle()
{
    std::unique_lock lock(m_mutex);
    int from = 0;
    std::uint8_t value = 0;
    m_idle.wait(lock, [&] { return m_stop || !m_thread.joinable() || (!m_writing && NextLatch(from, value) < 0); });
}

int TLiveBoard::NextLatch(int from, std::uint8_t &value)
{
    const TLatchPort::TImage written = m_port.Image();
    for (int latch = from; latch < TLatchPort::LatchCount; ++latch) {
        const auto i = static_cast<std::size_t>(latch);
        if (m_forced[i] || m_target[i] != written[i]) {
            value = m_target[i];
            return latch;
        }
    }
    return -1;
}

void TLiveBoard::Run()
{
    int from = 0;
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (m_restart) {
            m_restart = false;
            from = 0;
        }
        std::uint8_t value = 0;
        int latch = NextLatch(from, value);
        // With from at 6 and a new image that changes latches 2 and 9, latch 9 is written first;
        // then nothing is left from 10 on and the search from 0 finds latch 2.
        if (latch < 0 && from > 0) {
            from = 0; // the pass is over: look again from the first latch
            latch = NextLatch(from, value);
        }
        if (latch < 0) {
            m_writing = false;
            m_idle.notify_all();
            m_wake.wait(lock, [&] { return m_stop || NextLatch(0, value) >= 0; });
            if (m_stop)
                return;
            from = 0; // a new image: a pass in latch order
            continue;
        }
        if (m_stop)
            return;
        // Cleared before the mutex is released: an AllOff that arrives during the write sets the
        // flag again, and the latch gets its 0 afterwards.
        m_forced[static_cast<std::size_t>(latch)] = false;
        m_writing = true;
        // The write pauses for its pulses, so the mutex is released and Follow and AllOff need not
        // wait for the port.
        lock.unlock();
        m_port.WriteLatchImage(latch, value);
        lock.lock();
        from = latch + 1;
    }
}
