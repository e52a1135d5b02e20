#pragma once
// Inputs on a Modbus RTU bus (Kind=modbus-rtu-input): a discrete input
// read with function 2, or a coil with function 1, every period, on the
// inputs' thread. The inputs on one Device share one client, its master
// (TRtuInputBus), whose queue sends one request at a time; the outputs
// file keeps the outputs' buses apart (a bus has one master). A device
// that does not open, an answer not there within the request timeout, a
// bus lost, count as unreadable until a reading succeeds again; the device
// is opened again at the next period.
#include "outputs/InputReader.h"
#include "outputs/OutputsFile.h"

#include <QElapsedTimer>
#include <QModbusDataUnit>
#include <QTimer>

#include <memory>

class QModbusReply;
class QModbusRtuSerialClient;

// One bus's client, opened on first use and after a loss; on the inputs' thread.
class TRtuInputBus final : public QObject {
    Q_OBJECT
public:
    TRtuInputBus(const outputs::TModbusRtuSettings &line, const TInputTimings &timings);
    ~TRtuInputBus() override;

    // A request under way, or nullptr with why not.
    QModbusReply *Read(const QModbusDataUnit &unit, int server, QString &why);
    // How a request ended: a bus on which nothing answered for the connect
    // timeout is closed and opened afresh (an adapter plugged back in is a
    // new device under the same name).
    void Answered(bool answered);

private:
    const outputs::TModbusRtuSettings m_line;
    const TInputTimings m_timings;
    QModbusRtuSerialClient *m_client;
    QElapsedTimer m_lastAnswer; // since the bus opened or last answered
};

class TRtuInputReader final : public TInputReader {
    Q_OBJECT
public:
    TRtuInputReader(const outputs::TModbusRtuInputSettings &settings, std::shared_ptr<TRtuInputBus> bus,
        const TInputTimings &timings, QObject *parent);
    ~TRtuInputReader() override;

    void Begin() override;

private:
    void Poll();
    void Abandon();
    void OnFinished(QModbusReply *reply);

    const outputs::TModbusRtuInputSettings m_settings;
    const std::shared_ptr<TRtuInputBus> m_bus;
    const TInputTimings m_timings;
    QTimer m_poll;
    QModbusReply *m_reply = nullptr;
    QElapsedTimer m_sent; // valid while m_reply is under way
};
