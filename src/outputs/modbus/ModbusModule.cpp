#include "outputs/modbus/ModbusModule.h"

#include "outputs/ModuleHost.h"
#include "outputs/modbus/ModbusBank.h"
#include "outputs/modbus/ModbusTexts.h"

#include <QHostAddress>
#include <QModbusReply>
#include <QModbusTcpClient>
#include <QVariant>

#include <algorithm>
#include <utility>

#include <netdb.h>

namespace {

const outputs::TModbusTcpSettings &settingsOf(const outputs::TOutputModule &module)
{
    return std::get<outputs::TModbusTcpSettings>(module.Settings);
}

} // namespace

TModbusModule::TModbusModule(const outputs::TOutputModule &module, std::size_t index, outputs::TOutputWishes &wishes,
    const TModbusTimings &timings, QObject *parent)
    : TModbusLink(parent),
      m_module(module),
      m_index(index),
      m_wishes(wishes),
      m_timings(timings),
      m_client(new QModbusTcpClient(this)),
      m_section(
          module, index, wishes, timings, [this] { return Wanted(); },
          [this](const QString &message) { emit Failed(message); }),
      m_lookup(this, [this](const modbuslookup::TLookupResult &result) { OnLookedUp(result); })
{
    m_client->setConnectionParameter(QModbusDevice::NetworkPortParameter, settingsOf(m_module).Port);
    m_client->setTimeout(static_cast<int>(m_timings.RequestTimeout.count()));
    m_client->setNumberOfRetries(0);
    // Queued: the client may signal from inside a send made under the
    // wishes' lock, and these handlers may take it.
    connect(
        m_client, &QModbusDevice::stateChanged, this, [this] { OnStateChanged(); }, Qt::QueuedConnection);
    // Direct: why a connection failed must be known before its end is
    // taken, and these only note it.
    connect(m_client, &QModbusDevice::errorOccurred, this, [this](QModbusDevice::Error error) {
        if (error == QModbusDevice::ConnectionError && m_lastError.isEmpty())
            m_lastError = modbustext::SocketFailure(m_client->errorString());
    });
    m_connectTimer.setSingleShot(true);
    m_connectTimer.setInterval(m_timings.ConnectTimeout);
    connect(&m_connectTimer, &QTimer::timeout, this, &TModbusModule::OnConnectTimeout);
    m_retryTimer.setSingleShot(true);
    m_retryTimer.setInterval(m_timings.RetryInterval);
    connect(&m_retryTimer, &QTimer::timeout, this, &TModbusModule::Kick);
}

TModbusModule::~TModbusModule()
{
    // Replies belong to the client; none may call back into a module gone.
    disconnect(m_client, nullptr, this, nullptr);
    if (m_write)
        disconnect(m_write, nullptr, this, nullptr);
}

void TModbusModule::Kick()
{
    switch (m_client->state()) {
    case QModbusDevice::ConnectedState:
        if (m_made)
            SendNext();
        break;
    case QModbusDevice::UnconnectedState:
        if (m_made) {
            OnConnectionLost(); // lost, and not yet taken: taken now
            break;
        }
        if (!m_connecting && (Wanted() || m_section.ReachWaiting()))
            Connect();
        break;
    default:
        break; // connecting or closing: its end decides
    }
}

void TModbusModule::Connect()
{
    m_lastError.clear();
    m_connecting = true;
    // One bound for the lookup and the connection together.
    m_connectTimer.start();
    const QString &host = settingsOf(m_module).Host;
    if (QHostAddress literal; literal.setAddress(host)) {
        Dial(host);
    } else if (!m_address.isEmpty()) {
        Dial(m_address);
    } else {
        m_resolving = true;
        m_lookup.Start(host);
    }
}

void TModbusModule::Dial(const QString &address)
{
    m_client->setConnectionParameter(QModbusDevice::NetworkAddressParameter, outputs::HostBeforePort(address));
    const bool started = m_client->connectDevice();
    if (!started) {
        m_lastError = modbustext::ConnectionFailure(m_client->errorString());
        OnConnectionLost();
    }
}

void TModbusModule::OnLookedUp(const modbuslookup::TLookupResult &result)
{
    if (result.Reason.isEmpty())
        m_address = result.Address; // kept for the next try, when this one gave up waiting
    if (!m_resolving)
        return;
    m_resolving = false;
    if (!result.Reason.isEmpty()) {
        m_lastError = modbustext::ConnectionFailure(result.Reason);
        OnConnectionLost();
        return;
    }
    Dial(m_address);
}

void TModbusModule::OnConnectTimeout()
{
    if (m_resolving) {
        // The lookup goes on by itself; a later try takes its answer.
        m_resolving = false;
        m_lastError = modbustext::ConnectionFailure(modbuslookup::LookupFailure(EAI_AGAIN));
        OnConnectionLost();
        return;
    }
    if (m_client->state() != QModbusDevice::ConnectingState)
        return;
    m_lastError = modbustext::ConnectTimeout(m_timings.ConnectTimeout);
    m_client->disconnectDevice();
}

// The client's state as it is now, whatever the queued change said: changes
// come late, and a newer connection may be under way already.
void TModbusModule::OnStateChanged()
{
    switch (m_client->state()) {
    case QModbusDevice::ConnectedState:
        if (m_made)
            return;
        m_connectTimer.stop();
        m_connecting = false;
        m_made = true;
        m_wroteOnConnection = false;
        m_answered = false;
        m_cutHere = false;
        SendNext();
        return;
    case QModbusDevice::UnconnectedState:
        if (m_made || m_connecting)
            OnConnectionLost();
        return;
    default:
        return;
    }
}

void TModbusModule::OnConnectionLost()
{
    if (m_resolving)
        return;
    m_connectTimer.stop();
    m_connecting = false;
    const bool made = std::exchange(m_made, false);
    // A module that restarted has every relay off: what it confirmed is
    // written again, once, so that one that closes after every answer is
    // not written over and over.
    if (made && m_wroteOnConnection && m_written != m_rewritten) {
        m_rewrite = true;
        m_rewritten = m_written;
    }
    m_wroteOnConnection = false;
    // A connection closed before any answer, with no request of ours cut,
    // counts as one cut: a module that closes every connection at once is
    // not dialled over and over without a fault.
    if (made && !m_answered && !m_cutHere)
        ++m_cuts;
    if (!made)
        m_address.clear(); // looked up again: the name may point elsewhere now
    const QString reason = m_lastError.isEmpty() ? modbustext::ConnectionFailure({}) : m_lastError;
    m_lastError.clear();
    if (made && m_cuts < 2) {
        // Closed with no request lost, or one to send again: no fault.
        Kick();
        return;
    }
    m_section.AnswerReach(reason);
    if (Wanted()) {
        m_section.NoteFailure(reason);
        m_retryTimer.start();
    }
}

bool TModbusModule::Cut(const QModbusReply &reply)
{
    if (reply.error() != QModbusDevice::ReplyAbortedError && reply.error() != QModbusDevice::ConnectionError)
        return false;
    ++m_cuts;
    m_cutHere = true;
    return m_cuts < 2;
}

void TModbusModule::SendNext()
{
    SendIfWanted();
    if (!m_write && m_section.ReachWaiting())
        ReadForReach();
}

void TModbusModule::SendIfWanted()
{
    if (m_write || m_reading || m_client->state() != QModbusDevice::ConnectedState)
        return;
    const int unit = settingsOf(m_module).Unit;
    const bool stood = m_wishes.SendNewest(Held(), [&](const TOutputImage &image, std::uint64_t serial) {
        m_write = m_client->sendRawRequest(modbusbank::WriteRequest(modbusbank::BankOf(m_module), image), unit);
        m_sending = serial;
        return true;
    });
    if (!stood)
        return;
    if (!m_write) {
        m_section.NoteFailure(modbustext::ConnectionFailure(m_client->errorString()));
        m_retryTimer.start();
        return;
    }
    QModbusReply *reply = m_write;
    if (reply->isFinished())
        OnWriteFinished(reply);
    else
        connect(reply, &QModbusReply::finished, this, [this, reply] { OnWriteFinished(reply); });
}

void TModbusModule::OnWriteFinished(QModbusReply *reply)
{
    if (reply != m_write)
        return;
    m_write = nullptr;
    reply->deleteLater();
    if (reply->error() == QModbusDevice::NoError
        && modbusbank::AnswersWrite(modbusbank::BankOf(m_module), reply->rawResult())) {
        m_cuts = 0;
        m_answered = true;
        m_written = std::max(m_written, m_sending);
        m_rewrite = false;
        m_wroteOnConnection = true;
        m_section.NoteWritten(m_written);
        SendNext(); // a newer wish that came meanwhile, a Reach that waits
        return;
    }
    // Sent again on a new connection: a close is no fault by itself.
    if (Cut(*reply)) {
        m_retryTimer.start();
        return;
    }
    m_section.NoteFailure(reply->error() == QModbusDevice::NoError
            ? modbustext::WrongAnswer()
            : modbustext::ReplyFailure(*reply, m_timings.RequestTimeout));
    // Not at once: a module that refuses would be asked again and again.
    m_retryTimer.start();
}

void TModbusModule::Reach(const std::shared_ptr<outputs::TOutputWaiter> &waiter)
{
    m_section.AddReachWaiter(waiter);
    Kick();
}

void TModbusModule::ReadForReach()
{
    if (m_reading || m_write || m_client->state() != QModbusDevice::ConnectedState)
        return;
    QModbusReply *reply
        = m_client->sendReadRequest(modbusbank::ReadUnit(modbusbank::BankOf(m_module)), settingsOf(m_module).Unit);
    if (!reply) {
        m_section.AnswerReach(modbustext::ConnectionFailure(m_client->errorString()));
        return;
    }
    m_reading = true;
    if (reply->isFinished())
        OnReadFinished(reply);
    else
        connect(reply, &QModbusReply::finished, this, [this, reply] { OnReadFinished(reply); });
}

void TModbusModule::OnReadFinished(QModbusReply *reply)
{
    m_reading = false;
    reply->deleteLater();
    if (reply->error() == QModbusDevice::NoError) {
        m_cuts = 0;
        m_answered = true;
        m_section.AnswerReach({});
    } else if (Cut(*reply)) {
        m_retryTimer.start(); // read again on a new connection
        return;
    } else {
        m_section.AnswerReach(modbustext::ReplyFailure(*reply, m_timings.RequestTimeout));
    }
    SendIfWanted();
}

void TModbusModule::ConfirmWhenWritten(std::uint64_t serial, const std::shared_ptr<outputs::TOutputWaiter> &waiter)
{
    if (!m_section.ConfirmWhenWritten(serial, m_written, waiter))
        Kick();
}

void TModbusModule::TellFailureAgain()
{
    m_section.TellFailureAgain();
}
