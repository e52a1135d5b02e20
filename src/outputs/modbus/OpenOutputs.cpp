#include "outputs/modbus/OpenOutputs.h"

#include "outputs/modbus/ModbusOutputs.h"

using namespace Qt::StringLiterals;

namespace outputs {

namespace {

TModbusTimings g_timings;

} // namespace

void UseModbusTimings(const TModbusTimings &timings)
{
    g_timings = timings;
}

TOpenedOutputs OpenOutputsFile(const QString &fileName)
{
    TOutputsFile file = ReadOutputsFile(fileName);
    TOpenedOutputs opened;
    opened.Outcome = file.Outcome;
    opened.Message = file.Message;
    if (file.Outcome != TOutputsReadOutcome::Loaded)
        return opened;
    // A file that names a kind this program cannot drive yet is refused
    // whole, as a malformed one is: half a set of outputs drives no run.
    for (const TOutputModule &module : file.Modules) {
        if (!std::holds_alternative<TModbusTcpSettings>(module.Settings)) {
            opened.Outcome = TOutputsReadOutcome::Malformed;
            opened.Message = u"Файл «"_s + fileName + u"», раздел «"_s + module.Section
                + u"», ключ «Kind»: выходы вида "_s + module.KindName() + u" эта версия программы не водит."_s;
            return opened;
        }
    }
    opened.Outputs = std::make_unique<TModbusOutputs>(std::move(file.Modules), g_timings);
    return opened;
}

QString NotReachedMessage(const QString &fault)
{
    return fault + u". Прогон на плате не начат."_s;
}

} // namespace outputs
