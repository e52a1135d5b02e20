/*
 * Sends one address and value pair to the matching backend register, keeping 8 bits for data and 4
 * for control.
 */
#include "PortBackend.h"

namespace inpout32 {

RoutedWrite routeWrite(PortBackend &backend, int address, int value)
{
    switch (address) {
    case kDataAddress:
        return {true, false, backend.writeData(static_cast<std::uint8_t>(value & 0xFF))};
    case kControlAddress:
        return {true, true, backend.writeControl(static_cast<std::uint8_t>(value & 0x0F))};
    default:
        return {};
    }
}

} // namespace inpout32
