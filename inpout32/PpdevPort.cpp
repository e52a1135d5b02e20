/*
 * Takes a parallel port in steps and, once it is held, passes register writes to the system
 * interface. Opening uses two descriptors on the same device: one carries the lock, the other the
 * claim. Scoped owners close both on each early return, and success hands them to the port object,
 * whose destructor gives them back. Refusals become a failure kind plus a text that starts with
 * the device, with the kernel's listing consulted where the errno value alone is ambiguous.
 */
#include "PpdevPort.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace inpout32 {

namespace {

namespace fs = std::filesystem;

std::string errnoText(int error)
{
    return std::error_code(error, std::generic_category()).message();
}

// Closes its descriptor unless handed on.
class Descriptor {
public:
    explicit Descriptor(PpdevSystem &system) : m_system(system) { }
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;

    int open(const std::string &device)
    {
        // The old descriptor is closed before the new open, so reopening never holds two at once.
        // If the open then fails, m_fd stays -1 and there is nothing left to close.
        reset();
        int fd = -1;
        const int error = m_system.open(device, fd);
        if (error == 0)
            m_fd = fd;
        return error;
    }
    int get() const { return m_fd; }
    int release()
    {
        // Hands the descriptor to the caller; with m_fd at -1 the destructor no longer closes it.
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    void reset()
    {
        if (m_fd >= 0)
            m_system.close(m_fd);
        m_fd = -1;
    }

private:
    PpdevSystem &m_system;
    int m_fd = -1;
};

OpenResult failed(OpenFailure failure, std::string error)
{
    OpenResult result;
    result.failure = failure;
    result.error = std::move(error);
    return result;
}

OpenResult openFailed(const std::string &device, int error)
{
    OpenFailure failure = OpenFailure::Refused;
    switch (error) {
    case ENOENT:
    case ENXIO:
    case ENODEV:
    case ENOTDIR:
        failure = OpenFailure::Missing;
        break;
    case EACCES:
    case EPERM:
    case EROFS:
        failure = OpenFailure::NoAccess;
        break;
    case EBUSY:
        failure = OpenFailure::Busy;
        break;
    default:
        break;
    }
    return failed(failure, device + ": " + errnoText(error));
}

// "parport0" for /dev/parport0, also when reached through a link.
std::string portNameOf(const std::string &device)
{
    std::error_code ec;
    const fs::path resolved = fs::canonical(device, ec);
    // If the path can't be resolved, its last component as given is used instead.
    return (ec ? fs::path(device) : resolved).filename().native();
}

// A shared claim refused with ENXIO: the port is taken for exclusive use,
// or there is no such port at all.
OpenResult sharedClaimRefused(const std::string &device, const SystemRoots &roots, const std::string &name)
{
    std::error_code ec;
    // exists() gives false on an error, so the order of the tests matters. A listed port must be
    // taken; a listing without this port means it is missing; with no listing at all the two can't
    // be told apart, and the errno text is reported as it is.
    if (fs::exists(parportListing(roots) / name, ec))
        return failed(OpenFailure::Busy, device + ": taken for exclusive use by another program");
    if (fs::exists(parportListing(roots), ec))
        return failed(OpenFailure::Missing, device + ": no such parallel port");
    return failed(OpenFailure::Refused, device + ": PPCLAIM: " + errnoText(ENXIO));
}

} // namespace

std::optional<std::string> activeDevice(const SystemRoots &roots, const std::string &portName)
{
    std::ifstream in(parportListing(roots) / portName / "devices" / "active");
    std::string holder;
    if (!in || !std::getline(in, holder))
        return std::nullopt;
    while (!holder.empty() && (holder.back() == ' ' || holder.back() == '\t' || holder.back() == '\r'))
        holder.pop_back();
    return holder;
}

OpenResult PpdevPort::open(const std::string &device, const SystemRoots &roots, PpdevSystem &system)
{
    // Kept apart from the claiming descriptor because an flock belongs to the open file: the
    // reopening below would drop the lock if both were one. Being declared first, it is also
    // closed last on an early return.
    Descriptor lock(system);
    if (const int error = lock.open(device))
        return openFailed(device, error);
    if (const int error = system.lock(lock.get())) {
        if (error == EWOULDBLOCK)
            return failed(OpenFailure::Busy, device + ": in use by another program");
        return failed(OpenFailure::Refused, device + ": flock: " + errnoText(error));
    }

    Descriptor port(system);
    if (const int error = port.open(device))
        return openFailed(device, error);
    int error = system.claim(port.get(), true);
    bool shared = false;
    if (error == ENXIO) {
        // Exclusive use is refused while another driver is registered on
        // the port. PPEXCL sticks to the open file, so a fresh one claims
        // shared, but only a port that nobody holds: the claim would wait.
        const std::string name = portNameOf(device);
        // With no listing to read, holder is empty and the shared claim is still tried, with the
        // claim's time limit as the remaining protection against waiting.
        if (const auto holder = activeDevice(roots, name); holder && *holder != "none")
            return failed(OpenFailure::Busy, device + ": held by " + *holder);
        // Replaces the descriptor that was marked exclusive; the lock descriptor is untouched, so
        // the port stays reserved among users of that lock.
        if (const int reopened = port.open(device))
            return openFailed(device, reopened);
        error = system.claim(port.get(), false);
        shared = true;
        if (error == ENXIO)
            return sharedClaimRefused(device, roots, name);
    }
    // Reached from either claim, exclusive or shared.
    if (error == ETIMEDOUT)
        return failed(OpenFailure::Busy, device + ": PPCLAIM did not finish: another program holds the port");
    if (error)
        return failed(OpenFailure::Refused, device + ": PPCLAIM: " + errnoText(error));

    OpenResult result;
    // Plain new is needed because the constructor is private and std::make_unique couldn't call
    // it. From here on the port object closes both descriptors.
    result.port = std::unique_ptr<PortBackend>(new PpdevPort(system, lock.release(), port.release()));
    result.shared = shared;
    return result;
}

PpdevPort::PpdevPort(PpdevSystem &system, int lockFd, int fd) : m_system(system), m_lockFd(lockFd), m_fd(fd) { }

PpdevPort::~PpdevPort()
{
    // The claim is given up while its descriptor is still open, since the call needs it.
    m_system.release(m_fd);
    m_system.close(m_fd);
    // The lock goes last, so a program that tries next finds the port released.
    m_system.close(m_lockFd);
}

int PpdevPort::writeData(std::uint8_t value)
{
    return m_system.writeData(m_fd, value);
}

int PpdevPort::writeControl(std::uint8_t value)
{
    return m_system.writeControl(m_fd, value & 0x0F);
}

} // namespace inpout32
