#include "PortBackend.h"

namespace inpout32 {

bool routeWrite(PortBackend &backend, int address, int value)
{
    switch (address) {
    case kDataAddress:
        backend.writeData(static_cast<std::uint8_t>(value & 0xFF));
        return true;
    case kControlAddress:
        backend.writeControl(static_cast<std::uint8_t>(value & 0x0F));
        return true;
    default:
        return false;
    }
}

} // namespace inpout32
