#pragma once
// The GPIO chips as the system shows them: the seam between the GPIO
// outputs and the kernel's character device, so that tests drive the
// outputs with chips of their own (a recording fake) and the program with
// the real ones.
//
// A chip behind a bus (a USB bridge) may take long to answer: the outputs
// call these only from threads of their own, one a section, never from the
// caller's thread. Errors are values: what went wrong, as the outputs tell
// the user.
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace gpio {

enum class TGpioFault {
    None,
    NoChip, // no chip of that name, path or label (unplugged, driver not loaded)
    NoAccess, // the node is there, the user may not open it (EACCES, EPERM)
    NoLine, // the chip has fewer lines than the section names
    Busy, // a line is held by another request (another program)
    Io, // the chip is there and did not take the request
};

struct TGpioError {
    TGpioFault Fault = TGpioFault::None;
    int Errno = 0; // the system's reason, when there is one
    int Line = -1; // the line it is about (NoLine, Busy); -1 when none
    QString Text; // for Busy the holder's consumer name; else the system's words; may be empty

    explicit operator bool() const { return Fault != TGpioFault::None; }
    static TGpioError FromErrno(int error);
};

// A chip as the kernel names it.
struct TGpioChipInfo {
    QString Path; // "/dev/gpiochip0"
    QString Name; // "gpiochip0"
    QString Label; // "cp2112_gpio", "pinctrl-bcm2711"
    int Lines = 0;
};

// What one section asks of its chip: its lines as outputs, all inactive
// from the request on; or, for an input, its lines as inputs, only read.
struct TLineRequest {
    std::vector<int> Lines; // the chip's offsets, in the section's order
    bool ActiveLow = false; // the kernel drives an active line low
    bool Input = false; // read, never driven
    QString Consumer; // shown by gpioinfo while the lines are held
};

// Lines held by one request; released, as the lines stand, when destroyed.
// One thread uses it at a time.
class TGpioLines {
public:
    virtual ~TGpioLines() = default;
    // Bit i of `mask` picks the request's i-th line; bit i of `active`
    // makes it active (on), else inactive. One call, all of them at once.
    virtual TGpioError SetValues(std::uint64_t active, std::uint64_t mask) = 0;
    // The levels of the lines in `mask` as the chip reads them, bit i the request's i-th line.
    virtual TGpioError GetValues(std::uint64_t mask, std::uint64_t &active) = 0;
};

// Shared by the sections' threads: every call is safe from any thread.
class TGpioChips {
public:
    virtual ~TGpioChips() = default;
    // The chip a section's Chip names: "gpiochip0", "/dev/gpiochip0" or a label.
    virtual TGpioError Find(const QString &chip, TGpioChipInfo &info) = 0;
    // Whether the chip's node opens for writing and the lines are there and
    // free, from what the kernel knows of them: nothing requested, no line
    // touched (--check-outputs).
    virtual TGpioError Probe(const TGpioChipInfo &chip, const std::vector<int> &lines) = 0;
    virtual TGpioError Request(
        const TGpioChipInfo &chip, const TLineRequest &request, std::unique_ptr<TGpioLines> &lines)
        = 0;
};

// The chips through the kernel's GPIO character device, uAPI v2.
std::shared_ptr<TGpioChips> MakeCharacterDeviceChips();

} // namespace gpio
