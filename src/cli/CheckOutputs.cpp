#include "cli/CheckOutputs.h"

#include "cli/ExitStatus.h"
#include "outputs/OutputsFile.h"
#include "outputs/modbus/ModbusOutputs.h"
#include "outputs/open/OpenOutputs.h"
#include "outputs/usbhid/HidRelayOutputs.h"

#include <QTextStream>

#include <algorithm>
#include <future>
#include <iterator>

using namespace Qt::StringLiterals;

namespace cli {

namespace {

// One device's line after its kind and address, and how the check ends for it.
struct Checked {
    QString Found; // ", реле 8, /dev/hidraw3" for a board found; empty otherwise
    QString Reason; // empty: reached
    QString Fault; // a fault of the file's that this device shows (on err)
    bool Usb = false;
};

bool isModbus(const outputs::TOutputModule &module)
{
    return std::holds_alternative<outputs::TModbusTcpSettings>(module.Settings)
        || std::holds_alternative<outputs::TModbusRtuSettings>(module.Settings);
}

// Every device reached, in file order; the kinds reached at once, the
// devices of a kind in parallel (the units of one bus in turn).
std::vector<Checked> reachEach(const QString &fileName, const std::vector<outputs::TOutputModule> &modules)
{
    auto boards = std::async(std::launch::async, [&] {
        std::unique_ptr<THidRelayOutputs> opened = outputs::OpenHidRelayBoards(modules, fileName);
        return opened->ReachEach();
    });
    std::vector<outputs::TOutputModule> modbusModules;
    std::copy_if(modules.begin(), modules.end(), std::back_inserter(modbusModules), isModbus);
    TModbusOutputs modbus(std::move(modbusModules));
    const std::vector<QString> modbusReasons = modbus.ReachEach();
    const std::vector<THidBoardReach> boardReaches = boards.get();
    std::vector<Checked> checked(modules.size());
    std::size_t nextModule = 0;
    std::size_t nextBoard = 0;
    for (std::size_t i = 0; i < modules.size(); ++i) {
        if (isModbus(modules[i])) {
            checked[i].Reason = modbusReasons[nextModule++];
            continue;
        }
        const THidBoardReach &reach = boardReaches[nextBoard++];
        checked[i].Usb = true;
        if (!reach.Path.isEmpty())
            checked[i].Found = u", реле "_s + QString::number(reach.Relays) + u", "_s + reach.Path;
        if (reach.TooManyChannels) {
            checked[i].Reason = u"реле меньше, чем каналов"_s;
            checked[i].Fault = reach.Reason;
        } else {
            checked[i].Reason = reach.Reason;
        }
    }
    return checked;
}

// " (2 «Насос 2», 5 «Свет»)": the channels of the range that have a name.
QString namesIn(const outputs::TChannelRange &range, const TChannelNames &names)
{
    QStringList named;
    for (int channel = range.First; channel <= range.Last; ++channel)
        if (!names.Name(channel).isEmpty())
            named.append(QString::number(channel) + names.Quoted(channel));
    return named.isEmpty() ? QString() : QString(u" ("_s + named.join(u", "_s) + u')');
}

} // namespace

int CheckOutputs(const QString &fileName, const TChannelNames &names, QTextStream &out, QTextStream &err)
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
    const std::vector<Checked> checked = reachEach(fileName, file.Modules);
    bool missing = false;
    QStringList faults;
    for (std::size_t i = 0; i < file.Modules.size(); ++i) {
        const outputs::TOutputModule &module = file.Modules[i];
        const Checked &device = checked[i];
        out << module.Section << u": "_s << module.KindName() << u' ' << module.Address() << device.Found
            << u", каналы "_s << module.Channels.Text() << namesIn(module.Channels, names) << u": "_s;
        // A board is a "плата": the words agree with it.
        if (device.Reason.isEmpty()) {
            out << (device.Usb ? u"доступна"_s : u"доступен"_s) << Qt::endl;
            continue;
        }
        out << (device.Usb ? u"недоступна: "_s : u"недоступен: "_s) << device.Reason << Qt::endl;
        if (device.Fault.isEmpty())
            missing = true;
        else
            faults.append(device.Fault);
    }
    for (const QString &fault : faults)
        err << fault << Qt::endl;
    // A fault of the file outweighs a device that is missing: it stays
    // wrong when every device is there.
    return !faults.isEmpty() ? status::Damaged : missing ? status::NoBoard : status::Ok;
}

} // namespace cli
