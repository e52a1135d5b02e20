/*
 * Turns an outputs file into the objects that drive its outputs and read its inputs.
 * OpenOutputsFile splits the modules by the kind of their settings, makes one driver for each kind
 * present and joins them in a composite unless there is exactly one; OpenInputs spreads the inputs
 * over threads in a similar way. Timings and device sets are process-wide state that opening
 * reads, so the Use functions have to be called before it.
 */
#include "outputs/open/OpenOutputs.h"

#include "outputs/CompositeInputs.h"
#include "outputs/CompositeOutputs.h"
#include "outputs/InputsThread.h"
#include "outputs/gpio/GpioInput.h"
#include "outputs/gpio/GpioOutputs.h"
#include "outputs/modbus/ModbusInput.h"
#include "outputs/modbus/ModbusOutputs.h"
#include "outputs/modbus/RtuInput.h"
#include "outputs/usbhid/HidRelayOutputs.h"

#include <algorithm>
#include <map>
#include <mutex>

using namespace Qt::StringLiterals;

namespace outputs {

namespace {

TModbusTimings g_modbusTimings;
THidRelayTimings g_hidTimings;
TInputTimings g_inputTimings;
// Guards both device pointers, not the timings. hidDevices and GpioChips lock it themselves, and
// it is not recursive, so neither may be called with it held.
std::mutex g_hidDevicesMutex;
std::shared_ptr<usbhid::THidDevices> g_hidDevices; // made on first use
TGpioTimings g_gpioTimings;
std::shared_ptr<gpio::TGpioChips> g_gpioChips; // under g_hidDevicesMutex; made on first use

std::shared_ptr<usbhid::THidDevices> hidDevices()
{
    // The check and the making stand under one lock, so two callers at once still get the same
    // set.
    const std::lock_guard lock(g_hidDevicesMutex);
    if (!g_hidDevices)
        g_hidDevices = usbhid::MakeHidApiDevices();
    return g_hidDevices;
}

} // namespace

void UseModbusTimings(const TModbusTimings &timings)
{
    g_modbusTimings = timings;
}

void UseHidRelayTimings(const THidRelayTimings &timings)
{
    g_hidTimings = timings;
}

void UseInputTimings(const TInputTimings &timings)
{
    g_inputTimings = timings;
}

// Each kind of input names its reader here.
std::unique_ptr<TRunInputs> OpenInputs(const std::vector<TInputSection> &inputs)
{
    // No inputs means a null result, which the caller has to expect.
    if (inputs.empty())
        return nullptr;
    const bool gpio = std::any_of(inputs.begin(), inputs.end(),
        [](const TInputSection &input) { return std::holds_alternative<TGpioInputSettings>(input.Settings); });
    // The inputs on one bus share its client, made with the first of them on the inputs' thread.
    using TBuses = std::map<QString, std::weak_ptr<TRtuInputBus>>;
    // Visitor that makes the reader for an input's settings. std::visit needs an overload for each
    // alternative, so a new kind of input does not compile until it has one here.
    struct TMake {
        TInputTimings Timings;
        std::shared_ptr<gpio::TGpioChips> Chips;
        TBuses &Buses;
        QObject *Parent;
        TInputReader *operator()(const TModbusTcpInputSettings &settings) const
        {
            return new TModbusInputReader(settings, Timings, Parent);
        }
        TInputReader *operator()(const TGpioInputSettings &settings) const
        {
            return new TGpioInputReader(settings, Chips, Timings, Parent);
        }
        TInputReader *operator()(const TModbusRtuInputSettings &settings) const
        {
            // The map holds buses weakly: the readers own them, and a bus goes with its last
            // reader. An expired entry locks to null and is replaced. Device alone is the key, so
            // the line settings of the first reader made are the ones the shared client uses.
            std::shared_ptr<TRtuInputBus> bus = Buses[settings.Bus.Device].lock();
            if (!bus) {
                bus = std::make_shared<TRtuInputBus>(settings.Bus, Timings);
                Buses[settings.Bus.Device] = bus;
            }
            return new TRtuInputReader(settings, std::move(bus), Timings, Parent);
        }
    };
    // Chips are fetched only when some input needs them; otherwise the visitor carries null, which
    // no overload in use reads.
    const std::shared_ptr<gpio::TGpioChips> chips = gpio ? GpioChips() : nullptr;
    // Timings are copied here, so a later UseInputTimings does not reach these inputs. The bus map
    // sits behind a shared pointer, so copies of the factory still find the same buses, while each
    // thread made has a map of its own.
    const auto thread = [&](std::vector<TInputSection> sections) {
        return std::make_unique<TInputsThread>(std::move(sections),
            [timings = g_inputTimings, chips, buses = std::make_shared<TBuses>()](
                const TInputSection &input, QObject *parent) -> TInputReader * {
                return std::visit(TMake {timings, chips, *buses, parent}, input.Settings);
            });
    };
    // A thread for each GPIO chip, whose reads block, and one for the rest,
    // whose requests wait on nothing: a chip that stops answering holds up
    // no other input.
    std::map<QString, std::vector<std::size_t>> groups;
    // Inputs on chip A, on Modbus and on chip A again give two groups: the empty key with index 1,
    // and "gpio A" with indexes 0 and 2. Modbus TCP and RTU inputs share the empty key, and so one
    // thread; RTU readers of one Device thus never use its client from two threads.
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const auto *line = std::get_if<TGpioInputSettings>(&inputs[i].Settings);
        groups[line ? u"gpio "_s + line->Chip : QString()].push_back(i);
    }
    if (groups.size() == 1)
        return thread(inputs);
    std::vector<TCompositeInputs::TPart> parts;
    for (auto &[source, indexes] : groups) {
        std::vector<TInputSection> sections;
        for (const std::size_t i : indexes)
            sections.push_back(inputs[i]);
        // The indexes go along because grouping loses the file's order: they tell the composite
        // which place among all the inputs each of the part's inputs has.
        parts.push_back({thread(std::move(sections)), std::move(indexes)});
    }
    return std::make_unique<TCompositeInputs>(std::move(parts), inputs.size());
}

void UseHidDevices(std::shared_ptr<usbhid::THidDevices> devices)
{
    const std::lock_guard lock(g_hidDevicesMutex);
    // Setting null here makes the next hidDevices call create the default set again.
    g_hidDevices = std::move(devices);
}

void UseGpioTimings(const TGpioTimings &timings)
{
    g_gpioTimings = timings;
}

void UseGpioChips(std::shared_ptr<gpio::TGpioChips> chips)
{
    const std::lock_guard lock(g_hidDevicesMutex);
    g_gpioChips = std::move(chips);
}

std::shared_ptr<gpio::TGpioChips> GpioChips()
{
    const std::lock_guard lock(g_hidDevicesMutex);
    if (!g_gpioChips)
        g_gpioChips = gpio::MakeCharacterDeviceChips();
    return g_gpioChips;
}

std::unique_ptr<TGpioOutputs> OpenGpioSections(const std::vector<TOutputModule> &modules)
{
    // GpioChips is also where the GPIO inputs get theirs, so both sides work through one set of
    // chips.
    return std::make_unique<TGpioOutputs>(ModulesOfKind<TGpioSettings>(modules), GpioChips(), g_gpioTimings);
}

std::unique_ptr<THidRelayOutputs> OpenHidRelayBoards(const std::vector<TOutputModule> &modules, const QString &fileName)
{
    return std::make_unique<THidRelayOutputs>(
        ModulesOfKind<TUsbHidRelaySettings>(modules), fileName, hidDevices(), g_hidTimings);
}

TOpenedOutputs OpenOutputsFile(const QString &fileName)
{
    const TOutputsFile file = ReadOutputsFile(fileName);
    TOpenedOutputs opened;
    opened.Outcome = file.Outcome;
    opened.Message = file.Message;
    // A file that did not load returns with its outcome and message alone; Outputs and Inputs stay
    // null.
    if (file.Outcome != TOutputsReadOutcome::Loaded)
        return opened;
    std::vector<std::unique_ptr<TChannelOutputs>> kinds;
    // TCP modules and RTU buses each get a TModbusOutputs of their own, with the same timings.
    if (std::vector<TOutputModule> modbus = ModulesOfKind<TModbusTcpSettings>(file.Modules); !modbus.empty())
        kinds.push_back(std::make_unique<TModbusOutputs>(std::move(modbus), g_modbusTimings));
    if (std::vector<TOutputModule> buses = ModulesOfKind<TModbusRtuSettings>(file.Modules); !buses.empty())
        kinds.push_back(std::make_unique<TModbusOutputs>(std::move(buses), g_modbusTimings));
    if (!ModulesOfKind<TUsbHidRelaySettings>(file.Modules).empty())
        kinds.push_back(OpenHidRelayBoards(file.Modules, fileName));
    if (!ModulesOfKind<TGpioSettings>(file.Modules).empty())
        kinds.push_back(OpenGpioSections(file.Modules));
    opened.Inputs = OpenInputs(file.Inputs);
    // Any count but one goes to the composite, so Outputs is never null when AllOff is called
    // below.
    if (kinds.size() == 1)
        opened.Outputs = std::move(kinds.front());
    else
        opened.Outputs = std::make_unique<TCompositeOutputs>(std::move(kinds));
    // As the port's board at start-up: whatever a device held is switched off.
    opened.Outputs->AllOff();
    return opened;
}

} // namespace outputs
