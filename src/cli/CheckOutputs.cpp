#include "cli/CheckOutputs.h"

#include "cli/ExitStatus.h"
#include "outputs/OutputsFile.h"
#include "outputs/modbus/ModbusOutputs.h"
#include "outputs/open/OpenOutputs.h"
#include "outputs/usbhid/HidRelayOutputs.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

#include <future>
#include <optional>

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

// Every device reached, in file order; the kinds reached at once, the
// devices of a kind in parallel.
std::vector<Checked> reachEach(const QString &fileName, const std::vector<outputs::TOutputModule> &modules)
{
    auto boards = std::async(std::launch::async, [&] {
        std::unique_ptr<THidRelayOutputs> opened = outputs::OpenHidRelayBoards(modules, fileName);
        return opened->ReachEach();
    });
    TModbusOutputs modbus(outputs::ModulesOfKind<outputs::TModbusTcpSettings>(modules));
    const std::vector<QString> modbusReasons = modbus.ReachEach();
    const std::vector<THidBoardReach> boardReaches = boards.get();
    std::vector<Checked> checked(modules.size());
    std::size_t nextModule = 0;
    std::size_t nextBoard = 0;
    for (std::size_t i = 0; i < modules.size(); ++i) {
        if (std::holds_alternative<outputs::TModbusTcpSettings>(modules[i].Settings)) {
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

// How long the inputs' first readings are waited for: past a module's connection bound.
constexpr int InputsBoundMs = 3000;

// Each input's first reading, read while the modules are reached.
class InputReadings {
public:
    explicit InputReadings(const std::vector<outputs::TInputSection> &inputs)
        : m_inputs(outputs::OpenInputs(inputs)), m_readings(inputs.size())
    {
        if (m_inputs)
            QObject::connect(m_inputs.get(), &TRunInputs::Read, &m_receiver, [this](const TInputReading &reading) {
                if (reading.Index < m_readings.size() && !m_readings[reading.Index])
                    m_readings[reading.Index] = reading;
            });
        if (m_inputs)
            m_inputs->Begin();
    }

    // The readings once all came, or the bound passed (unreadable then).
    std::vector<TInputReading> Wait()
    {
        QElapsedTimer waited;
        waited.start();
        auto allRead = [this] {
            return std::all_of(m_readings.begin(), m_readings.end(), [](const auto &r) { return r.has_value(); });
        };
        while (!allRead() && waited.elapsed() < InputsBoundMs)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        std::vector<TInputReading> readings;
        for (std::size_t i = 0; i < m_readings.size(); ++i)
            readings.push_back(m_readings[i].value_or(
                TInputReading {i, TInputLevel::Unreadable, u"нет ответа за %1 мс"_s.arg(InputsBoundMs)}));
        return readings;
    }

private:
    QObject m_receiver;
    std::unique_ptr<TRunInputs> m_inputs;
    std::vector<std::optional<TInputReading>> m_readings;
};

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
    InputReadings inputs(file.Inputs);
    const std::vector<Checked> checked = reachEach(fileName, file.Modules);
    bool missing = false;
    QStringList faults;
    for (std::size_t i = 0; i < file.Modules.size(); ++i) {
        const outputs::TOutputModule &module = file.Modules[i];
        const Checked &device = checked[i];
        out << module.Section << u": "_s << module.KindName() << u' ' << module.Address() << device.Found
            << u", каналы "_s << module.Channels.Text() << u": "_s;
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
    // Each input: where, what a press does, and its state now.
    const std::vector<TInputReading> readings = inputs.Wait();
    for (std::size_t i = 0; i < file.Inputs.size(); ++i) {
        const outputs::TInputSection &input = file.Inputs[i];
        out << input.Section << u": "_s << input.KindName() << u' ' << input.Where() << u", "_s
            << run::InputActionWord(input.Action) << u": "_s << run::InputLevelText(readings[i].Level);
        if (readings[i].Level == TInputLevel::Unreadable) {
            out << u": "_s << readings[i].Reason;
            missing = true;
        }
        out << Qt::endl;
    }
    for (const QString &fault : faults)
        err << fault << Qt::endl;
    // A fault of the file outweighs a device that is missing: it stays
    // wrong when every device is there.
    return !faults.isEmpty() ? status::Damaged : missing ? status::NoBoard : status::Ok;
}

} // namespace cli
