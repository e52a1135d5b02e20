/*
 * Builds the Russian phrases that name a Modbus module, say why it failed and describe the
 * configured modules. Reasons are made bare, from a reply's error, a socket's text or an errno,
 * and ModuleFault or FailedMessage puts the module's name in front. The more specific functions
 * end in the general ones: SocketFailure in ConnectionFailure, BusReplyFailure in ReplyFailure.
 * Nothing is kept between calls except one constant table.
 */
#include "outputs/modbus/ModbusTexts.h"

#include "outputs/Descriptions.h"
#include "outputs/FailureSpan.h"

#include <QModbusReply>

#include <array>
#include <cerrno>
#include <utility>

using namespace Qt::StringLiterals;

namespace modbustext {

namespace {

// Takes a plain int, so a code outside the list, or the 0 that ReplyFailure passes for an answer
// without data, ends in the default text.
QString exceptionText(int code)
{
    switch (code) {
    case QModbusPdu::IllegalFunction:
        return u"запись нескольких катушек не поддерживается"_s;
    case QModbusPdu::IllegalDataAddress:
        return u"нет катушек с такими адресами"_s;
    case QModbusPdu::IllegalDataValue:
        return u"недопустимое значение"_s;
    case QModbusPdu::ServerDeviceFailure:
        return u"сбой модуля"_s;
    case QModbusPdu::ServerDeviceBusy:
    // Acknowledge arrives as an exception too: the request was accepted but is not finished, so to
    // the user the module is busy.
    case QModbusPdu::Acknowledge:
        return u"модуль занят"_s;
    case QModbusPdu::GatewayPathUnavailable:
    case QModbusPdu::GatewayTargetDeviceFailedToRespond:
        return u"шлюз не достучался до устройства"_s;
    default:
        return u"неизвестная ошибка"_s;
    }
}

// The module's name at the start of a sentence.
QString leadingName(const outputs::TOutputModule &module)
{
    return outputs::Capitalized(ModuleName(module));
}

} // namespace

QString ModuleName(const outputs::TOutputModule &module)
{
    return u"модуль «"_s + module.Section + u"» ("_s + module.Address() + u')';
}

QString ModuleFault(const outputs::TOutputModule &module, const QString &reason)
{
    return leadingName(module) + u": "_s + reason;
}

QString ReplyFailure(const QModbusReply &reply, std::chrono::milliseconds timeout)
{
    switch (reply.error()) {
    case QModbusDevice::TimeoutError:
        return u"не ответил за %1 мс"_s.arg(timeout.count());
    case QModbusDevice::ProtocolError: {
        // The exception code is the answer's one byte of data. Read as bytes:
        // the PDU's own accessors load its function code, exception bit and
        // all, as an enumeration value it has no member for.
        const QByteArray data = reply.rawResult().data();
        // The cast to quint8 keeps bytes from 0x80 up positive where char is signed. A data byte
        // of 2 gives "ответил ошибкой 2: нет катушек с такими адресами".
        const int code = data.isEmpty() ? 0 : static_cast<quint8>(data.at(0));
        return u"ответил ошибкой %1: "_s.arg(code) + exceptionText(code);
    }
    case QModbusDevice::ReplyAbortedError:
    case QModbusDevice::ConnectionError:
        return u"соединение прервано"_s;
    default:
        // Any other error keeps Qt's own wording, in brackets after "нет соединения".
        return ConnectionFailure(reply.errorString());
    }
}

QString ConnectionFailure(const QString &reason)
{
    // Without a reason the brackets are left out as well, so an empty error string still gives a
    // whole phrase.
    return reason.isEmpty() ? u"нет соединения"_s : u"нет соединения ("_s + reason + u')';
}

QString SocketFailure(const QString &systemText)
{
    // Fragments looked for anywhere in the system's text, whatever the case; the first that
    // matches wins. "Connection refused" becomes "нет соединения (отвергнуто)", while a text that
    // matches none is passed on unchanged. The table is built once, on the first call.
    static const std::array<std::pair<QLatin1StringView, QString>, 5> known {{
        {"Connection refused"_L1, u"отвергнуто"_s},
        {"Host not found"_L1, u"имя не найдено"_s},
        {"Network unreachable"_L1, u"сеть недоступна"_s},
        {"No route to host"_L1, u"узел недоступен"_s},
        {"remote host closed"_L1, u"модуль закрыл соединение"_s},
    }};
    for (const auto &[words, reason] : known)
        if (systemText.contains(words, Qt::CaseInsensitive))
            return ConnectionFailure(reason);
    return ConnectionFailure(systemText);
}

QString ConnectTimeout(std::chrono::milliseconds timeout)
{
    return u"не ответил на соединение за "_s + outputs::SecondsText(timeout);
}

QString NoAnswer()
{
    return u"нет ответа"_s;
}

QString BusReplyFailure(const QModbusReply &reply)
{
    // The empty timeout is never shown: ReplyFailure prints it for TimeoutError alone, and that
    // case is taken here first.
    return reply.error() == QModbusDevice::TimeoutError ? NoAnswer() : ReplyFailure(reply, {});
}

QString BusOpenFailure(const QString &device, int error, const QString &group, const QString &systemText)
{
    // The cases are errno values, so the caller has to save errno before another call overwrites
    // it. Three of them are worded alike, as a device that is not there.
    switch (error) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return u"нет устройства "_s + device;
    case EACCES:
    case EPERM:
        // When the device's group is not known, dialout is named, so the hint always has a group
        // in it.
        return u"нет доступа к "_s + device + u" (группа "_s + (group.isEmpty() ? u"dialout"_s : group) + u')';
    case EBUSY:
        return device + u" занято другой программой"_s;
    default:
        return u"не открывается "_s + device + (systemText.isEmpty() ? QString() : u" ("_s + systemText + u')');
    }
}

QString BusLost(const QString &device)
{
    return u"устройство "_s + device + u" отключено"_s;
}

QString NotConfirmed(std::chrono::milliseconds bound)
{
    return u"не подтвердил запись за "_s + outputs::SecondsText(bound);
}

QString WrongAnswer()
{
    return u"ответ не соответствует запросу"_s;
}

QString FailedMessage(const outputs::TOutputModule &module, std::chrono::milliseconds span, const QString &reason)
{
    // The prefix picks the namesake in outputs, which takes a finished name; without it the call
    // would look to this function, which wants a module.
    return outputs::FailedMessage(leadingName(module), span, reason);
}

// Each kind is described apart, with its own noun forms for counting, and the results are merged,
// TCP before RTU whatever the order in the file. A kind with no modules adds nothing.
TOutputsDescription Describe(const std::vector<outputs::TOutputModule> &modules)
{
    std::vector<TOutputsDescription> kinds;
    if (const auto tcp = outputs::ModulesOfKind<outputs::TModbusTcpSettings>(modules); !tcp.empty())
        kinds.push_back(outputs::DescribeKind({u"Modbus TCP"_s, u"Modbus"_s, u"модуль"_s, u"модуля"_s, u"модулей"_s},
            tcp, [](const outputs::TOutputModule &module) -> QString {
                // std::get throws on another kind of settings, so this relies on the list holding
                // TCP modules alone.
                const auto &settings = std::get<outputs::TModbusTcpSettings>(module.Settings);
                // The range includes its last coil, hence the minus one: first coil 0 with 8
                // channels reads "0-7".
                return module.Section + u": "_s + module.Address() + u", устройство "_s + QString::number(settings.Unit)
                    + u", катушки "_s + QString::number(settings.FirstCoil) + u'-'
                    + QString::number(settings.FirstCoil + module.Channels.Count() - 1) + u", каналы "_s
                    + module.Channels.Text();
            }));
    if (const auto rtu = outputs::ModulesOfKind<outputs::TModbusRtuSettings>(modules); !rtu.empty())
        kinds.push_back(outputs::DescribeKind({u"Modbus RTU"_s, u"RS-485"_s, u"плата"_s, u"платы"_s, u"плат"_s}, rtu,
            [](const outputs::TOutputModule &module) -> QString {
                const auto &settings = std::get<outputs::TModbusRtuSettings>(module.Settings);
                // Only the word changes between registers and coils: FirstCoil is the first
                // address in both cases, and each channel takes one address, so 4 channels from 10
                // read "10-13".
                const bool registers = settings.Registers == outputs::TModbusRtuSettings::TRegisters::Holding;
                return module.Section + u": "_s + module.Address() + (registers ? u", регистры "_s : u", катушки "_s)
                    + QString::number(settings.FirstCoil) + u'-'
                    + QString::number(settings.FirstCoil + module.Channels.Count() - 1) + u", каналы "_s
                    + module.Channels.Text();
            }));
    return outputs::MergeDescriptions(kinds);
}

} // namespace modbustext
