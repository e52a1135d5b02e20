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

// Where the register writes end up. Writes are fire-and-forget: a backend
// swallows its own failures, the caller has nobody to tell.
class PortBackend {
public:
    virtual ~PortBackend() = default;
    virtual void writeData(std::uint8_t value) = 0;
    // Only bits 0..3 exist in the control register.
    virtual void writeControl(std::uint8_t value) = 0;
};

// Hands one Out32 call to the backend. Returns false (and writes nothing)
// when the address is neither register.
bool routeWrite(PortBackend &backend, int address, int value);

// Result of trying to open and claim a real port: either a backend or the
// reason there is none ("/dev/parport0: Permission denied").
struct OpenResult {
    std::unique_ptr<PortBackend> port;
    std::string error;
};

using PortOpener = std::function<OpenResult(const std::string &device)>;

} // namespace inpout32
