#pragma once
// A Modbus section's bank: the coils (or holding registers) it drives, and
// the requests that write and read it whole, alike over TCP and RTU. Each
// write is the whole bank in one Write Multiple Coils (or Registers)
// request, built here byte by byte: the client's own write request would
// turn a bank of one coil into Write Single Coil.
#include "outputs/OutputsFile.h"
#include "run/core/ChannelOutputs.h"

#include <QModbusDataUnit>
#include <QModbusPdu>

namespace modbusbank {

struct TBank {
    int FirstChannel = 1;
    int Count = 0;
    int FirstAddress = 0; // of the first coil or register
    bool Registers = false; // holding registers, one a relay, 1 = on
    int Unit = 1;
};

// A modbus-tcp or modbus-rtu section's bank.
TBank BankOf(const outputs::TOutputModule &module);
QModbusRequest WriteRequest(const TBank &bank, const TOutputImage &image);
// Whether the response is the answer to the bank's write: the write's
// function, first address and count.
bool AnswersWrite(const TBank &bank, const QModbusResponse &response);
// The bank read back whole.
QModbusDataUnit ReadUnit(const TBank &bank);

} // namespace modbusbank
