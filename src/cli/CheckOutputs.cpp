#include "cli/CheckOutputs.h"

#include "cli/ExitStatus.h"
#include "outputs/OutputsFile.h"
#include "outputs/modbus/ModbusOutputs.h"

#include <QTextStream>

using namespace Qt::StringLiterals;

namespace cli {

namespace {

// Why each module could not be reached (empty: it answered), in file
// order. The modules of a kind are reached together, in parallel.
std::vector<QString> reachEach(const std::vector<outputs::TOutputModule> &modules)
{
    std::vector<QString> reasons(modules.size());
    TModbusOutputs modbus(outputs::ModulesOfKind<outputs::TModbusTcpSettings>(modules));
    const std::vector<QString> modbusReasons = modbus.ReachEach();
    std::size_t next = 0;
    for (std::size_t i = 0; i < modules.size(); ++i) {
        if (std::holds_alternative<outputs::TModbusTcpSettings>(modules[i].Settings))
            reasons[i] = modbusReasons[next++];
        else
            reasons[i] = u"этот вид выходов программа пока не проверяет"_s;
    }
    return reasons;
}

} // namespace

int CheckOutputs(const QString &fileName, QTextStream &out, QTextStream &err)
{
    const outputs::TOutputsFile file = outputs::ReadOutputsFile(fileName);
    switch (file.Outcome) {
    case outputs::TOutputsReadOutcome::Loaded:
        break;
    case outputs::TOutputsReadOutcome::Unreadable:
        err << file.Message << Qt::endl;
        return status::Unreadable;
    case outputs::TOutputsReadOutcome::Malformed:
        err << file.Message << Qt::endl;
        return status::Damaged;
    }
    const std::vector<QString> reasons = reachEach(file.Modules);
    int result = status::Ok;
    for (std::size_t i = 0; i < file.Modules.size(); ++i) {
        const outputs::TOutputModule &module = file.Modules[i];
        out << module.Section << u": "_s << module.KindName() << u' ' << module.Address() << u", каналы "_s
            << module.Channels.Text() << u": "_s;
        if (reasons[i].isEmpty()) {
            out << u"доступен"_s << Qt::endl;
        } else {
            out << u"недоступен: "_s << reasons[i] << Qt::endl;
            result = status::NoBoard;
        }
    }
    return result;
}

} // namespace cli
