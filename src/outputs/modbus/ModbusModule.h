#pragma once
// One Modbus TCP relay module, driven from the modules' thread of
// TModbusOutputs: its connection, its writes and how long it has failed.
//
// A module has at most one request of its own in flight, so writes reach it
// in the order they were made and a newer wish waits for the write before
// it (at most the request timeout). Each write is the module's whole bank in
// one Write Multiple Coils request, built here byte by byte: the client's
// own write request would turn a bank of one coil into Write Single Coil.
//
// While a wish is not written the module keeps trying: it connects again
// when the connection is gone and writes as soon as it is back. A module
// that has not been written for FailureSpan in a row reports Failed once,
// until a write succeeds again.
#include "outputs/OutputsFile.h"
#include "outputs/modbus/ModbusShared.h"
#include "outputs/modbus/ModbusTimings.h"

#include <QModbusDevice>
#include <QObject>
#include <QTimer>

#include <memory>
#include <vector>

class QModbusReply;
class QModbusTcpClient;

class TModbusModule : public QObject {
    Q_OBJECT
public:
    TModbusModule(const outputs::TOutputModule &module, std::size_t index, outputs::TOutputWishes &wishes,
        const TModbusTimings &timings, QObject *parent);
    ~TModbusModule() override;

    // A new wish stands: written at once when connected, else a connection
    // is made for it.
    void Kick();
    // A run begins to follow: a fault told between runs is told again, for
    // nobody was following then to end a run.
    void TellFailureAgain();
    // Connects (if not yet) and reads the module's coils, writing nothing;
    // answers the waiter with empty or the reason.
    void Reach(const std::shared_ptr<outputs::TOutputWaiter> &waiter);
    // Answers the waiter once a wish up to `serial` has been written.
    void ConfirmWhenWritten(std::uint64_t serial, const std::shared_ptr<outputs::TOutputWaiter> &waiter);

signals:
    void Failed(const QString &message);

private:
    void Connect();
    void OnStateChanged(QModbusDevice::State state);
    void OnConnectTimeout();
    void SendIfWanted();
    void OnWriteFinished(QModbusReply *reply);
    void ReadForReach();
    void OnReadFinished(QModbusReply *reply);
    void NoteWriteFailure(const QString &reason);
    void NoteWritten();
    void OnFailureSpanOver();
    void AnswerReach(const QString &reason);
    bool Wanted() const { return m_wishes.Wanted(m_written); }

    const outputs::TOutputModule m_module;
    const std::size_t m_index;
    outputs::TOutputWishes &m_wishes;
    const TModbusTimings m_timings;
    QModbusTcpClient *m_client;
    QTimer m_connectTimer; // a connection that is not made in time is given up
    QTimer m_retryTimer; // a wish not yet written is tried again
    QTimer m_failureTimer; // from the first failure since the last good write
    QModbusReply *m_write = nullptr; // the write in flight
    std::uint64_t m_sending = 0; // the wish it carries
    std::uint64_t m_written = 0; // the newest wish written since the connection was made
    QString m_lastError; // why the connection was lost or not made
    QString m_failure; // why the latest write failed
    bool m_reported = false; // Failed was sent for this run of failures
    bool m_reading = false; // Reach's read in flight
    std::vector<std::shared_ptr<outputs::TOutputWaiter>> m_reachWaiters;
    std::vector<std::pair<std::uint64_t, std::shared_ptr<outputs::TOutputWaiter>>> m_confirmWaiters;
};
