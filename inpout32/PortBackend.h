#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace inpout32 {

// The program always addresses the first parallel port by its conventional
// addresses; whichever port we drive, these two stand for its registers.
inline constexpr int kDataAddress = 888; // 0x378
inline constexpr int kControlAddress = 890; // 0x37A

// Where the register writes end up. A write returns 0 or the errno value of
// its failure; the caller reports it, the program never learns of it
// through Out32.
class PortBackend {
public:
    virtual ~PortBackend() = default;
    virtual int writeData(std::uint8_t value) = 0;
    // Only bits 0..3 exist in the control register.
    virtual int writeControl(std::uint8_t value) = 0;
};

// One Out32 call handed to the backend.
struct RoutedWrite {
    bool routed = false; // false: neither register, nothing written
    bool control = false;
    int error = 0; // from the backend
};
RoutedWrite routeWrite(PortBackend &backend, int address, int value);

// Why a port could not be had.
enum class OpenFailure {
    None,
    Missing, // no such device or port
    Busy, // another program or driver has it
    NoAccess, // no permission on the device
    Refused, // anything else the system refused
};

// Result of trying to open and claim a real port: either a backend or the
// reason there is none ("/dev/parport0: in use by another program").
struct OpenResult {
    std::unique_ptr<PortBackend> port;
    std::string error;
    OpenFailure failure = OpenFailure::None;
    bool shared = false; // claimed without exclusive use
};

using PortOpener = std::function<OpenResult(const std::string &device)>;

} // namespace inpout32
