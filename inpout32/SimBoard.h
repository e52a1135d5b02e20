#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace inpout32 {

inline constexpr std::size_t kLatchCount = 13;
using LatchValues = std::array<std::uint8_t, kLatchCount>;

// The relay board as the program drives it: a byte on the data lines and a
// pulse on control bit 0 fill the holding register; a latch number on the
// data lines and a pulse on control bit 1 copy the holding register into
// that latch.
//
// A store happens on the rising edge only, when a control bit goes from 0
// to 1, and takes the data lines as they are at that moment. Keeping the bit
// at 1 while the data lines change stores nothing more; the return to 0 just
// re-arms the bit. If one write raises both bits, bit 0 acts first, so the
// holding register and the latch both take the data byte. Latch numbers
// 13..255 are ignored and leave every latch alone. The holding register
// keeps its value after a copy. Everything starts at 0, control included.
class SimBoard {
public:
    void writeData(std::uint8_t value);
    // Returns the latch that was (re)written by this control write, if any.
    std::optional<std::size_t> writeControl(std::uint8_t value);

    const LatchValues &latches() const { return m_latches; }
    std::uint8_t holding() const { return m_holding; }
    std::uint8_t data() const { return m_data; }
    std::uint8_t control() const { return m_control; }

private:
    LatchValues m_latches {};
    std::uint8_t m_holding = 0;
    std::uint8_t m_data = 0;
    std::uint8_t m_control = 0;
};

// One line, the 13 latch values in decimal, latch 0 first, separated by
// single spaces and ended by a newline: easy to read and to parse.
std::string formatLatchValues(const LatchValues &latches);

} // namespace inpout32
