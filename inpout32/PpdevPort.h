#pragma once

#include "PortBackend.h"

#include <string>

namespace inpout32 {

// A parallel port through the Linux ppdev driver, claimed for as long as the
// object lives. Data and control writes go straight to the port's registers
// with PPWDATA and PPWCONTROL; a failing ioctl is ignored.
class PpdevPort final : public PortBackend {
public:
    // Opens and claims `device`. Asks for exclusive use first (PPEXCL) and
    // falls back to shared use when the port cannot be had exclusively, e.g.
    // because the lp driver is registered on it. Note that PPCLAIM waits
    // while another process holds the port claimed.
    static OpenResult open(const std::string &device);

    ~PpdevPort() override;
    PpdevPort(const PpdevPort &) = delete;
    PpdevPort &operator=(const PpdevPort &) = delete;

    void writeData(std::uint8_t value) override;
    void writeControl(std::uint8_t value) override;

private:
    explicit PpdevPort(int fd);

    int m_fd;
};

} // namespace inpout32
