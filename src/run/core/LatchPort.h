#pragma once
// The relay board's 104 outputs sit in 13 eight-bit latches behind the
// parallel port. A latch is written in two pulses: the data byte with a pulse
// on control bit 0, then the latch number with a pulse on control bit 1.
#include <array>
#include <cstdint>

using TOut32 = void (*)(short PortAddress, short Data);

class TLatchPort {
public:
    static constexpr int LatchCount = 13;
    static constexpr int ChannelCount = LatchCount * 8;
    static constexpr std::array<std::uint8_t, 8> BitMasks {1, 2, 4, 8, 16, 32, 64, 128};
    static constexpr std::array<std::uint8_t, LatchCount> LatchAddresses {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    static constexpr unsigned PulseMilliseconds = 10;

    std::int32_t PortBase = 888; // data register; control register at PortBase + 2
    std::array<std::uint8_t, LatchCount> PortImage {}; // the value last written into each latch
    TOut32 Out32 = nullptr;

    // Every call reaches the port, in call order: nothing is batched,
    // skipped or cached, and each returns after its last write.
    void WriteLatch(int latch, std::uint8_t value);
    void WriteChannel(int channelIndex, bool on);
    void AllChannelsOff();
};
