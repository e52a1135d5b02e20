#pragma once
// The outputs an outputs file names, ready to drive a run in place of the
// latch board (--outputs FILE): the file read, its modules and boards made,
// the kinds together when it names more than one.
#include "outputs/Descriptions.h"
#include "outputs/InputReader.h"
#include "outputs/OutputsFile.h"
#include "outputs/gpio/GpioDevices.h"
#include "outputs/gpio/GpioTimings.h"
#include "outputs/modbus/ModbusTimings.h"
#include "outputs/usbhid/HidDevices.h"
#include "outputs/usbhid/HidRelayTimings.h"
#include "run/core/ChannelOutputs.h"
#include "run/core/RunInputs.h"

#include <memory>

class TGpioOutputs;
class THidRelayOutputs;

namespace outputs {

struct TOpenedOutputs {
    TOutputsReadOutcome Outcome = TOutputsReadOutcome::Unreadable;
    QString Message; // why there are none; empty when opened
    std::unique_ptr<TChannelOutputs> Outputs;
    // The file's input sections, being read; null when it has none.
    std::unique_ptr<TRunInputs> Inputs;
};

// Start-up of every front end: the file read, its devices made and every
// output switched off at once (written, not waited for), as the port's
// board is when it is bound (TPortSession::Open).
TOpenedOutputs OpenOutputsFile(const QString &fileName);
// The inputs of a file read already, being read from now on; null when it has none.
std::unique_ptr<TRunInputs> OpenInputs(const std::vector<TInputSection> &inputs);

// The usb-hid-relay boards among `modules`, as OpenOutputsFile makes them.
std::unique_ptr<THidRelayOutputs> OpenHidRelayBoards(
    const std::vector<TOutputModule> &modules, const QString &fileName);

// The gpio sections among `modules`, as OpenOutputsFile makes them.
std::unique_ptr<TGpioOutputs> OpenGpioSections(const std::vector<TOutputModule> &modules);
// The chips gpio sections are found on (the seam's own, or the kernel's).
std::shared_ptr<gpio::TGpioChips> GpioChips();

// Seams for tests: the timings of the modules, boards and inputs opened from now on
// (a fault then shows within a fraction of a second), and the layer the
// boards and chips are found through. TModbusTimings{}, THidRelayTimings{},
// TGpioTimings{} and null restore the program's own.
void UseModbusTimings(const TModbusTimings &timings);
void UseHidRelayTimings(const THidRelayTimings &timings);
void UseInputTimings(const TInputTimings &timings);
void UseHidDevices(std::shared_ptr<usbhid::THidDevices> devices);
void UseGpioTimings(const TGpioTimings &timings);
void UseGpioChips(std::shared_ptr<gpio::TGpioChips> chips);

} // namespace outputs
