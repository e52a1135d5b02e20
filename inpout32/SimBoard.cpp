/*
 * Simulates the relay board by comparing each control write with the previous one, and prints its
 * latches as text.
 */
#include "SimBoard.h"

namespace inpout32 {

namespace {
constexpr std::uint8_t kStoreHolding = 0x01;
constexpr std::uint8_t kCopyToLatch = 0x02;
} // namespace

void SimBoard::writeData(std::uint8_t value)
{
    m_data = value;
}

std::optional<std::size_t> SimBoard::writeControl(std::uint8_t value)
{
    value &= 0x0F;
    // Bits that go from 0 to 1: 0x01 followed by 0x03 gives 0x02, so only the copy runs.
    const auto rising = static_cast<std::uint8_t>(value & ~m_control);
    m_control = value;

    if (rising & kStoreHolding)
        m_holding = m_data;
    if ((rising & kCopyToLatch) && m_data < kLatchCount) {
        m_latches[m_data] = m_holding;
        return m_data;
    }
    return std::nullopt;
}

std::string formatLatchValues(const LatchValues &latches)
{
    std::string text;
    // Three digits and a separator at most per latch.
    text.reserve(kLatchCount * 4);
    for (std::size_t i = 0; i < latches.size(); ++i) {
        if (i != 0)
            text += ' ';
        text += std::to_string(latches[i]);
    }
    text += '\n';
    return text;
}

} // namespace inpout32
