#pragma once
// The relay board's 104 outputs sit in 13 eight-bit latches behind the
// parallel port. A latch is written in two pulses: the data byte with a pulse
// on control bit 0, then the latch number with a pulse on control bit 1.
//
// Everything a latch write touches (the write function, the base address,
// the image of the latches) is behind one lock: a latch's six writes and two
// pauses are one whole that no other call interleaves, the image always says
// what the port last took, and the write function is never swapped or taken
// away under a write that is going on.
#include "channels/core/Channels.h"

#include <array>
#include <cstdint>
#include <mutex>

using TOut32 = void (*)(short PortAddress, short Data);

class TLatchPort {
public:
    static constexpr int LatchCount = 13;
    static constexpr int ChannelCount = LatchCount * 8;
    static_assert(ChannelCount == MaxChannelNumber, "an output for every channel");
    static constexpr std::array<std::uint8_t, 8> BitMasks {1, 2, 4, 8, 16, 32, 64, 128};
    static constexpr std::array<std::uint8_t, LatchCount> LatchAddresses {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    static constexpr unsigned PulseMilliseconds = 10;
    static constexpr std::int32_t DefaultBase = 888; // LPT 1: data register; control register at base + 2
    using TImage = std::array<std::uint8_t, LatchCount>;

    explicit TLatchPort(TOut32 out32 = nullptr, std::int32_t base = DefaultBase) : m_base(base), m_out32(out32) { }
    TLatchPort(const TLatchPort &) = delete;
    TLatchPort &operator=(const TLatchPort &) = delete;

    // The port library's write function; nullptr lets the library go (the
    // writes after it reach nothing). Waits for a latch write under way.
    void Bind(TOut32 out32);
    bool Bound() const;
    std::int32_t Base() const { return m_base; }

    // Every call reaches the port, in call order: nothing is batched,
    // skipped or cached, and each returns after its last write.
    void WriteChannel(int channelIndex, bool on);
    void AllChannelsOff();
    // Sets the latch's byte in the image and writes it, as one whole.
    void WriteLatchImage(int latch, std::uint8_t value);
    // The image as it stands between two latch writes.
    TImage Image() const;

private:
    void WriteLatchLocked(int latch, std::uint8_t value);

    const std::int32_t m_base;
    mutable std::mutex m_writeMutex;
    TOut32 m_out32 = nullptr; // under m_writeMutex
    TImage m_image {}; // under m_writeMutex: the value last written into each latch
};
