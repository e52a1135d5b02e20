#include "outputs/modbus/ModbusBank.h"

namespace modbusbank {

namespace {

void appendWord(QByteArray &data, int word)
{
    data.append(static_cast<char>((word >> 8) & 0xFF)).append(static_cast<char>(word & 0xFF));
}

} // namespace

TBank BankOf(const outputs::TOutputModule &module)
{
    TBank bank;
    bank.FirstChannel = module.Channels.First;
    bank.Count = module.Channels.Count();
    if (const auto *tcp = std::get_if<outputs::TModbusTcpSettings>(&module.Settings)) {
        bank.FirstAddress = tcp->FirstCoil;
        bank.Unit = tcp->Unit;
    } else if (const auto *rtu = std::get_if<outputs::TModbusRtuSettings>(&module.Settings)) {
        bank.FirstAddress = rtu->FirstCoil;
        bank.Unit = rtu->Unit;
        bank.Registers = rtu->Registers == outputs::TModbusRtuSettings::TRegisters::Holding;
    }
    return bank;
}

// Coils are packed from the low bit of the first byte; registers are a
// word each, channel First the first.
QModbusRequest WriteRequest(const TBank &bank, const TOutputImage &image)
{
    const auto on = [&](int i) { return image.test(static_cast<std::size_t>(bank.FirstChannel - 1 + i)); };
    QByteArray values;
    if (bank.Registers) {
        for (int i = 0; i < bank.Count; ++i)
            appendWord(values, on(i) ? 1 : 0);
    } else {
        values.fill('\0', (bank.Count + 7) / 8);
        for (int i = 0; i < bank.Count; ++i)
            if (on(i))
                values[i / 8] = static_cast<char>(static_cast<unsigned char>(values[i / 8]) | (1U << (i % 8)));
    }
    QByteArray data;
    appendWord(data, bank.FirstAddress);
    appendWord(data, bank.Count);
    data.append(static_cast<char>(values.size())).append(values);
    return QModbusRequest(
        bank.Registers ? QModbusRequest::WriteMultipleRegisters : QModbusRequest::WriteMultipleCoils, data);
}

bool AnswersWrite(const TBank &bank, const QModbusResponse &response)
{
    const auto function = bank.Registers ? QModbusPdu::WriteMultipleRegisters : QModbusPdu::WriteMultipleCoils;
    quint16 address = 0;
    quint16 count = 0;
    if (response.functionCode() != function || response.dataSize() != 4)
        return false;
    response.decodeData(&address, &count);
    return address == bank.FirstAddress && count == bank.Count;
}

QModbusDataUnit ReadUnit(const TBank &bank)
{
    return QModbusDataUnit(bank.Registers ? QModbusDataUnit::HoldingRegisters : QModbusDataUnit::Coils,
        bank.FirstAddress, static_cast<quint16>(bank.Count));
}

} // namespace modbusbank
