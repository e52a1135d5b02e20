/*
 * Reads single coils or discrete inputs from units on a serial bus, one request under way per
 * reader. A timer drives Poll, which asks the shared bus for a request; the bus opens its device
 * only when a read finds it closed. The request ends in OnFinished, or in Abandon if it stays
 * overdue. Both tell the bus through Answered whether anything replied, which decides if the
 * device is closed for a fresh open, and both emit Raw with a value or a reason.
 */
#include "outputs/modbus/RtuInput.h"

#include "outputs/modbus/ModbusTexts.h"
#include "outputs/modbus/RtuBus.h"

#include <QModbusReply>
#include <QModbusRtuSerialClient>

using namespace Qt::StringLiterals;

TRtuInputBus::TRtuInputBus(const outputs::TModbusRtuSettings &line, const TInputTimings &timings)
    : m_line(line), m_timings(timings), m_client(new QModbusRtuSerialClient(this))
{
    UseRtuLine(*m_client, m_line);
    m_client->setTimeout(static_cast<int>(timings.RequestTimeout.count()));
    // A failed read is not repeated by the client; the next period's Poll asks again.
    m_client->setNumberOfRetries(0);
}

TRtuInputBus::~TRtuInputBus()
{
    m_client->disconnectDevice();
}

QModbusReply *TRtuInputBus::Read(const QModbusDataUnit &unit, int server, QString &why)
{
    if (m_client->state() != QModbusDevice::ConnectedState) {
        if (!m_client->connectDevice() || m_client->state() != QModbusDevice::ConnectedState) {
            why = RtuOpenFailure(m_line.Device, m_client->errorString());
            m_client->disconnectDevice();
            return nullptr;
        }
        // A fresh connection gets the whole ConnectTimeout to answer. With the time of the old
        // connection's last answer kept, its first failed request could close it again.
        m_lastAnswer.start();
    }
    QModbusReply *reply = m_client->sendReadRequest(unit, server);
    if (!reply) {
        why = m_client->errorString();
        return nullptr;
    }
    // A reply that has already finished emits no further signal, so a reader waiting on it would
    // wait in vain; it is handed back as a failure instead.
    if (reply->isFinished()) {
        why = reply->errorString();
        reply->deleteLater();
        return nullptr;
    }
    return reply;
}

void TRtuInputBus::Answered(bool answered)
{
    // One failure closes nothing by itself. With a ConnectTimeout of 1500 ms, a failure 1400 ms
    // after the last answer leaves the device open, one after 1600 ms closes it. The clock is
    // shared by the bus's readers, so one unit that answers keeps the bus open for a silent one.
    if (answered)
        m_lastAnswer.start();
    else if (m_lastAnswer.isValid() && m_lastAnswer.hasExpired(m_timings.ConnectTimeout.count()))
        m_client->disconnectDevice();
}

TRtuInputReader::TRtuInputReader(const outputs::TModbusRtuInputSettings &settings, std::shared_ptr<TRtuInputBus> bus,
    const TInputTimings &timings, QObject *parent)
    : TInputReader(parent), m_settings(settings), m_bus(std::move(bus)), m_timings(timings)
{
    m_poll.setInterval(m_timings.Period);
    connect(&m_poll, &QTimer::timeout, this, &TRtuInputReader::Poll);
}

TRtuInputReader::~TRtuInputReader()
{
    // The reply's finished must not reach a reader half gone.
    if (m_reply)
        m_reply->disconnect(this);
}

void TRtuInputReader::Begin()
{
    // The first reading is asked for at once, not one Period later.
    m_poll.start();
    Poll();
}

void TRtuInputReader::Poll()
{
    if (m_reply) {
        // The client times a request only once its bytes are out: one that
        // a device never took would hold the input as it last read.
        if (m_sent.hasExpired(m_timings.ConnectTimeout.count()))
            Abandon();
        return;
    }
    const QModbusDataUnit unit(
        m_settings.Coil ? QModbusDataUnit::Coils : QModbusDataUnit::DiscreteInputs, m_settings.Input, 1);
    QString why;
    QModbusReply *reply = m_bus->Read(unit, m_settings.Bus.Unit, why);
    if (!reply) {
        emit Raw(false, false, why);
        return;
    }
    m_reply = reply;
    m_sent.start();
    connect(reply, &QModbusReply::finished, this, [this, reply] { OnFinished(reply); });
}

void TRtuInputReader::Abandon()
{
    // Disconnected first, so that a late finish cannot report this request a second time.
    m_reply->disconnect(this);
    m_reply->deleteLater();
    m_reply = nullptr;
    m_sent.invalidate();
    m_bus->Answered(false);
    emit Raw(false, false, modbustext::NoAnswer());
}

void TRtuInputReader::OnFinished(QModbusReply *reply)
{
    if (reply == m_reply) {
        m_reply = nullptr;
        m_sent.invalidate();
    }
    reply->deleteLater();
    // An exception is an answer too: the bus is there.
    m_bus->Answered(reply->error() == QModbusDevice::NoError || reply->error() == QModbusDevice::ProtocolError);
    if (reply->error() != QModbusDevice::NoError) {
        emit Raw(false, false, modbustext::BusReplyFailure(*reply));
        return;
    }
    const QModbusDataUnit unit = reply->result();
    if (unit.valueCount() < 1) {
        emit Raw(false, false, u"пустой ответ"_s);
        return;
    }
    emit Raw(true, unit.value(0) != 0, {});
}
