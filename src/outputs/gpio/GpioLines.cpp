/*
 * Turns an output image into the active and mask bits of one section's lines.
 */
#include "outputs/gpio/GpioLines.h"

namespace gpio {

TLineValues LineValuesOf(const TOutputImage &image, const outputs::TOutputModule &section)
{
    const auto &settings = std::get<outputs::TGpioSettings>(section.Settings);
    TLineValues values;
    for (std::size_t i = 0; i < settings.Lines.size(); ++i) {
        const std::uint64_t bit = std::uint64_t {1} << i;
        values.Mask |= bit;
        // Channels count from 1, image bits from 0: with First = 9, i = 2 tests bit 10, channel
        // 11.
        if (image.test(static_cast<std::size_t>(section.Channels.First - 1) + i))
            values.Active |= bit;
    }
    return values;
}

} // namespace gpio
