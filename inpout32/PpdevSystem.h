#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace inpout32 {

// The system calls that take and drive a ppdev port, behind an interface so
// that tests can play the kernel. Each returns 0 or the errno value of its
// failure.
class PpdevSystem {
public:
    virtual ~PpdevSystem() = default;

    virtual int open(const std::string &device, int &fd) = 0;
    virtual void close(int fd) = 0;
    // flock(LOCK_EX | LOCK_NB): EWOULDBLOCK while another open file holds it.
    virtual int lock(int fd) = 0;
    // PPEXCL when `exclusive`, then PPCLAIM. Never waits for ever: a claim
    // that does not finish in time is given up with ETIMEDOUT.
    virtual int claim(int fd, bool exclusive) = 0;
    virtual void release(int fd) = 0;
    virtual int writeData(int fd, std::uint8_t value) = 0;
    virtual int writeControl(int fd, std::uint8_t value) = 0;
};

// The kernel's ppdev driver.
class KernelPpdev final : public PpdevSystem {
public:
    // How long a claim may take. A free port is claimed in microseconds;
    // one held by another driver would keep PPCLAIM waiting, and with it
    // every ppdev call of every program (the driver serialises them all).
    static constexpr std::chrono::milliseconds kClaimLimit {2000};

    static KernelPpdev &instance();

    int open(const std::string &device, int &fd) override;
    void close(int fd) override;
    int lock(int fd) override;
    int claim(int fd, bool exclusive) override;
    void release(int fd) override;
    int writeData(int fd, std::uint8_t value) override;
    int writeControl(int fd, std::uint8_t value) override;
};

} // namespace inpout32
