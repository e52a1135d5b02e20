#pragma once
// One RS-485 bus (a USB-RS485 adapter or a serial port) and the units on
// it, driven from the modules' thread of TModbusOutputs through one Qt
// Modbus RTU client.
//
// A bus carries one request at a time (RtuTurns.h): each unit's whole bank
// is written in turn, the newest wish only, so a bus never queues stale
// writes behind a unit that hangs. A unit that does not answer costs the
// others one request timeout a round and is tried after them, and its
// own failure span runs as a TCP module's does.
//
// The device is opened when a wish or a Reach first needs it. A device that
// goes away (an adapter unplugged) closes the client, and so does a bus
// where two requests in a row went unanswered: the bus opens it again
// every retry interval, and once it is back writes every unit at once, for
// what the boards hold is not known any more.
#include "outputs/OutputsFile.h"
#include "outputs/modbus/ModbusBank.h"
#include "outputs/modbus/ModbusLink.h"
#include "outputs/modbus/ModbusSection.h"
#include "outputs/modbus/ModbusTimings.h"
#include "outputs/modbus/RtuTurns.h"

#include <QTimer>

#include <chrono>
#include <memory>
#include <vector>

class QModbusReply;
class QModbusRtuSerialClient;

struct TRtuMember {
    outputs::TOutputModule Module; // a modbus-rtu section
    std::size_t Index = 0; // its place among the outputs' modules
};

// The client set to the bus's line: its device, baud rate and frame.
void UseRtuLine(QModbusRtuSerialClient &client, const outputs::TModbusRtuSettings &line);
// Why the device did not open, after the client's open failed with `systemText`.
QString RtuOpenFailure(const QString &device, const QString &systemText);
// How long the bytes of a request and its answer take on the wire at the
// bus's line settings (a character: start bit, 8 data bits, parity, stop bits).
std::chrono::microseconds RtuWireTime(const outputs::TModbusRtuSettings &line, int bytes);
// The longest exchange (a write or a read and its answer) of any of the
// sections, on the wire.
std::chrono::microseconds RtuLongestExchange(const std::vector<outputs::TOutputModule> &sections);
// A request's timeout on the bus: `base` for the unit to turn round, and the
// wire time of the longest exchange on top.
std::chrono::milliseconds RtuRequestTimeout(
    const std::vector<outputs::TOutputModule> &sections, std::chrono::milliseconds base);

class TRtuBus final : public TModbusLink {
    Q_OBJECT
public:
    // `members` all name one Device, with one line.
    TRtuBus(std::vector<TRtuMember> members, outputs::TOutputWishes &wishes, const TModbusTimings &timings,
        QObject *parent);
    ~TRtuBus() override;

    void Kick() override;
    void TellFailureAgain() override;
    // Opens the device (if not yet) and reads each unit's bank.
    void Reach(const std::shared_ptr<outputs::TOutputWaiter> &waiter) override;
    void ConfirmWhenWritten(std::uint64_t serial, const std::shared_ptr<outputs::TOutputWaiter> &waiter) override;

private:
    struct TUnit;

    bool Open();
    void OnStateChanged();
    // The device closed; with a reason, the units' fault till it is open again.
    void Close(const QString &reason);
    void SendNext();
    bool Wants(const TUnit &unit) const;
    bool WantsWrite(const TUnit &unit) const;
    bool SendWrite(TUnit &unit);
    bool SendRead(TUnit &unit);
    void Watch(QModbusReply *reply, TUnit &unit, bool read);
    void OnFinished(QModbusReply *reply);
    void OnStuck();
    void ReopenIfSilent();

    const outputs::TModbusRtuSettings m_line;
    outputs::TOutputWishes &m_wishes;
    const TModbusTimings m_timings;
    const std::chrono::milliseconds m_timeout;
    QModbusRtuSerialClient *m_client;
    std::vector<std::unique_ptr<TUnit>> m_units;
    TRtuTurns m_turns;
    QTimer m_retryTimer; // a wish not yet written, a device not yet open, is tried again
    QTimer m_watchdog; // a request the client never ends
    QModbusReply *m_reply = nullptr; // the request on the wire
    TUnit *m_replyUnit = nullptr; // whose it is
    bool m_replyIsRead = false;
    std::uint64_t m_sending = 0; // the wish a write carries
    bool m_open = false;
    int m_silent = 0; // requests in a row that nobody answered
};
