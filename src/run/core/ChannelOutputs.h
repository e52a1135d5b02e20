#pragma once
// What a run drives: the outputs of one kind of board (the latch board on the
// parallel port, relay modules on the network, USB relay boards). The run
// session knows a board only through this class; every kind keeps its own
// threads and protocol behind it, so that a board that writes a whole bank in
// one request and one that switches a relay at a time fit as well as latches.
//
// Rules every kind keeps:
// - A write is whole: no device is ever left with half of a command.
// - Nothing here throws; a device that cannot be written is reported through
//   Failed, from whatever thread noticed it, and the session ends the run.
// - SwitchOffAndWait is bounded in time however many devices hang, so every
//   ending (Stop, close, signal, a lost device) is bounded too.
#include "channels/core/ChannelStates.h"

#include <QObject>
#include <QString>

#include <bitset>
#include <chrono>
#include <vector>

// The 104 outputs: bit n - 1 stands for channel n.
using TOutputImage = std::bitset<MaxChannelNumber>;

// Channels 1..channelCount whose lamp is on.
TOutputImage OutputImageOfLamps(const TChannelStates &states, int channelCount);

// One device of the outputs, as data: each front end makes its own texts.
struct TOutputDevice {
    QString Name; // the outputs file's section: "Module 1"; "LPT 1" for the port
    QString Address; // "192.168.0.10:502", "USB AAAAA", "0x378"
    QString Channels; // "1-8"
    QString Detail; // what more there is to say of it (the About line's tooltip); may be empty
};

// How a kind names itself and counts its devices.
struct TKindNames {
    QString Kind; // "LPT", "Modbus TCP", "USB HID"
    QString Panel; // its short name: "Modbus", "USB"
    QString One, Few, Many; // its devices counted: "модуль", "модуля", "модулей"
};

// One kind of outputs and its devices.
struct TOutputsKind : TKindNames {
    std::vector<TOutputDevice> Devices;
    // What One, Few and Many count when not the devices (GPIO: the lines); -1: the devices.
    int Counted = -1;
    // The latch board: one port, which says its state itself ("имитация
    // платы (…)", "/dev/parport0, вместе с другим драйвером"); empty when the
    // library says nothing of itself.
    bool Port = false;
    QString PortState;
    // The port: what start-up says once when a real port was asked for or
    // found but could not be had; empty when there is nothing to tell.
    QString StartupNotice;
};

// What the outputs say of themselves.
struct TOutputsDescription {
    QString Kind; // "LPT", "Modbus TCP", "USB HID", "Modbus TCP + USB HID"
    QString Summary; // one line: what drives the board (runner, web API)
    std::vector<TOutputsKind> Kinds; // in the outputs file's order
    bool Simulated = false; // the relays do not really switch
};

class TChannelOutputs : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~TChannelOutputs() override = default;

    virtual TOutputsDescription Description() const = 0;

    // Before a live run: every device is reached (nothing written). Empty
    // when all answered, else the reason, naming the device. Bounded.
    virtual QString Reach() = 0;
    // Empty when the outputs really switch relays: not a stand-in nobody
    // asked for, no refused writes so far. A live run from the command line
    // and --all-off fail with this text otherwise.
    virtual QString NoBoardMessage() = 0;

    // Outside a live run: written at once (start-up's All off, On, Off, All off).
    virtual void SwitchChannel(int channel, bool on) = 0;
    virtual void AllOff() = 0;

    // A live run: from BeginFollowing to EndFollowing the outputs follow the
    // newest image handed over; images that come faster than the devices take
    // them are coalesced, the newest wins. Follow never waits for a device.
    virtual void BeginFollowing(const TOutputImage &image) = 0;
    virtual void Follow(const TOutputImage &image) = 0;
    // What is not yet written is dropped; a write under way is finished; no
    // write of the run comes after this returns.
    virtual void EndFollowing() = 0;

    // Every ending: all outputs off, waiting at most `bound` in all. True
    // when every device confirmed.
    virtual bool SwitchOffAndWait(std::chrono::milliseconds bound) = 0;
    // After a SwitchOffAndWait that returned false: every device that did
    // not confirm, each named, with why where known. A kind that cannot
    // tell which says its faults.
    virtual QString UnconfirmedMessage() { return NoBoardMessage(); }

signals:
    // A device could not be written (for networked and USB kinds: for three
    // seconds in a row). The message names it.
    void Failed(const QString &message);
};
