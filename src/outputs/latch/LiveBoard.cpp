#include "outputs/latch/LiveBoard.h"

TLiveBoard::TLiveBoard(TLatchPort &port) : m_port(port) { }

TLiveBoard::~TLiveBoard()
{
    Stop();
}

void TLiveBoard::Start(const TLatchPort::TImage &image)
{
    Stop();
    {
        const std::lock_guard lock(m_mutex);
        m_target = image;
        m_allOffsPending = 0;
        m_allOffNext = 0;
        m_next = 0;
        m_busy = true;
        m_running = true;
        m_stop = false;
    }
    try {
        m_thread = std::thread([this] { Run(); });
    } catch (...) {
        // Without a writer nothing is pending: a wait for it must not hang.
        const std::lock_guard lock(m_mutex);
        m_busy = false;
        m_running = false;
        throw;
    }
}

void TLiveBoard::Follow(const TLatchPort::TImage &image)
{
    {
        const std::lock_guard lock(m_mutex);
        if (!m_running)
            return;
        m_target = image;
        m_busy = true;
    }
    m_wake.notify_one();
}

void TLiveBoard::AllOff()
{
    {
        const std::lock_guard lock(m_mutex);
        if (!m_running)
            return;
        m_target.fill(0);
        if (m_allOffsPending == 0)
            m_allOffNext = 0;
        ++m_allOffsPending;
        m_busy = true;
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
    m_thread.join(); // the latch being written is finished; the writer picks no other
    const std::lock_guard lock(m_mutex);
    m_allOffsPending = 0;
    m_busy = false;
    m_running = false;
    m_idle.notify_all();
}

void TLiveBoard::WaitIdle()
{
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return !m_busy; });
}

bool TLiveBoard::Pick(int &latch, std::uint8_t &value)
{
    if (m_allOffsPending > 0) {
        latch = m_allOffNext;
        value = 0;
        if (++m_allOffNext == TLatchPort::LatchCount) {
            m_allOffNext = 0;
            if (--m_allOffsPending == 0)
                m_next = 0; // what follows All off goes in latch order, from the first latch
        }
        return true;
    }
    const TLatchPort::TImage written = m_port.Image();
    for (int step = 0; step < TLatchPort::LatchCount; ++step) {
        const int candidate = (m_next + step) % TLatchPort::LatchCount;
        const auto i = static_cast<std::size_t>(candidate);
        if (m_target[i] != written[i]) {
            latch = candidate;
            value = m_target[i];
            m_next = (candidate + 1) % TLatchPort::LatchCount;
            return true;
        }
    }
    m_next = 0; // idle: the next image is written from the first latch
    return false;
}

void TLiveBoard::Run() noexcept
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || m_busy; });
        if (m_stop)
            return;
        int latch = 0;
        std::uint8_t value = 0;
        if (!Pick(latch, value)) {
            m_busy = false;
            m_idle.notify_all();
            continue;
        }
        lock.unlock();
        m_port.WriteLatchImage(latch, value);
        lock.lock();
    }
}
