#pragma once
// Following the lamps on one board: from the states the board reads back
// and the states its channels want, the commands that bring it there. Only
// the relays that differ are switched, so a second in which nothing changed
// sends nothing, and a board that was replugged (all off) or switched by
// someone else is brought back by the commands for what it lost. Pure.
#include "outputs/usbhid/HidRelayReports.h"

#include <cstdint>
#include <vector>

namespace usbhid {

// Relays 1..Mapped are the board's channels (bit n - 1: relay n); a relay
// past them is no channel of ours and is never switched. Relays is the
// board's own count, from its product string.
struct TRelayTarget {
    std::uint8_t Wanted = 0;
    int Mapped = 0;
    int Relays = 0;
};

std::vector<TRelayCommand> PlanCommands(std::uint8_t boardState, const TRelayTarget &target);

// The relays of `mapped` as a mask: the low `mapped` bits.
std::uint8_t MappedMask(int mapped);

} // namespace usbhid
