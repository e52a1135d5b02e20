#include "cli/CheckOutputs.h"

#include "cli/ExitStatus.h"
#include "outputs/OutputsFile.h"
#include "outputs/gpio/GpioTexts.h"
#include "outputs/modbus/ModbusOutputs.h"
#include "outputs/open/OpenOutputs.h"
#include "outputs/usbhid/HidRelayOutputs.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

#include <algorithm>
#include <future>
#include <iterator>
#include <optional>

using namespace Qt::StringLiterals;

namespace cli {

namespace {

// One device's line after its kind and address, and how the check ends for it.
struct Checked {
    QString Found; // ", реле 8, /dev/hidraw3" for a board found; empty otherwise
    QString Reason; // empty: reached
    QString Fault; // a fault of the file's that this device shows (on err)
    bool Feminine = false; // a board, lines: "доступна"
};

bool isModbus(const outputs::TOutputModule &module)
{
    return std::holds_alternative<outputs::TModbusTcpSettings>(module.Settings)
        || std::holds_alternative<outputs::TModbusRtuSettings>(module.Settings);
}

// A gpio section's chip found and its lines free, nothing requested: a
// check switches no line.
Checked probeGpio(gpio::TGpioChips &chips, const outputs::TOutputModule &section)
{
    const auto &settings = std::get<outputs::TGpioSettings>(section.Settings);
    Checked checked;
    checked.Feminine = true;
    gpio::TGpioChipInfo chip;
    gpio::TGpioError error = chips.Find(settings.Chip, chip);
    if (!error) {
        checked.Found = u", "_s + chip.Path + u" «"_s + chip.Label + u"» ("_s
            + outputs::CountedNoun(chip.Lines, u"линия"_s, u"линии"_s, u"линий"_s) + u')';
        error = chips.Probe(chip, settings.Lines);
    }
    if (error)
        checked.Reason = gpiotext::Failure(section, error);
    return checked;
}

// Every device reached, in file order; the kinds reached at once, the
// devices of a kind in parallel (the units of one bus in turn).
std::vector<Checked> reachEach(const QString &fileName, const std::vector<outputs::TOutputModule> &modules)
{
    auto boards = std::async(std::launch::async, [&] {
        std::unique_ptr<THidRelayOutputs> opened = outputs::OpenHidRelayBoards(modules, fileName);
        return opened->ReachEach();
    });
    // The kernel's own records of its chips and lines: nothing that waits on a device.
    std::vector<Checked> lines;
    const std::shared_ptr<gpio::TGpioChips> chips = outputs::GpioChips();
    for (const outputs::TOutputModule &section : outputs::ModulesOfKind<outputs::TGpioSettings>(modules))
        lines.push_back(probeGpio(*chips, section));
    std::vector<outputs::TOutputModule> modbusModules;
    std::copy_if(modules.begin(), modules.end(), std::back_inserter(modbusModules), isModbus);
    TModbusOutputs modbus(std::move(modbusModules));
    const std::vector<QString> modbusReasons = modbus.ReachEach();
    const std::vector<THidBoardReach> boardReaches = boards.get();
    std::vector<Checked> checked(modules.size());
    std::size_t nextModule = 0;
    std::size_t nextBoard = 0;
    std::size_t nextSection = 0;
    for (std::size_t i = 0; i < modules.size(); ++i) {
        if (isModbus(modules[i])) {
            checked[i].Reason = modbusReasons[nextModule++];
            continue;
        }
        if (std::holds_alternative<outputs::TGpioSettings>(modules[i].Settings)) {
            checked[i] = lines[nextSection++];
            continue;
        }
        const THidBoardReach &reach = boardReaches[nextBoard++];
        checked[i].Feminine = true;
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
    InputReadings inputs(file.Inputs);
    const std::vector<Checked> checked = reachEach(fileName, file.Modules);
    bool missing = false;
    QStringList faults;
    for (std::size_t i = 0; i < file.Modules.size(); ++i) {
        const outputs::TOutputModule &module = file.Modules[i];
        const Checked &device = checked[i];
        out << module.Section << u": "_s << module.KindName() << u' ' << module.Address() << device.Found
            << u", каналы "_s << module.Channels.Text() << namesIn(module.Channels, names) << u": "_s;
        // A board is a "плата", a section's lines a "линия": the words agree with them.
        if (device.Reason.isEmpty()) {
            out << (device.Feminine ? u"доступна"_s : u"доступен"_s) << Qt::endl;
            continue;
        }
        out << (device.Feminine ? u"недоступна: "_s : u"недоступен: "_s) << device.Reason << Qt::endl;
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
