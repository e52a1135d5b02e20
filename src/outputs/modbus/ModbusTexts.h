#pragma once
// The Modbus outputs' texts: why a module did not answer, what the run and
// the About dialog say of the modules.
#include "outputs/OutputsFile.h"
#include "run/core/ChannelOutputs.h"

#include <QString>

#include <chrono>
#include <vector>

class QModbusReply;

namespace modbustext {

// "модуль «Module 1» (192.168.1.50:502)"
QString ModuleName(const outputs::TOutputModule &module);
// Why a finished request failed: "не ответил за 500 мс", "ответил ошибкой 2: ...".
QString ReplyFailure(const QModbusReply &reply, std::chrono::milliseconds timeout);
// A connection that was refused or lost, with the reason: "нет соединения
// (отвергнуто)", "нет соединения (имя не найдено)".
QString ConnectionFailure(const QString &reason);
// Why the client's connection failed, in our words where the system's
// (Qt's socket error, in English) names a cause we know, else in its own.
QString SocketFailure(const QString &systemText);
QString ConnectTimeout(std::chrono::milliseconds timeout);
// Why a request on an RS-485 bus failed: a unit that does not answer is
// all a bus can tell ("нет ответа"), the rest as ReplyFailure.
QString BusReplyFailure(const QModbusReply &reply);
QString NoAnswer();
// Why a bus's device could not be opened, from the open's errno and the
// device's group: "нет устройства /dev/ttyUSB0", "нет доступа к
// /dev/ttyUSB0 (группа dialout)"; `systemText` for any other error.
QString BusOpenFailure(const QString &device, int error, const QString &group, const QString &systemText);
// The bus's device went away (the adapter was unplugged).
QString BusLost(const QString &device);
// A module that did not confirm a write within `bound`, with no fault known.
QString NotConfirmed(std::chrono::milliseconds bound);
// An answer that is no answer to the request made.
QString WrongAnswer();
// The module has not been written for `span` (a live run ends with this).
QString FailedMessage(const outputs::TOutputModule &module, std::chrono::milliseconds span, const QString &reason);
// "Модуль «Module 1» (192.168.1.50:502): reason"
QString ModuleFault(const outputs::TOutputModule &module, const QString &reason);

TOutputsDescription Describe(const std::vector<outputs::TOutputModule> &modules);

} // namespace modbustext
