#include "outputs/modbus/ModbusInput.h"

#include "outputs/ModuleHost.h"
#include "outputs/modbus/ModbusTexts.h"

#include <QHostAddress>
#include <QModbusReply>
#include <QModbusTcpClient>
#include <QVariant>

using namespace Qt::StringLiterals;

TModbusInputReader::TModbusInputReader(
    const outputs::TModbusTcpInputSettings &settings, const TInputTimings &timings, QObject *parent)
    : TInputReader(parent),
      m_settings(settings),
      m_timings(timings),
      m_client(new QModbusTcpClient(this)),
      m_lookup(this, [this](const modbuslookup::TLookupResult &result) {
          if (!m_resolving)
              return;
          m_resolving = false;
          if (!result.Reason.isEmpty()) {
              m_connecting.invalidate();
              Unreadable(modbustext::ConnectionFailure(result.Reason));
              return;
          }
          m_address = result.Address;
          Dial(m_address);
      })
{
    m_client->setConnectionParameter(QModbusDevice::NetworkPortParameter, m_settings.Port);
    m_client->setTimeout(static_cast<int>(m_timings.RequestTimeout.count()));
    m_client->setNumberOfRetries(0);
    connect(m_client, &QModbusDevice::stateChanged, this, &TModbusInputReader::OnStateChanged);
    m_poll.setInterval(m_timings.Period);
    connect(&m_poll, &QTimer::timeout, this, &TModbusInputReader::Poll);
}

TModbusInputReader::~TModbusInputReader()
{
    // The reply's finished must not reach a reader half gone.
    if (m_reply)
        m_reply->disconnect(this);
    m_client->disconnect(this);
}

void TModbusInputReader::Begin()
{
    m_poll.start();
    Poll();
}

void TModbusInputReader::Poll()
{
    switch (m_client->state()) {
    case QModbusDevice::ConnectedState:
        break;
    case QModbusDevice::UnconnectedState:
        if (m_connecting.isValid() || m_resolving)
            return;
        m_connecting.start();
        if (QHostAddress literal; literal.setAddress(m_settings.Host)) {
            Dial(m_settings.Host);
        } else if (!m_address.isEmpty()) {
            Dial(m_address);
        } else {
            m_resolving = true;
            m_lookup.Start(m_settings.Host);
        }
        return;
    default:
        // Connecting: given up once past its bound.
        if (m_connecting.isValid() && m_connecting.hasExpired(m_timings.ConnectTimeout.count())) {
            m_connecting.invalidate();
            m_client->disconnectDevice();
            Unreadable(modbustext::ConnectTimeout(m_timings.ConnectTimeout));
        }
        return;
    }
    if (m_reply)
        return; // the client's timeout ends it
    const QModbusDataUnit unit(
        m_settings.Coil ? QModbusDataUnit::Coils : QModbusDataUnit::DiscreteInputs, m_settings.Input, 1);
    QModbusReply *reply = m_client->sendReadRequest(unit, m_settings.Unit);
    if (!reply) {
        Unreadable(m_client->errorString());
        return;
    }
    if (reply->isFinished()) {
        reply->deleteLater();
        Unreadable(reply->errorString());
        return;
    }
    m_reply = reply;
    connect(reply, &QModbusReply::finished, this, [this, reply] { OnFinished(reply); });
}

void TModbusInputReader::Dial(const QString &address)
{
    m_client->setConnectionParameter(QModbusDevice::NetworkAddressParameter, outputs::HostBeforePort(address));
    if (!m_client->connectDevice()) {
        m_connecting.invalidate();
        Unreadable(modbustext::ConnectionFailure(m_client->errorString()));
    }
}

void TModbusInputReader::OnStateChanged()
{
    const QModbusDevice::State state = m_client->state();
    if (state == QModbusDevice::ConnectedState) {
        m_connecting.invalidate();
        Poll();
        return;
    }
    if (state != QModbusDevice::UnconnectedState)
        return;
    // Lost, or not made: unreadable at once, and dialled again at the next poll.
    m_connecting.invalidate();
    const QString error = m_client->errorString();
    Unreadable(modbustext::ConnectionFailure(error.isEmpty() ? u"соединение закрыто"_s : error));
}

void TModbusInputReader::OnFinished(QModbusReply *reply)
{
    if (reply == m_reply)
        m_reply = nullptr;
    reply->deleteLater();
    if (reply->error() != QModbusDevice::NoError) {
        Unreadable(reply->errorString());
        return;
    }
    const QModbusDataUnit unit = reply->result();
    if (unit.valueCount() < 1) {
        Unreadable(u"пустой ответ"_s);
        return;
    }
    emit Raw(true, unit.value(0) != 0, {});
}

void TModbusInputReader::Unreadable(const QString &reason)
{
    emit Raw(false, false, reason);
}
