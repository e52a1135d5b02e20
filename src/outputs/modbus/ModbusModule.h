#pragma once
// One Modbus TCP relay module, driven from the modules' thread of
// TModbusOutputs: its connection, its writes and how long it has failed.
//
// A module has at most one request of its own in flight, so writes reach it
// in the order they were made and a newer wish waits for the write before
// it (at most the request timeout). Each write is the module's whole bank
// (ModbusBank.h).
//
// While a wish is not written the module keeps trying: it connects again
// when the connection is gone and writes as soon as it is back. A module
// that has not been written for FailureSpan in a row reports Failed once,
// until a write succeeds again.
//
// Some modules close the connection after every answer: a connection that
// closes is no fault by itself, a write it confirmed counts, and the next
// request makes a connection of its own. So that such a module does not
// make every request twice, the module's requests go one at a time, and a
// request cut by a close is sent again once on a new connection before it
// counts as failed. A connection lost after a write is written again once
// on the next, for a module that restarted has every relay off.
//
// A name is looked up off the modules' thread (ModbusLookup.h), within the
// connection's bound; the address found is dialled until a connection
// fails.
#include "outputs/OutputsFile.h"
#include "outputs/modbus/ModbusLink.h"
#include "outputs/modbus/ModbusLookup.h"
#include "outputs/modbus/ModbusSection.h"
#include "outputs/modbus/ModbusShared.h"
#include "outputs/modbus/ModbusTimings.h"

#include <QModbusDevice>
#include <QObject>
#include <QTimer>

#include <memory>
#include <vector>

class QModbusReply;
class QModbusTcpClient;

class TModbusModule final : public TModbusLink {
    Q_OBJECT
public:
    TModbusModule(const outputs::TOutputModule &module, std::size_t index, outputs::TOutputWishes &wishes,
        const TModbusTimings &timings, QObject *parent);
    ~TModbusModule() override;

    // Written at once when connected, else a connection is made for it.
    void Kick() override;
    void TellFailureAgain() override;
    // Connects (if not yet) and reads the module's coils.
    void Reach(const std::shared_ptr<outputs::TOutputWaiter> &waiter) override;
    void ConfirmWhenWritten(std::uint64_t serial, const std::shared_ptr<outputs::TOutputWaiter> &waiter) override;

private:
    void Connect();
    void Dial(const QString &address);
    void OnLookedUp(const modbuslookup::TLookupResult &result);
    void OnStateChanged();
    void OnConnectionLost();
    bool Cut(const QModbusReply &reply);
    void OnConnectTimeout();
    void SendNext(); // the wish first, then a Reach's read
    void SendIfWanted();
    void OnWriteFinished(QModbusReply *reply);
    void ReadForReach();
    void OnReadFinished(QModbusReply *reply);
    // What the module holds to our knowledge: nothing when it is to be written again.
    std::uint64_t Held() const { return m_rewrite ? 0 : m_written; }
    bool Wanted() const { return m_wishes.Wanted(Held()); }

    const outputs::TOutputModule m_module;
    const std::size_t m_index;
    outputs::TOutputWishes &m_wishes;
    const TModbusTimings m_timings;
    QModbusTcpClient *m_client;
    TModbusSection m_section; // its faults, its span and its waiters
    QTimer m_connectTimer; // a connection that is not made in time is given up
    QTimer m_retryTimer; // a wish not yet written is tried again
    QModbusReply *m_write = nullptr; // the write in flight
    std::uint64_t m_sending = 0; // the wish it carries
    std::uint64_t m_written = 0; // the newest wish the module confirmed
    std::uint64_t m_rewritten = 0; // the wish last written again after a lost connection
    bool m_rewrite = false; // the connection was lost after m_written: write it again once
    bool m_wroteOnConnection = false; // a write was confirmed on the connection now made
    bool m_connecting = false; // a connection of ours is being looked up or made
    bool m_made = false; // the client's connection was made (and its loss not yet taken)
    bool m_resolving = false; // waiting for the name's lookup
    int m_cuts = 0; // requests cut by a close since the last answer
    bool m_answered = false; // a request was answered on the connection now made
    bool m_cutHere = false; // a request was cut on it
    QString m_address; // the name's address found, dialled until a connection fails
    modbuslookup::THostLookup m_lookup;
    QString m_lastError; // why the connection was lost or not made
    bool m_reading = false; // Reach's read in flight
};
