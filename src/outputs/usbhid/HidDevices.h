#pragma once
// The USB relay boards as the system shows them: the seam between the
// boards' outputs and hidapi, so that tests drive the outputs with boards of
// their own (a recording fake) and the program with the real ones.
//
// Every call may block: a board that hangs holds up the thread that called
// it, for as long as the kernel lets it. The outputs call these only from
// threads of their own, one a board, never from the caller's thread. Errors
// are values: what went wrong, as the outputs tell the user.
#include "outputs/usbhid/HidRelayReports.h"

#include <QString>

#include <memory>
#include <vector>

namespace usbhid {

enum class THidFault {
    None,
    NotPresent, // no such device (unplugged, or gone while in use)
    NoAccess, // the node is there, the user may not open it (EACCES, EPERM)
    Io, // the device is there and did not take the request
};

struct THidError {
    THidFault Fault = THidFault::None;
    int Errno = 0; // the system's reason, when there is one
    QString Text; // the system's or hidapi's own words; may be empty

    explicit operator bool() const { return Fault != THidFault::None; }
    static THidError FromErrno(int error, const QString &text = {});
};

// One relay board of 16c0:05df as enumeration lists it: no I/O on it yet.
struct THidDeviceInfo {
    QString Path; // "/dev/hidraw3"
    QString Product; // "USBRelay8"
};

// An open board. One thread uses it at a time.
class THidBoard {
public:
    virtual ~THidBoard() = default;
    // One command report (report ID 0 first), as a feature report.
    virtual THidError Send(const TCommandReport &report) = 0;
    // Feature report 1: the serial and the relays' states.
    virtual THidError Read(TStateReport &report) = 0;
};

// Shared by the boards' threads: every call is safe from any thread.
class THidDevices {
public:
    virtual ~THidDevices() = default;
    // Every board of 16c0:05df, in the system's order.
    virtual std::vector<THidDeviceInfo> Enumerate() = 0;
    virtual THidError Open(const QString &path, std::unique_ptr<THidBoard> &board) = 0;
};

// The boards through hidapi's hidraw backend.
std::shared_ptr<THidDevices> MakeHidApiDevices();

} // namespace usbhid
