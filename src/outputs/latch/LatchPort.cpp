#include "outputs/latch/LatchPort.h"

#include "platform/Sleep.h"

void TLatchPort::Bind(TOut32 out32)
{
    const std::lock_guard lock(m_writeMutex);
    m_out32 = out32;
}

bool TLatchPort::Bound() const
{
    const std::lock_guard lock(m_writeMutex);
    return m_out32 != nullptr;
}

void TLatchPort::WriteLatchLocked(int latch, std::uint8_t value)
{
    if (!m_out32 || latch < 0 || latch >= LatchCount)
        return;
    const short data = static_cast<short>(m_base);
    const short control = static_cast<short>(m_base + 2);
    m_out32(data, value);
    m_out32(control, 1);
    Sleep(PulseMilliseconds);
    m_out32(control, 0);
    m_out32(data, LatchAddresses[static_cast<std::size_t>(latch)]);
    m_out32(control, 2);
    Sleep(PulseMilliseconds);
    m_out32(control, 0);
}

void TLatchPort::WriteChannel(int channelIndex, bool on)
{
    // The callers take the index from a channel number of the table; a
    // number that cannot be a channel must not reach past the latches.
    if (channelIndex < 0 || channelIndex >= ChannelCount)
        return;
    const auto latch = static_cast<std::size_t>(channelIndex / 8);
    const std::uint8_t mask = BitMasks[static_cast<std::size_t>(channelIndex % 8)];
    const std::lock_guard lock(m_writeMutex);
    if (on)
        m_image[latch] = static_cast<std::uint8_t>(m_image[latch] | mask);
    else
        m_image[latch] = static_cast<std::uint8_t>(m_image[latch] & ~mask);
    WriteLatchLocked(static_cast<int>(latch), m_image[latch]);
}

void TLatchPort::AllChannelsOff()
{
    for (int latch = 0; latch < LatchCount; ++latch)
        WriteLatchImage(latch, 0);
}

void TLatchPort::WriteLatchImage(int latch, std::uint8_t value)
{
    if (latch < 0 || latch >= LatchCount)
        return;
    const std::lock_guard lock(m_writeMutex);
    m_image[static_cast<std::size_t>(latch)] = value;
    WriteLatchLocked(latch, value);
}

TLatchPort::TImage TLatchPort::Image() const
{
    const std::lock_guard lock(m_writeMutex);
    return m_image;
}
