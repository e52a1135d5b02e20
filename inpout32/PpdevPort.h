#pragma once

#include "PortBackend.h"
#include "PortChoice.h"
#include "PpdevSystem.h"

#include <string>

namespace inpout32 {

// A parallel port through the Linux ppdev driver, ours alone for as long as
// the object lives. Data and control writes go straight to the port's
// registers with PPWDATA and PPWCONTROL.
class PpdevPort final : public PortBackend {
public:
    // Takes `device`, in this order, and gives up at the first refusal:
    // 1. An exclusive flock on the device, held until the port is let go:
    //    a second program of ours gives up here, before it could wait in
    //    the kernel's claim (which would stall our writes as well).
    // 2. Exclusive use (PPEXCL, PPCLAIM). Nobody else can then claim the
    //    port, so neither can we ever be kept waiting for it.
    // 3. If another driver (lp, typically) is registered on the port, a
    //    shared claim; not made while the kernel lists another device as
    //    holding the port, and given up if it does not finish in time.
    // `roots` is where the kernel's parport listing is read.
    static OpenResult open(const std::string &device, const SystemRoots &roots, PpdevSystem &system);
    static OpenResult open(const std::string &device) { return open(device, SystemRoots {}, KernelPpdev::instance()); }

    ~PpdevPort() override;
    PpdevPort(const PpdevPort &) = delete;
    PpdevPort &operator=(const PpdevPort &) = delete;

    int writeData(std::uint8_t value) override;
    int writeControl(std::uint8_t value) override;

private:
    PpdevPort(PpdevSystem &system, int lockFd, int fd);

    PpdevSystem &m_system;
    int m_lockFd;
    int m_fd;
};

// What the kernel lists as holding the port now (the file
// /proc/sys/dev/parport/NAME/devices/active), "none" when nobody does;
// nothing when it lists no such port.
std::optional<std::string> activeDevice(const SystemRoots &roots, const std::string &portName);

} // namespace inpout32
