#pragma once
// Which lines of a section are on for the lamps: channel First drives the
// section's first line, each next channel the next, as the outputs file
// names them. Pure: the table tests check it against the lamps.
#include "outputs/OutputsFile.h"
#include "run/core/ChannelOutputs.h"

#include <cstdint>

namespace gpio {

// One SET_VALUES of a section: bit i for its i-th line.
struct TLineValues {
    std::uint64_t Active = 0;
    std::uint64_t Mask = 0; // every line of the section
};

TLineValues LineValuesOf(const TOutputImage &image, const outputs::TOutputModule &section);

} // namespace gpio
