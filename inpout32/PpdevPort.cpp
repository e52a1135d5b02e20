#include "PpdevPort.h"

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace inpout32 {

namespace {

std::string errnoText(int error)
{
    return std::error_code(error, std::generic_category()).message();
}

class UniqueFd {
public:
    explicit UniqueFd(int fd) : m_fd(fd) { }
    ~UniqueFd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    UniqueFd(const UniqueFd &) = delete;
    UniqueFd &operator=(const UniqueFd &) = delete;

    int get() const { return m_fd; }
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

struct ClaimAttempt {
    int fd = -1; // claimed descriptor, or -1
    std::string error; // why not
    bool exclusiveWasSet = false;
};

ClaimAttempt tryClaim(const std::string &device, bool exclusive)
{
    UniqueFd fd(::open(device.c_str(), O_RDWR | O_CLOEXEC));
    if (fd.get() < 0)
        return {-1, device + ": " + errnoText(errno), false};

    // PPEXCL only takes effect at the first claim; if the driver refuses it
    // we simply claim shared.
    const bool exclusiveSet = exclusive && ::ioctl(fd.get(), PPEXCL) == 0;
    if (::ioctl(fd.get(), PPCLAIM) != 0)
        return {-1, device + ": PPCLAIM: " + errnoText(errno), exclusiveSet};
    return {fd.release(), {}, exclusiveSet};
}

} // namespace

OpenResult PpdevPort::open(const std::string &device)
{
    ClaimAttempt attempt = tryClaim(device, true);
    // Exclusive registration fails while another driver (lp, typically)
    // sits on the port; the flag sticks to the descriptor, so start afresh.
    if (attempt.fd < 0 && attempt.exclusiveWasSet)
        attempt = tryClaim(device, false);
    if (attempt.fd < 0)
        return {nullptr, attempt.error};
    return {std::unique_ptr<PortBackend>(new PpdevPort(attempt.fd)), {}};
}

PpdevPort::PpdevPort(int fd) : m_fd(fd) { }

PpdevPort::~PpdevPort()
{
    ::ioctl(m_fd, PPRELEASE);
    ::close(m_fd);
}

void PpdevPort::writeData(std::uint8_t value)
{
    unsigned char byte = value;
    (void)::ioctl(m_fd, PPWDATA, &byte);
}

void PpdevPort::writeControl(std::uint8_t value)
{
    unsigned char byte = value & 0x0F;
    (void)::ioctl(m_fd, PPWCONTROL, &byte);
}

} // namespace inpout32
