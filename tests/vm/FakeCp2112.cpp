// A CP2112 (Silicon Labs' USB HID to SMBus and GPIO bridge) as the kernel
// sees one, made through /dev/uhid: the kernel's own hid-cp2112 driver binds
// it and registers a gpiochip of its 8 lines, so that the program under
// test and Debian's gpiod tools reach real GPIO lines through the kernel's
// character device. The fake answers the driver's feature reports and logs
// every change of the lines with its CLOCK_MONOTONIC time for the host.
//
//   lpt-fake-cp2112 LOG [INPUTS]   a bridge; INPUTS (two hex digits) is what
//                                  its lines read while they are inputs;
//                                  SIGTERM/SIGINT end it
//
// Log lines, one per event:
//   TIME plug                       the device was created
//   TIME config DIR PUSHPULL        a GPIO configuration was set
//   TIME set VALUE MASK LATCH       a GPIO set: the lines in MASK to VALUE,
//                                   the output latch after it
// All values are two hex digits, bit n for line n.
#include "UhidFake.h"

#include <linux/uhid.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

using uhidfake::Hex;
using uhidfake::Now;
using uhidfake::SendEvent;

// Feature reports with IDs, as a vendor page; the driver asks for them by
// number and the descriptor only has to parse.
const unsigned char kDescriptor[] = {
    0x06, 0x00, 0xff, // Usage Page (Vendor 0xFF00)
    0x09, 0x01, // Usage (1)
    0xa1, 0x01, // Collection (Application)
    0x15, 0x00, //   Logical Minimum (0)
    0x26, 0xff, 0x00, //   Logical Maximum (255)
    0x75, 0x08, //   Report Size (8)
    0x85, 0x02, 0x95, 0x04, 0x09, 0x02, 0xb1, 0x02, //   Report 2, 4 bytes: GPIO configuration
    0x85, 0x03, 0x95, 0x01, 0x09, 0x03, 0xb1, 0x02, //   Report 3, 1 byte: GPIO get
    0x85, 0x04, 0x95, 0x02, 0x09, 0x04, 0xb1, 0x02, //   Report 4, 2 bytes: GPIO set
    0x85, 0x05, 0x95, 0x02, 0x09, 0x05, 0xb1, 0x02, //   Report 5, 2 bytes: version
    0x85, 0x06, 0x95, 0x0d, 0x09, 0x06, 0xb1, 0x02, //   Report 6, 13 bytes: SMBus configuration
    0xc0, // End Collection
};

constexpr unsigned kVendor = 0x10c4;
constexpr unsigned kProduct = 0xea90;

class Bridge {
public:
    Bridge(int fd, FILE *log, unsigned inputs) : fd_(fd), log_(log), inputs_(inputs) { }

    bool plug()
    {
        uhid_event event {};
        event.type = UHID_CREATE2;
        auto &c = event.u.create2;
        std::snprintf(reinterpret_cast<char *>(c.name), sizeof c.name, "Fake CP2112");
        std::snprintf(reinterpret_cast<char *>(c.phys), sizeof c.phys, "usb-fake-cp2112/input0");
        c.rd_size = sizeof kDescriptor;
        c.bus = 0x03; // BUS_USB
        c.vendor = kVendor;
        c.product = kProduct;
        c.version = 0x0100;
        std::memcpy(c.rd_data, kDescriptor, sizeof kDescriptor);
        if (!SendEvent(fd_, event, "lpt-fake-cp2112"))
            return false;
        line("plug");
        return true;
    }

    void unplug()
    {
        uhid_event event {};
        event.type = UHID_DESTROY;
        SendEvent(fd_, event, "lpt-fake-cp2112");
    }

    bool handle()
    {
        uhid_event event {};
        const ssize_t n = read(fd_, &event, sizeof event);
        if (n < 0)
            return errno == EINTR || errno == EAGAIN;
        switch (event.type) {
        case UHID_GET_REPORT:
            return answer(event.u.get_report.id, event.u.get_report.rnum);
        case UHID_SET_REPORT: {
            take(event.u.set_report.data, event.u.set_report.size);
            uhid_event reply {};
            reply.type = UHID_SET_REPORT_REPLY;
            reply.u.set_report_reply.id = event.u.set_report.id;
            return SendEvent(fd_, reply, "lpt-fake-cp2112");
        }
        default: // start, stop, open, close, output: nothing for the bridge to do
            return true;
        }
    }

private:
    // The report's bytes, its number first, as the driver counts them.
    bool answer(__u32 id, unsigned rnum)
    {
        uhid_event reply {};
        reply.type = UHID_GET_REPORT_REPLY;
        reply.u.get_report_reply.id = id;
        unsigned char *data = reply.u.get_report_reply.data;
        data[0] = static_cast<unsigned char>(rnum);
        unsigned size = 0;
        switch (rnum) {
        case 0x02: // direction, push-pull, special functions, clock divider
            data[1] = static_cast<unsigned char>(direction_);
            data[2] = static_cast<unsigned char>(pushPull_);
            size = 5;
            break;
        case 0x03: // outputs read back their latch, inputs what they are given
            data[1] = static_cast<unsigned char>((latch_ & direction_) | (inputs_ & ~direction_));
            size = 2;
            break;
        case 0x05: // part number, firmware version
            data[1] = 0x0c;
            data[2] = 0x02;
            size = 3;
            break;
        case 0x06: // SMBus: 100 kHz, address 2, timeouts off
            data[1] = 0x00;
            data[2] = 0x01;
            data[3] = 0x86;
            data[4] = 0xa0;
            data[5] = 0x02;
            size = 14;
            break;
        case 0x20: // the lock byte: every field still writable
            data[1] = 0xff;
            size = 2;
            break;
        default:
            reply.u.get_report_reply.err = EIO;
            break;
        }
        reply.u.get_report_reply.size = static_cast<__u16>(size);
        return SendEvent(fd_, reply, "lpt-fake-cp2112");
    }

    void take(const unsigned char *data, unsigned size)
    {
        if (size >= 3 && data[0] == 0x02) {
            direction_ = data[1];
            pushPull_ = data[2];
            line("config " + Hex(direction_) + " " + Hex(pushPull_));
        } else if (size >= 3 && data[0] == 0x04) {
            latch_ = (latch_ & ~static_cast<unsigned>(data[2])) | (data[1] & data[2]);
            line("set " + Hex(data[1]) + " " + Hex(data[2]) + " " + Hex(latch_));
        }
    }

    void line(const std::string &text)
    {
        std::fprintf(log_, "%.6f %s\n", Now(), text.c_str());
        std::fflush(log_);
    }

    int fd_;
    FILE *log_;
    unsigned inputs_;
    unsigned direction_ = 0; // every line an input at power-up
    unsigned pushPull_ = 0;
    unsigned latch_ = 0xff; // the chip's output latch resets high
};

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: lpt-fake-cp2112 LOG [INPUTS]\n");
        return 2;
    }
    const unsigned inputs = argc == 3 ? static_cast<unsigned>(std::strtoul(argv[2], nullptr, 16)) : 0;
    FILE *log = std::fopen(argv[1], "a");
    if (!log) {
        std::fprintf(stderr, "lpt-fake-cp2112: %s: %s\n", argv[1], std::strerror(errno));
        return 1;
    }
    sigset_t signals;
    sigemptyset(&signals);
    for (int s : {SIGTERM, SIGINT})
        sigaddset(&signals, s);
    sigprocmask(SIG_BLOCK, &signals, nullptr);
    const int signalFd = signalfd(-1, &signals, SFD_CLOEXEC);
    const int fd = open("/dev/uhid", O_RDWR | O_CLOEXEC);
    if (fd < 0 || signalFd < 0) {
        std::fprintf(stderr, "lpt-fake-cp2112: /dev/uhid: %s\n", std::strerror(errno));
        return 1;
    }
    Bridge bridge(fd, log, inputs);
    if (!bridge.plug())
        return 1;
    for (;;) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {signalFd, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0 && errno != EINTR)
            return 1;
        if ((fds[0].revents & POLLIN) && !bridge.handle())
            return 1;
        if (fds[1].revents & POLLIN) {
            bridge.unplug();
            return 0;
        }
    }
}
