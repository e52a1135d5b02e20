#pragma once
// The outputs file: which boards drive the run's channels, one INI section
// per module, read through the profile layer. Section names are the user's
// own (they name the module in every message); every section says its Kind,
// and each kind has keys of its own besides Channels:
//
//     [Module 1]
//     Kind=modbus-tcp
//     Host=192.168.1.50
//     Port=502
//     Unit=1
//     FirstCoil=0
//     Channels=1-16
//
// Channels=A-B maps channel A to the module's first output, A+1 to the next,
// up to B. Channels no module maps are driven nowhere. A file with a fault
// is refused whole, with a message naming the file, the section and the key:
// half a set of outputs never drives a run.
#include "run/core/RunInputs.h"

#include <QString>
#include <QStringList>

#include <variant>
#include <vector>

namespace outputs {

struct TChannelRange {
    int First = 0;
    int Last = 0;
    int Count() const { return Last - First + 1; }
    bool Overlaps(const TChannelRange &other) const { return First <= other.Last && other.First <= Last; }
    QString Text() const; // "1-16"
};

// Kind=modbus-tcp: a relay module on the network; channel First drives coil
// FirstCoil, and each next channel the next coil.
struct TModbusTcpSettings {
    static constexpr int DefaultPort = 502;
    static constexpr int DefaultUnit = 1;
    QString Host;
    int Port = DefaultPort;
    int Unit = DefaultUnit;
    int FirstCoil = 0;
};

// Kind=usb-hid-relay: a USB HID relay board, found by its five-character
// serial; channel First drives relay 1. How many relays the board has is
// known only once it is found, so the file does not limit the range.
struct TUsbHidRelaySettings {
    static constexpr int SerialLength = 5;
    QString Serial;
};

// Kind=modbus-rtu: a relay board on an RS-485 bus (Device, through a
// USB-RS485 adapter or a serial port), told apart from the bus's other
// boards by its Unit; channel First drives coil (or holding register)
// FirstCoil. Every section that names a Device gives the same line
// settings: one bus has one baud rate and one frame.
struct TModbusRtuSettings {
    static constexpr int DefaultBaud = 9600;
    static constexpr int DefaultUnit = 1;
    enum class TParity { None, Even, Odd };
    // Coils, or holding registers (one a relay, 1 = on) for boards that take them.
    enum class TRegisters { Coils, Holding };
    QString Device;
    int Baud = DefaultBaud;
    TParity Parity = TParity::None;
    int StopBits = 1;
    int Unit = DefaultUnit;
    int FirstCoil = 0;
    TRegisters Registers = TRegisters::Coils;

    bool SameLine(const TModbusRtuSettings &other) const
    {
        return Baud == other.Baud && Parity == other.Parity && StopBits == other.StopBits;
    }
    QString LineText() const; // "9600 8N1"
};

// Kind=gpio: lines of one GPIO chip (a relay HAT), held in one request of
// the kernel's character device; channel First drives the first line named,
// each next channel the next. Chip is the chip's name, its /dev path or its
// label; with ActiveLow a line that is on is driven low.
struct TGpioSettings {
    // The kernel takes at most this many lines in one request.
    static constexpr int MaxLines = 64;
    QString Chip;
    std::vector<int> Lines; // in the order named; as many as channels
    bool ActiveLow = false;
};

using TModuleSettings = std::variant<TModbusTcpSettings, TUsbHidRelaySettings, TModbusRtuSettings, TGpioSettings>;

// Kind=modbus-tcp-input: one discrete input of a module on the network (read
// with function 2), or one of its coils with Register=coil (function 1).
struct TModbusTcpInputSettings {
    QString Host;
    int Port = TModbusTcpSettings::DefaultPort;
    int Unit = TModbusTcpSettings::DefaultUnit;
    int Input = 0;
    bool Coil = false;
};

// Kind=modbus-rtu-input: one discrete input (or coil) of a board on a
// Modbus RTU bus, the bus's keys as for Kind=modbus-rtu (FirstCoil and
// Registers unused).
struct TModbusRtuInputSettings {
    TModbusRtuSettings Bus;
    int Input = 0;
    bool Coil = false;
};

// Kind=gpio-input: one line of a GPIO chip, requested as an input; Chip as
// for Kind=gpio.
struct TGpioInputSettings {
    QString Chip;
    int Line = 0;
};

// A new kind of input is one more settings type here, its entry in the
// outputs file's table of input kinds, and its reader (outputs/InputReader.h).
using TInputSettings = std::variant<TModbusTcpInputSettings, TGpioInputSettings, TModbusRtuInputSettings>;

// An input section: what a press does, and whether low is active.
struct TInputSection {
    QString Section;
    TInputAction Action = TInputAction::Start;
    bool ActiveLow = false;
    TInputSettings Settings;

    QString KindName() const; // as in the file: "modbus-tcp-input"
    QString Where() const; // "192.168.1.50:502, вход 3", "…, катушка 3", "gpiochip0 линия 5", "/dev/ttyUSB0 9600 8N1,
                           // unit 3, вход 2"
};

struct TOutputModule {
    QString Section; // the section's name as the file spells it
    TChannelRange Channels;
    TModuleSettings Settings;

    QString KindName() const; // as in the file: "modbus-tcp"
    // "192.168.1.50:502", "USB HURTM", "/dev/ttyUSB0 9600 8N1, unit 3", "gpiochip0 линии 0-7"
    QString Address() const;
};

enum class TOutputsReadOutcome { Loaded, Unreadable, Malformed };

struct TOutputsFile {
    TOutputsReadOutcome Outcome = TOutputsReadOutcome::Unreadable;
    QString Message; // why not loaded; empty when loaded
    std::vector<TOutputModule> Modules; // in file order; empty unless loaded
    std::vector<TInputSection> Inputs; // in file order; empty unless loaded
};

TOutputsFile ReadOutputsFile(const QString &fileName);
// The same over bytes already read (tests, fuzzers): as if `fileName` held them.
TOutputsFile ReadOutputsBytes(const QString &fileName, const QByteArray &bytes);

// The modules of one kind, in file order.
template<typename Settings> std::vector<TOutputModule> ModulesOfKind(const std::vector<TOutputModule> &modules)
{
    std::vector<TOutputModule> chosen;
    for (const TOutputModule &module : modules)
        if (std::holds_alternative<Settings>(module.Settings))
            chosen.push_back(module);
    return chosen;
}

// "0-7", "17,27,22", "0-3,8": lines as the messages give them, runs joined.
QString LinesText(const std::vector<int> &lines);

// "1 модуль", "3 модуля", "5 модулей": the noun's form that goes with n.
QString CountedNoun(int n, const QString &one, const QString &few, const QString &many);

} // namespace outputs
