/*
 * Turns lamp states into the outputs' bit image, channel n at bit n - 1: channels 1 and 3 lit give
 * binary 101.
 */
#include "run/core/ChannelOutputs.h"

#include <algorithm>

TOutputImage OutputImageOfLamps(const TChannelStates &states, int channelCount)
{
    TOutputImage image;
    const int last = std::min(channelCount, MaxChannelNumber);
    for (int channel = 1; channel <= last; ++channel)
        if (states[static_cast<std::size_t>(channel)] == csOn)
            image.set(static_cast<std::size_t>(channel - 1));
    return image;
}
