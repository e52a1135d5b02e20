#pragma once
// Relay boards for the tests of the USB outputs: a device layer that keeps
// boards of its own, answers as the boards' firmware does (the commands
// switch the relays, feature report 1 reads the serial and the states back)
// and records every command each board took. Boards are plugged, unplugged
// (their open handles then fail as the kernel's do), plugged back at
// another node, switched by someone else, refused to the user, or made to
// hang: a call to a hanging board blocks until it is let go.
#include "outputs/usbhid/HidDevices.h"
#include "outputs/usbhid/HidRelayTimings.h"

#include <QString>
#include <QStringList>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>

namespace hidtest {

class TFakeHidBoards final : public usbhid::THidDevices {
public:
    TFakeHidBoards();
    ~TFakeHidBoards() override;
    TFakeHidBoards(const TFakeHidBoards &) = delete;
    TFakeHidBoards &operator=(const TFakeHidBoards &) = delete;

    // A board at `path` ("/dev/hidraw3") with all relays off.
    void Plug(const QString &path, const QString &serial, int relays = 8);
    void Unplug(const QString &serial);
    // The board's node may not be opened (EACCES), as without the udev rule.
    void Deny(const QString &serial, bool denied = true);
    // Calls on the board block until Hang(serial, false) or the fake ends.
    void Hang(const QString &serial, bool hang = true);
    // Calls on the board fail with an I/O error.
    void FailIo(const QString &serial, bool fail = true);
    // Someone else switched the board's relays.
    void SetRelays(const QString &serial, std::uint8_t relays);

    std::uint8_t Relays(const QString &serial) const;
    // Every command the board took, "ff 02 00 00 00 00 00 00" each; cleared by taking.
    QStringList TakeCommands(const QString &serial);
    int Reads(const QString &serial) const;
    int Enumerations() const;
    // Calls now blocked in a hanging board.
    int Blocked() const;

    std::vector<usbhid::THidDeviceInfo> Enumerate() override;
    usbhid::THidError Open(const QString &path, std::unique_ptr<usbhid::THidBoard> &board) override;

    struct TState;

private:
    std::shared_ptr<TState> m_state;
};

// Timings short enough that a fault shows within a fraction of a second:
// a board fails after 300 ms, tries 20 ms apart, Reach 1 s, an ending's
// switch-off 300 ms, the threads' end 100 ms.
THidRelayTimings ShortTimings();

} // namespace hidtest
