#include "run/core/LatchPort.h"

#include "platform/Sleep.h"

void TLatchPort::WriteLatch(int latch, std::uint8_t value)
{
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
    const auto latch = static_cast<std::size_t>(channelIndex / 8);
    const std::uint8_t mask = BitMasks[static_cast<std::size_t>(channelIndex % 8)];
    if (on)
        PortImage[latch] = static_cast<std::uint8_t>(PortImage[latch] | mask);
    else
        PortImage[latch] = static_cast<std::uint8_t>(PortImage[latch] & ~mask);
    WriteLatch(static_cast<int>(latch), PortImage[latch]);
}

void TLatchPort::AllChannelsOff()
{
    PortImage.fill(0);
    for (int latch = 0; latch < LatchCount; ++latch)
        WriteLatch(latch, 0);
}
