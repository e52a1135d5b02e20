// A USB HID relay board as the kernel sees one, made through /dev/uhid: the
// program under test, Debian's usbrelay and anything else on hidapi reach it
// through hidraw exactly as they reach a real board, and every command it
// takes is logged with its CLOCK_MONOTONIC time for the host to check.
//
//   lpt-fake-relay SERIAL RELAYS LOG    a board; SIGUSR1 unplugs it, SIGUSR2
//                                       plugs it back (all off, as after a
//                                       power loss), SIGTERM/SIGINT end it
//   lpt-fake-relay --stamp              copies standard input to standard
//                                       output, each line after its time
//
// Log lines, one per event:
//   TIME plug hidrawN                   the node is there (N: the kernel's)
//   TIME unplug
//   TIME get RNUM MASK                  a GET_REPORT was answered
//   TIME feature|output CMD ARG MASK    a command and the relays after it
// MASK and CMD are two hex digits, RNUM and ARG decimal.
#include "UhidFake.h"

#include <linux/uhid.h>

#include <dirent.h>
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

// The boards' firmware is V-USB's HID data example: a vendor page and one
// 8-byte feature report without report ID, 22 bytes (lsusb shows
// wDescriptorLength 22 for a real board).
const unsigned char kDescriptor[] = {
    0x06, 0x00, 0xff, // Usage Page (Vendor 0xFF00)
    0x09, 0x01, // Usage (1)
    0xa1, 0x01, // Collection (Application)
    0x15, 0x00, //   Logical Minimum (0)
    0x26, 0xff, 0x00, //   Logical Maximum (255)
    0x75, 0x08, //   Report Size (8)
    0x95, 0x08, //   Report Count (8)
    0x09, 0x00, //   Usage (0)
    0xb2, 0x02, 0x01, //   Feature (Data, Var, Abs, Buffered Bytes)
    0xc0, // End Collection
};
static_assert(sizeof(kDescriptor) == 22, "the real boards' descriptor is 22 bytes");

constexpr unsigned kVendor = 0x16c0;
constexpr unsigned kProduct = 0x05df;
constexpr int kReportSize = 8;

class Board {
public:
    Board(int fd, std::string serial, int relays, FILE *log)
        : fd_(fd), serial_(std::move(serial)), relays_(relays), log_(log)
    { }

    bool plug()
    {
        uhid_event event {};
        event.type = UHID_CREATE2;
        auto &c = event.u.create2;
        std::snprintf(reinterpret_cast<char *>(c.name), sizeof c.name, "USBRelay%d", relays_);
        // Tells the fakes' nodes apart in sysfs; hidapi reads no phys of a USB device.
        std::snprintf(reinterpret_cast<char *>(c.phys), sizeof c.phys, "usb-fake-%s/input0", serial_.c_str());
        // Real boards have no USB serial number: theirs is in the feature report.
        c.rd_size = sizeof kDescriptor;
        c.bus = 0x03; // BUS_USB
        c.vendor = kVendor;
        c.product = kProduct;
        c.version = 0x0100;
        std::memcpy(c.rd_data, kDescriptor, sizeof kDescriptor);
        state_ = 0; // a board powers up with every relay off
        plugged_ = SendEvent(fd_, event, "lpt-fake-relay");
        node_.clear();
        return plugged_;
    }

    void unplug()
    {
        if (!plugged_)
            return;
        uhid_event event {};
        event.type = UHID_DESTROY;
        SendEvent(fd_, event, "lpt-fake-relay");
        plugged_ = false;
        node_.clear();
        line("unplug");
    }

    bool plugged() const { return plugged_; }
    bool nodeKnown() const { return !node_.empty(); }

    // The kernel names the node only after the driver has bound; the log says
    // which it is so that the guest's steps can wait for it.
    void lookForNode()
    {
        DIR *dir = opendir("/sys/class/hidraw");
        if (!dir)
            return;
        const std::string wanted = "HID_PHYS=usb-fake-" + serial_ + "/input0";
        while (const dirent *entry = readdir(dir)) {
            if (entry->d_name[0] == '.')
                continue;
            const std::string path = std::string("/sys/class/hidraw/") + entry->d_name + "/device/uevent";
            FILE *f = std::fopen(path.c_str(), "r");
            if (!f)
                continue;
            char text[512];
            bool ours = false;
            while (std::fgets(text, sizeof text, f))
                ours = ours || std::strncmp(text, wanted.c_str(), wanted.size()) == 0;
            std::fclose(f);
            if (ours) {
                node_ = entry->d_name;
                line("plug " + node_);
                break;
            }
        }
        closedir(dir);
    }

    // One event from the kernel; false when /dev/uhid fails.
    bool handle()
    {
        uhid_event event {};
        const ssize_t n = read(fd_, &event, sizeof event);
        if (n < 0)
            return errno == EINTR || errno == EAGAIN;
        switch (event.type) {
        case UHID_GET_REPORT: {
            const auto &request = event.u.get_report;
            uhid_event reply {};
            reply.type = UHID_GET_REPORT_REPLY;
            reply.u.get_report_reply.id = request.id;
            // Over USB the kernel puts report number 0 (no ID) in front of
            // the board's 8 bytes; any other number is the caller's own
            // first byte, overwritten by the board's: usbrelay asks for 1
            // and finds the serial at 0..4, the relays at 7.
            unsigned char *data = reply.u.get_report_reply.data;
            const int offset = request.rnum == 0 ? 1 : 0;
            std::memcpy(data + offset, serial_.data(), serial_.size() < 5 ? serial_.size() : 5);
            data[offset + 7] = state_;
            reply.u.get_report_reply.size = static_cast<__u16>(kReportSize + offset);
            line("get " + std::to_string(request.rnum) + " " + Hex(state_));
            return SendEvent(fd_, reply, "lpt-fake-relay");
        }
        case UHID_SET_REPORT: {
            const auto &request = event.u.set_report;
            command("feature", request.data, request.size);
            uhid_event reply {};
            reply.type = UHID_SET_REPORT_REPLY;
            reply.u.set_report_reply.id = request.id;
            return SendEvent(fd_, reply, "lpt-fake-relay");
        }
        case UHID_OUTPUT:
            command("output", event.u.output.data, event.u.output.size);
            return true;
        default: // start, stop, open, close: nothing for a board to do
            return true;
        }
    }

private:
    void line(const std::string &text)
    {
        std::fprintf(log_, "%.6f %s\n", Now(), text.c_str());
        std::fflush(log_);
    }

    // A SET_REPORT's or an output report's bytes as the kernel hands them
    // over, the report number first. Over USB the kernel drops a report
    // number 0 before the data stage and sends any other along; the firmware
    // takes the data stage's first bytes as the command either way.
    void command(const char *type, const unsigned char *bytes, unsigned size)
    {
        if (size < 1)
            return;
        const unsigned char *data = bytes[0] == 0 ? bytes + 1 : bytes;
        const unsigned length = bytes[0] == 0 ? size - 1 : size;
        const unsigned code = length > 0 ? data[0] : 0;
        const unsigned relay = length > 1 ? data[1] : 0;
        const unsigned all = (1u << relays_) - 1;
        const bool inRange = relay >= 1 && relay <= static_cast<unsigned>(relays_);
        if (code == 0xff && inRange)
            state_ = static_cast<unsigned char>(state_ | (1u << (relay - 1)));
        else if (code == 0xfd && inRange)
            state_ = static_cast<unsigned char>(state_ & ~(1u << (relay - 1)));
        else if (code == 0xfe)
            state_ = static_cast<unsigned char>(all);
        else if (code == 0xfc)
            state_ = 0;
        line(std::string(type) + " " + Hex(code) + " " + std::to_string(relay) + " " + Hex(state_));
    }

    int fd_;
    std::string serial_;
    int relays_;
    FILE *log_;
    unsigned char state_ = 0;
    bool plugged_ = false;
    std::string node_;
};

int stamp()
{
    char text[4096];
    while (std::fgets(text, sizeof text, stdin)) {
        std::printf("%.6f %s", Now(), text);
        std::fflush(stdout);
    }
    return 0;
}

int board(const std::string &serial, int relays, const char *logPath)
{
    FILE *log = std::fopen(logPath, "a");
    if (!log) {
        std::fprintf(stderr, "lpt-fake-relay: %s: %s\n", logPath, std::strerror(errno));
        return 1;
    }
    sigset_t signals;
    sigemptyset(&signals);
    for (int s : {SIGUSR1, SIGUSR2, SIGTERM, SIGINT})
        sigaddset(&signals, s);
    sigprocmask(SIG_BLOCK, &signals, nullptr);
    const int signalFd = signalfd(-1, &signals, SFD_CLOEXEC);
    const int fd = open("/dev/uhid", O_RDWR | O_CLOEXEC);
    if (fd < 0 || signalFd < 0) {
        std::fprintf(stderr, "lpt-fake-relay: /dev/uhid: %s\n", std::strerror(errno));
        return 1;
    }
    Board b(fd, serial, relays, log);
    if (!b.plug())
        return 1;
    for (;;) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {signalFd, POLLIN, 0}};
        // Until the node shows, sysfs is looked at every 10 ms.
        const int timeout = b.plugged() && !b.nodeKnown() ? 10 : -1;
        if (poll(fds, 2, timeout) < 0 && errno != EINTR)
            return 1;
        if (fds[0].revents & POLLIN) {
            if (!b.handle())
                return 1;
        }
        if (fds[1].revents & POLLIN) {
            signalfd_siginfo info {};
            if (read(signalFd, &info, sizeof info) != static_cast<ssize_t>(sizeof info))
                continue;
            if (info.ssi_signo == SIGUSR1) {
                b.unplug();
            } else if (info.ssi_signo == SIGUSR2) {
                if (!b.plugged() && !b.plug())
                    return 1;
            } else {
                b.unplug();
                return 0;
            }
        }
        if (b.plugged() && !b.nodeKnown())
            b.lookForNode();
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--stamp") == 0)
        return stamp();
    const int relays = argc == 4 ? std::atoi(argv[2]) : 0;
    if (argc != 4 || std::strlen(argv[1]) != 5 || relays < 1 || relays > 8) {
        std::fprintf(stderr, "usage: lpt-fake-relay SERIAL(5 characters) RELAYS(1-8) LOG | --stamp\n");
        return 2;
    }
    return board(argv[1], relays, argv[3]);
}
