// Runs inside the test's virtual machine: loads the port library the way the
// program does and switches the board through the program's own latch
// protocol (TLatchPort), one command after another:
//
//   lpt-vm-driver LIBRARY COMMAND...
//     load              dlopen LIBRARY, bind Out32 (and PortDescription)
//     unload            dlclose it: the port is released
//     describe:TAG      print "@@ TAG backend=.. reason=.. shared=.. device=.. detail=.."
//     alloff | on:N | off:N   all channels off, channel N (1..104) on or off
//     mark:N            write N to the port's status register (0x379): the
//                       board never sees it, QEMU's trace shows it, so the
//                       host can cut the trace into the steps
//     touch:FILE        create FILE (tells the guest script a step is done)
//     wait:FILE         wait until FILE exists
//
//   lpt-vm-driver --foreign DEVICE RELEASE_FILE READY_FILE
//     another program on the port: claims it shared through ppdev, without
//     our library and its lock, and holds it until RELEASE_FILE exists
//
// Exit status 0, or 1 with the reason on stderr.
#include "inpout32.h"
#include "outputs/latch/LatchPort.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include <dlfcn.h>
#include <fcntl.h>
#include <linux/ppdev.h>
#include <sys/io.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr unsigned short kStatusRegister = 0x379;

int fail(const std::string &why)
{
    std::fprintf(stderr, "lpt-vm-driver: %s\n", why.c_str());
    return 1;
}

bool exists(const std::string &file)
{
    struct stat st { };
    return ::stat(file.c_str(), &st) == 0;
}

void waitFor(const std::string &file)
{
    while (!exists(file))
        ::usleep(10000);
}

void touch(const std::string &file)
{
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0)
        ::close(fd);
}

bool mark(unsigned value)
{
    if (::ioperm(kStatusRegister, 1, 1) != 0)
        return false;
    ::outb(static_cast<unsigned char>(value), kStatusRegister);
    return true;
}

void describe(PortDescriptionFunction function, const std::string &tag)
{
    Inpout32Description d {};
    if (!function) {
        std::printf("@@ %s no description\n", tag.c_str());
    } else if (function(&d, sizeof d) != 0) {
        std::printf("@@ %s description refused\n", tag.c_str());
    } else {
        std::printf("@@ %s backend=%d reason=%d shared=%d failures=%u device=%s detail=%s\n", tag.c_str(), d.backend,
            d.reason, d.shared, d.writeFailures, d.device, d.detail);
    }
    std::fflush(stdout);
}

int foreign(const char *device, const std::string &release, const std::string &ready)
{
    const int fd = ::open(device, O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return fail(std::string(device) + ": " + std::strerror(errno));
    if (::ioctl(fd, PPCLAIM) != 0)
        return fail(std::string("PPCLAIM: ") + std::strerror(errno));
    touch(ready);
    waitFor(release);
    ::ioctl(fd, PPRELEASE);
    ::close(fd);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 5 && std::string_view(argv[1]) == "--foreign")
        return foreign(argv[2], argv[3], argv[4]);
    if (argc < 2)
        return fail("usage: lpt-vm-driver LIBRARY COMMAND... | --foreign DEVICE RELEASE_FILE READY_FILE");

    void *library = nullptr;
    PortDescriptionFunction description = nullptr;
    TLatchPort port;
    for (int i = 2; i < argc; ++i) {
        const std::string command = argv[i];
        const auto colon = command.find(':');
        const std::string verb = command.substr(0, colon);
        const std::string argument = colon == std::string::npos ? std::string() : command.substr(colon + 1);
        if (verb == "load") {
            library = ::dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
            if (!library)
                return fail(::dlerror());
            port.Bind(reinterpret_cast<TOut32>(::dlsym(library, "Out32")));
            description = reinterpret_cast<PortDescriptionFunction>(::dlsym(library, "PortDescription"));
            if (!port.Bound())
                return fail("no Out32");
        } else if (verb == "unload") {
            port.Bind(nullptr);
            description = nullptr;
            if (library)
                ::dlclose(library);
            library = nullptr;
        } else if (verb == "describe") {
            describe(description, argument);
        } else if (verb == "alloff") {
            port.AllChannelsOff();
        } else if (verb == "on" || verb == "off") {
            port.WriteChannel(std::atoi(argument.c_str()) - 1, verb == "on");
        } else if (verb == "mark") {
            if (!mark(static_cast<unsigned>(std::strtoul(argument.c_str(), nullptr, 0))))
                return fail(std::string("ioperm: ") + std::strerror(errno));
        } else if (verb == "touch") {
            touch(argument);
        } else if (verb == "wait") {
            waitFor(argument);
        } else {
            return fail("unknown command " + command);
        }
    }
    if (library)
        ::dlclose(library);
    return 0;
}
