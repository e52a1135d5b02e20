#pragma once
// What the state grid shows of each channel, and the run's finished counter.
#include "channels/core/Channels.h"

#include <array>
#include <cstdint>

// Display states of a channel; each is also the image the state grid draws.
enum TChannelState : std::int32_t { csInactive = 0, csOff = 1, csOn = 2 };

// Entry 0: the run's finished counter; entry n: the display state of channel n.
using TChannelStates = std::array<std::int32_t, MaxChannelNumber + 2>;
