#pragma once
// The reports the USB HID relay boards (16c0:05df, "USBRelay1".."USBRelay8")
// understand: a command is one 8-byte report, and a feature report read back
// holds the board's serial and the states of its relays. Pure functions,
// no device: the device layer sends and reads the bytes made here.
//
// Commands go as feature reports (SET_REPORT with the feature type). The
// boards' report descriptor declares one 8-byte feature report and no
// output report, and the makers' own software sets commands through it;
// the firmware takes a SET_REPORT of either type, which is why Debian's
// usbrelay gets by with hid_write: on Linux the kernel hands an undeclared
// output report to a board without an OUT endpoint as SET_REPORT(Output)
// on the control pipe. Another host's HID driver refuses a report the
// descriptor does not declare, so the feature report is the one every real
// board takes everywhere.
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace usbhid {

constexpr std::uint16_t VendorId = 0x16c0;
constexpr std::uint16_t ProductId = 0x05df;
constexpr int MaxRelays = 8;
// The feature report that reads the board back.
constexpr std::uint8_t StateReportId = 1;

// What the board is told: one relay on or off, or all of them.
struct TRelayCommand {
    enum class TKind : std::uint8_t { On, Off, AllOn, AllOff };
    TKind Kind = TKind::AllOff;
    int Relay = 0; // 1..8 for On and Off; 0 for the others

    static TRelayCommand SwitchOn(int relay) { return {TKind::On, relay}; }
    static TRelayCommand SwitchOff(int relay) { return {TKind::Off, relay}; }
    static TRelayCommand AllOffCommand() { return {TKind::AllOff, 0}; }
    friend bool operator==(const TRelayCommand &, const TRelayCommand &) = default;
};

// A command as hidapi sends it: the report ID 0 (the boards number no
// reports), then the report's eight bytes.
using TCommandReport = std::array<std::uint8_t, 9>;
TCommandReport EncodeCommand(const TRelayCommand &command);

// The feature report's eight bytes as the board answers them.
using TStateReport = std::array<std::uint8_t, 8>;

// What the board says of itself.
struct TBoardState {
    QString Serial; // five characters, bytes 0-4
    std::uint8_t Relays = 0; // bit n - 1 for relay n, byte 7
    friend bool operator==(const TBoardState &, const TBoardState &) = default;
};
TBoardState DecodeState(const TStateReport &report);

// The relay count a product string names ("USBRelay4": 4); nullopt for a
// product that is no relay board of this kind.
std::optional<int> RelayCountOfProduct(const QString &product);

// "ff 01 00 00 00 00 00 00": a report for messages and tests.
QString ReportText(const TCommandReport &report);

} // namespace usbhid
