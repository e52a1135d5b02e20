#include "outputs/usbhid/RelayPlan.h"

#include <algorithm>
#include <bit>

namespace usbhid {

std::uint8_t MappedMask(int mapped)
{
    const int count = std::clamp(mapped, 0, MaxRelays);
    return static_cast<std::uint8_t>((1U << count) - 1U);
}

std::vector<TRelayCommand> PlanCommands(std::uint8_t boardState, const TRelayTarget &target)
{
    const std::uint8_t mask = MappedMask(std::min(target.Mapped, target.Relays));
    const std::uint8_t wanted = target.Wanted & mask;
    const std::uint8_t differ = (boardState ^ wanted) & mask;
    std::vector<TRelayCommand> commands;
    if (differ == 0)
        return commands;
    // All off in one report when the board is all ours and more than one
    // relay goes off: every relay is then off after one write, not some.
    const bool allOurs = target.Relays > 0 && mask == MappedMask(target.Relays);
    if (wanted == 0 && allOurs && std::popcount(static_cast<unsigned>(boardState & mask)) > 1) {
        commands.push_back(TRelayCommand::AllOffCommand());
        return commands;
    }
    // Offs before ons: a moment with fewer relays on, never more.
    for (int relay = 1; relay <= MaxRelays; ++relay) {
        const auto bit = static_cast<std::uint8_t>(1U << (relay - 1));
        if ((differ & bit) && !(wanted & bit))
            commands.push_back(TRelayCommand::SwitchOff(relay));
    }
    for (int relay = 1; relay <= MaxRelays; ++relay) {
        const auto bit = static_cast<std::uint8_t>(1U << (relay - 1));
        if ((differ & bit) && (wanted & bit))
            commands.push_back(TRelayCommand::SwitchOn(relay));
    }
    return commands;
}

} // namespace usbhid
