#pragma once
// One input of a Modbus TCP module (Kind=modbus-tcp-input): a discrete input
// read with function 2, or a coil with function 1, every period, on the
// inputs' thread. One request at a time: a module that does not answer
// within the request timeout, a connection lost or not made, count as
// unreadable until a reading succeeds again. A name is looked up off the
// thread (ModbusLookup.h), as the outputs' modules do.
#include "outputs/InputReader.h"
#include "outputs/OutputsFile.h"
#include "outputs/modbus/ModbusLookup.h"

#include <QElapsedTimer>
#include <QTimer>

class QModbusReply;
class QModbusTcpClient;

class TModbusInputReader final : public TInputReader {
    Q_OBJECT
public:
    TModbusInputReader(const outputs::TModbusTcpInputSettings &settings, const TInputTimings &timings, QObject *parent);
    ~TModbusInputReader() override;

    void Begin() override;

private:
    void Poll();
    void Dial(const QString &address);
    void OnStateChanged();
    void OnFinished(QModbusReply *reply);
    void Unreadable(const QString &reason);

    const outputs::TModbusTcpInputSettings m_settings;
    const TInputTimings m_timings;
    QModbusTcpClient *m_client;
    QTimer m_poll;
    QElapsedTimer m_connecting; // valid while a connection of ours is being made
    QModbusReply *m_reply = nullptr;
    QString m_address; // the name's address once found
    bool m_resolving = false;
    modbuslookup::THostLookup m_lookup;
};
