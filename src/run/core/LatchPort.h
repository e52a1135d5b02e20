#pragma once
// The relay board's 104 outputs sit in 13 eight-bit latches behind the
// parallel port. A latch is written in two pulses: the data byte with a pulse
// on control bit 0, then the latch number with a pulse on control bit 1.
#include <array>
#include <cstdint>
#include <mutex>

using TOut32 = void (*)(short PortAddress, short Data);

class TLatchPort {
public:
    static constexpr int LatchCount = 13;
    static constexpr int ChannelCount = LatchCount * 8;
    static constexpr std::array<std::uint8_t, 8> BitMasks {1, 2, 4, 8, 16, 32, 64, 128};
    static constexpr std::array<std::uint8_t, LatchCount> LatchAddresses {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    static constexpr unsigned PulseMilliseconds = 10;
    using TImage = std::array<std::uint8_t, LatchCount>;

    std::int32_t PortBase = 888; // data register; control register at PortBase + 2
    TImage PortImage {}; // the value last written into each latch
    TOut32 Out32 = nullptr;

    // Every call reaches the port, in call order: nothing is batched,
    // skipped or cached, and each returns after its last write. A latch's
    // six writes and two pauses are one whole: calls from several threads
    // never interleave them (nor the image's change with its write).
    void WriteLatch(int latch, std::uint8_t value);
    void WriteChannel(int channelIndex, bool on);
    void AllChannelsOff();
    // Sets the latch's byte in the image and writes it, as one whole.
    void WriteLatchImage(int latch, std::uint8_t value);
    // The image as it stands between two latch writes.
    TImage Image() const;

private:
    void WriteLatchLocked(int latch, std::uint8_t value);

    mutable std::mutex m_writeMutex;
};
