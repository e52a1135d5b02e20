#include "PpdevSystem.h"

#include "BoundedCall.h"

#include <cerrno>

#include <fcntl.h>
#include <linux/ppdev.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace inpout32 {

namespace {

int result(int rc)
{
    return rc == 0 ? 0 : errno;
}

} // namespace

KernelPpdev &KernelPpdev::instance()
{
    static KernelPpdev kernel;
    return kernel;
}

int KernelPpdev::open(const std::string &device, int &fd)
{
    fd = ::open(device.c_str(), O_RDWR | O_CLOEXEC);
    return fd < 0 ? errno : 0;
}

void KernelPpdev::close(int fd)
{
    ::close(fd);
}

int KernelPpdev::lock(int fd)
{
    int rc = 0;
    while ((rc = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) { }
    return result(rc);
}

int KernelPpdev::claim(int fd, bool exclusive)
{
    // In a child of ours, so that a claim the kernel keeps waiting cannot
    // keep us: the claim belongs to the open file, which the child shares.
    return callWithin(kClaimLimit, [fd, exclusive] {
        // PPEXCL only fails on a descriptor that is no ppdev one, which
        // PPCLAIM then says better.
        if (exclusive)
            (void)::ioctl(fd, PPEXCL);
        return ::ioctl(fd, PPCLAIM) == 0 ? 0 : errno;
    });
}

void KernelPpdev::release(int fd)
{
    (void)::ioctl(fd, PPRELEASE);
}

int KernelPpdev::writeData(int fd, std::uint8_t value)
{
    unsigned char byte = value;
    return result(::ioctl(fd, PPWDATA, &byte));
}

int KernelPpdev::writeControl(int fd, std::uint8_t value)
{
    unsigned char byte = value & 0x0F;
    return result(::ioctl(fd, PPWCONTROL, &byte));
}

} // namespace inpout32
