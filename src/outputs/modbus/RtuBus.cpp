#include "outputs/modbus/RtuBus.h"

#include "outputs/modbus/ModbusTexts.h"

#include <QFile>
#include <QModbusReply>
#include <QModbusRtuSerialClient>
#include <QSerialPort>
#include <QVariant>

#include <algorithm>
#include <cerrno>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

using TClock = std::chrono::steady_clock;

// Why the device could not be opened, as the system tells it: the open's
// errno for a device that is missing or not ours, and its group.
int openError(const QString &device, QString *groupName)
{
    const QByteArray name = QFile::encodeName(device);
    struct stat status { };
    if (::stat(name.constData(), &status) != 0)
        return errno;
    std::vector<char> buffer(4096);
    group tmp {};
    group *found = nullptr;
    if (::getgrgid_r(status.st_gid, &tmp, buffer.data(), buffer.size(), &found) == 0 && found)
        *groupName = QString::fromLocal8Bit(found->gr_name);
    if (::access(name.constData(), R_OK | W_OK) != 0)
        return errno;
    return 0;
}

// The bytes of the longest request and answer of a bank: a write of the
// bank with its answer, or a read and its answer, whichever is longer.
// An RTU frame is the unit's address, the PDU and two bytes of CRC.
int longestExchangeBytes(const modbusbank::TBank &bank)
{
    const int values = bank.Registers ? 2 * bank.Count : (bank.Count + 7) / 8;
    const int write = (1 + 6 + values + 2) + (1 + 5 + 2);
    const int read = (1 + 5 + 2) + (1 + 2 + values + 2);
    return std::max(write, read);
}

} // namespace

void UseRtuLine(QModbusRtuSerialClient &client, const outputs::TModbusRtuSettings &line)
{
    using TParity = outputs::TModbusRtuSettings::TParity;
    const QSerialPort::Parity parity = line.Parity == TParity::Even ? QSerialPort::EvenParity
        : line.Parity == TParity::Odd                               ? QSerialPort::OddParity
                                                                    : QSerialPort::NoParity;
    client.setConnectionParameter(QModbusDevice::SerialPortNameParameter, line.Device);
    client.setConnectionParameter(QModbusDevice::SerialBaudRateParameter, line.Baud);
    client.setConnectionParameter(QModbusDevice::SerialDataBitsParameter, QSerialPort::Data8);
    client.setConnectionParameter(QModbusDevice::SerialParityParameter, parity);
    client.setConnectionParameter(
        QModbusDevice::SerialStopBitsParameter, line.StopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop);
}

QString RtuOpenFailure(const QString &device, const QString &systemText)
{
    QString group;
    const int error = openError(device, &group);
    return modbustext::BusOpenFailure(device, error, group, systemText);
}

std::chrono::microseconds RtuWireTime(const outputs::TModbusRtuSettings &line, int bytes)
{
    const int bits = 1 + 8 + (line.Parity == outputs::TModbusRtuSettings::TParity::None ? 0 : 1) + line.StopBits;
    return std::chrono::microseconds(static_cast<long long>(bytes) * bits * 1000000 / line.Baud);
}

std::chrono::microseconds RtuLongestExchange(const std::vector<outputs::TOutputModule> &sections)
{
    std::chrono::microseconds longest {0};
    for (const outputs::TOutputModule &section : sections)
        longest = std::max(longest,
            RtuWireTime(std::get<outputs::TModbusRtuSettings>(section.Settings),
                longestExchangeBytes(modbusbank::BankOf(section))));
    return longest;
}

std::chrono::milliseconds RtuRequestTimeout(
    const std::vector<outputs::TOutputModule> &sections, std::chrono::milliseconds base)
{
    return base + std::chrono::ceil<std::chrono::milliseconds>(RtuLongestExchange(sections));
}

struct TRtuBus::TUnit {
    TUnit(const TRtuMember &member, TRtuBus &bus)
        : Bank(modbusbank::BankOf(member.Module)),
          Section(
              member.Module, member.Index, bus.m_wishes, bus.m_timings, [this, &bus] { return bus.WantsWrite(*this); },
              [&bus](const QString &message) { emit bus.Failed(message); })
    { }

    std::uint64_t Held() const { return Rewrite ? 0 : Written; }

    const modbusbank::TBank Bank;
    TModbusSection Section; // its faults, its span and its waiters
    std::uint64_t Written = 0; // the newest wish the unit confirmed
    bool Rewrite = false; // the device was away since: what it holds is not known
    std::optional<TClock::time_point> RetryAt; // its latest write failed: not tried again before
};

namespace {

std::vector<outputs::TOutputModule> sectionsOf(const std::vector<TRtuMember> &members)
{
    std::vector<outputs::TOutputModule> sections;
    sections.reserve(members.size());
    for (const TRtuMember &member : members)
        sections.push_back(member.Module);
    return sections;
}

} // namespace

TRtuBus::TRtuBus(
    std::vector<TRtuMember> members, outputs::TOutputWishes &wishes, const TModbusTimings &timings, QObject *parent)
    : TModbusLink(parent),
      m_line(std::get<outputs::TModbusRtuSettings>(members.front().Module.Settings)),
      m_wishes(wishes),
      m_timings(timings),
      m_timeout(RtuRequestTimeout(sectionsOf(members), timings.RequestTimeout)),
      m_client(new QModbusRtuSerialClient(this)),
      m_turns(members.size())
{
    UseRtuLine(*m_client, m_line);
    m_client->setTimeout(static_cast<int>(m_timeout.count()));
    m_client->setNumberOfRetries(0);
    // Queued: the client may signal from inside a send made under the
    // wishes' lock, and the handler takes it.
    connect(
        m_client, &QModbusDevice::stateChanged, this, [this] { OnStateChanged(); }, Qt::QueuedConnection);
    for (const TRtuMember &member : members)
        m_units.push_back(std::make_unique<TUnit>(member, *this));
    m_retryTimer.setSingleShot(true);
    m_retryTimer.setInterval(m_timings.RetryInterval);
    connect(&m_retryTimer, &QTimer::timeout, this, &TRtuBus::Kick);
    // The client times a request only once its bytes are written: one that
    // a dead device never takes would never end.
    m_watchdog.setSingleShot(true);
    m_watchdog.setInterval(2 * m_timeout);
    connect(&m_watchdog, &QTimer::timeout, this, &TRtuBus::OnStuck);
}

TRtuBus::~TRtuBus()
{
    // Replies belong to the client; none may call back into a bus gone.
    disconnect(m_client, nullptr, this, nullptr);
    if (m_reply)
        disconnect(m_reply, nullptr, this, nullptr);
}

void TRtuBus::Kick()
{
    if (!m_open) {
        const bool needed = std::any_of(m_units.begin(), m_units.end(),
            [this](const auto &unit) { return WantsWrite(*unit) || unit->Section.ReachWaiting(); });
        if (!needed || !Open())
            return;
    }
    SendNext();
}

bool TRtuBus::Open()
{
    if (m_client->connectDevice() && m_client->state() == QModbusDevice::ConnectedState) {
        m_open = true;
        for (const auto &unit : m_units)
            unit->Rewrite = unit->Written != 0;
        return true;
    }
    const QString systemText = m_client->errorString();
    m_client->disconnectDevice();
    const QString reason = RtuOpenFailure(m_line.Device, systemText);
    for (const auto &unit : m_units) {
        unit->Section.AnswerReach(reason);
        if (WantsWrite(*unit))
            unit->Section.NoteFailure(reason);
    }
    m_retryTimer.start();
    return false;
}

// The client's state as it is now, whatever the queued change said.
void TRtuBus::OnStateChanged()
{
    if (m_open && m_client->state() == QModbusDevice::UnconnectedState) {
        Close(modbustext::BusLost(m_line.Device));
        m_retryTimer.start();
    }
}

void TRtuBus::Close(const QString &reason)
{
    m_open = false;
    m_silent = 0;
    m_watchdog.stop();
    if (m_reply) {
        // The request is the client's: closing the device ends it, and it goes then.
        disconnect(m_reply, nullptr, this, nullptr);
        connect(m_reply, &QModbusReply::finished, m_reply, &QObject::deleteLater);
        m_reply = nullptr;
    }
    m_turns.Free();
    m_client->disconnectDevice();
    for (const auto &unit : m_units) {
        unit->Rewrite = unit->Written != 0;
        if (reason.isEmpty())
            continue;
        unit->Section.AnswerReach(reason);
        if (WantsWrite(*unit))
            unit->Section.NoteFailure(reason);
    }
}

bool TRtuBus::WantsWrite(const TUnit &unit) const
{
    return m_wishes.Wanted(unit.Held());
}

bool TRtuBus::Wants(const TUnit &unit) const
{
    if (unit.Section.ReachWaiting())
        return true;
    return WantsWrite(unit) && !(unit.RetryAt && TClock::now() < *unit.RetryAt);
}

void TRtuBus::SendNext()
{
    // Each pass that sends nothing leaves its unit wanting less: a bound,
    // not a count of passes expected.
    for (std::size_t pass = 0; pass <= 2 * m_units.size(); ++pass) {
        if (!m_open || m_reply)
            return;
        const std::optional<std::size_t> next
            = m_turns.Next([this](std::size_t index) { return Wants(*m_units[index]); });
        if (!next)
            break;
        TUnit &unit = *m_units[*next];
        if (WantsWrite(unit) ? SendWrite(unit) : SendRead(unit))
            return;
        m_turns.Free();
    }
    // A unit whose write failed is tried again after the interval.
    const bool waiting
        = std::any_of(m_units.begin(), m_units.end(), [this](const auto &unit) { return WantsWrite(*unit); });
    if (waiting && !m_retryTimer.isActive())
        m_retryTimer.start();
}

bool TRtuBus::SendWrite(TUnit &unit)
{
    QModbusReply *reply = nullptr;
    const bool stood = m_wishes.SendNewest(unit.Held(), [&](const TOutputImage &image, std::uint64_t serial) {
        reply = m_client->sendRawRequest(modbusbank::WriteRequest(unit.Bank, image), unit.Bank.Unit);
        m_sending = serial;
        return true;
    });
    if (!stood)
        return false;
    if (!reply) {
        unit.Section.NoteFailure(modbustext::ConnectionFailure(m_client->errorString()));
        unit.RetryAt = TClock::now() + m_timings.RetryInterval;
        return false;
    }
    Watch(reply, unit, false);
    return true;
}

bool TRtuBus::SendRead(TUnit &unit)
{
    QModbusReply *reply = m_client->sendReadRequest(modbusbank::ReadUnit(unit.Bank), unit.Bank.Unit);
    if (!reply) {
        unit.Section.AnswerReach(modbustext::ConnectionFailure(m_client->errorString()));
        return false;
    }
    Watch(reply, unit, true);
    return true;
}

void TRtuBus::Watch(QModbusReply *reply, TUnit &unit, bool read)
{
    m_reply = reply;
    m_replyUnit = &unit;
    m_replyIsRead = read;
    m_watchdog.start();
    if (reply->isFinished())
        OnFinished(reply);
    else
        connect(reply, &QModbusReply::finished, this, [this, reply] { OnFinished(reply); });
}

void TRtuBus::OnFinished(QModbusReply *reply)
{
    if (reply != m_reply)
        return;
    m_watchdog.stop();
    m_reply = nullptr;
    reply->deleteLater();
    TUnit &unit = *m_replyUnit;
    const bool answered = reply->error() == QModbusDevice::NoError;
    const bool ok = answered && (m_replyIsRead || modbusbank::AnswersWrite(unit.Bank, reply->rawResult()));
    m_turns.Done(ok);
    m_silent = reply->error() == QModbusDevice::TimeoutError ? m_silent + 1 : 0;
    const QString reason = ok ? QString() : answered ? modbustext::WrongAnswer() : modbustext::BusReplyFailure(*reply);
    if (m_replyIsRead) {
        unit.Section.AnswerReach(reason);
    } else if (ok) {
        unit.Written = std::max(unit.Written, m_sending);
        unit.Rewrite = false;
        unit.RetryAt.reset();
        unit.Section.NoteWritten(unit.Written);
    } else {
        // A unit that fails a write does not answer a Reach either.
        unit.Section.AnswerReach(reason);
        unit.Section.NoteFailure(reason);
        // Not at once: a unit that refuses would be asked again and again.
        unit.RetryAt = TClock::now() + m_timings.RetryInterval;
    }
    ReopenIfSilent();
}

void TRtuBus::OnStuck()
{
    if (!m_reply)
        return;
    TUnit &unit = *m_replyUnit;
    m_turns.Done(false);
    if (m_replyIsRead) {
        unit.Section.AnswerReach(modbustext::NoAnswer());
    } else {
        unit.Section.AnswerReach(modbustext::NoAnswer());
        unit.Section.NoteFailure(modbustext::NoAnswer());
        unit.RetryAt = TClock::now() + m_timings.RetryInterval;
    }
    // A device that takes no bytes is as good as gone.
    m_silent = std::max(m_silent, 2);
    ReopenIfSilent();
}

void TRtuBus::ReopenIfSilent()
{
    // A bus where nothing answers may be an adapter pulled out and plugged
    // back, which leaves no error on the device opened before, only
    // silence: it is opened again, and found missing if it is.
    if (m_silent >= static_cast<int>(std::min<std::size_t>(2, m_units.size()))) {
        Close({});
        Kick();
        return;
    }
    SendNext();
}

void TRtuBus::Reach(const std::shared_ptr<outputs::TOutputWaiter> &waiter)
{
    for (const auto &unit : m_units)
        unit->Section.AddReachWaiter(waiter);
    Kick();
}

void TRtuBus::ConfirmWhenWritten(std::uint64_t serial, const std::shared_ptr<outputs::TOutputWaiter> &waiter)
{
    for (const auto &unit : m_units)
        unit->Section.ConfirmWhenWritten(serial, unit->Written, waiter);
    Kick();
}

void TRtuBus::TellFailureAgain()
{
    for (const auto &unit : m_units)
        unit->Section.TellFailureAgain();
}
