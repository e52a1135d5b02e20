/*
 * Sends bytes to the board's latches through Out32 and keeps PortImage, the byte meant for each
 * latch. Calls that change the image do so and write the latch under one hold of m_writeMutex.
 * WriteLatchLocked does the port sequence and takes no lock itself, so its caller must already
 * hold the mutex.
 */
#include "run/core/LatchPort.h"

#include "platform/Sleep.h"

void TLatchPort::WriteLatch(int latch, std::uint8_t value)
{
    const std::lock_guard lock(m_writeMutex);
    WriteLatchLocked(latch, value);
}

void TLatchPort::WriteLatchLocked(int latch, std::uint8_t value)
{
    // Without a bound Out32 nothing is sent, but WriteChannel and WriteLatchImage have already
    // updated the image, so TLiveBoard still sees its bytes as done and goes idle.
    if (!Out32 || latch < 0 || latch >= LatchCount)
        return;
    const short data = static_cast<short>(PortBase);
    const short control = static_cast<short>(PortBase + 2);
    Out32(data, value);
    Out32(control, 1);
    Sleep(PulseMilliseconds);
    Out32(control, 0);
    Out32(data, LatchAddresses[static_cast<std::size_t>(latch)]);
    Out32(control, 2);
    Sleep(PulseMilliseconds);
    Out32(control, 0);
}

void TLatchPort::WriteChannel(int channelIndex, bool on)
{
    // The callers take the index from a channel number of the table; a
    // number that cannot be a channel must not reach past the latches.
    if (channelIndex < 0 || channelIndex >= ChannelCount)
        return;
    // Index 9, which is channel 10, gives latch 1 and mask 2.
    const auto latch = static_cast<std::size_t>(channelIndex / 8);
    const std::uint8_t mask = BitMasks[static_cast<std::size_t>(channelIndex % 8)];
    const std::lock_guard lock(m_writeMutex);
    // A latch takes a whole byte, so the other seven outputs are repeated from the image and keep
    // their state.
    if (on)
        PortImage[latch] = static_cast<std::uint8_t>(PortImage[latch] | mask);
    else
        PortImage[latch] = static_cast<std::uint8_t>(PortImage[latch] & ~mask);
    WriteLatchLocked(static_cast<int>(latch), PortImage[latch]);
}

void TLatchPort::AllChannelsOff()
{
    // The mutex is taken anew for each latch, so another thread's write may fall between two
    // latches.
    for (int latch = 0; latch < LatchCount; ++latch)
        WriteLatchImage(latch, 0);
}

void TLatchPort::WriteLatchImage(int latch, std::uint8_t value)
{
    if (latch < 0 || latch >= LatchCount)
        return;
    const std::lock_guard lock(m_writeMutex);
    PortImage[static_cast<std::size_t>(latch)] = value;
    WriteLatchLocked(latch, value);
}

TLatchPort::TImage TLatchPort::Image() const
{
    const std::lock_guard lock(m_writeMutex);
    return PortImage;
}
