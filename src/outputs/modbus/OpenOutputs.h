#pragma once
// The outputs an outputs file names, ready to drive a run in place of the
// latch board (--outputs FILE): the file read, its modules made.
#include "outputs/OutputsFile.h"
#include "outputs/modbus/ModbusTimings.h"
#include "run/core/ChannelOutputs.h"

#include <memory>

namespace outputs {

struct TOpenedOutputs {
    TOutputsReadOutcome Outcome = TOutputsReadOutcome::Unreadable;
    QString Message; // why there are none; empty when opened
    std::unique_ptr<TChannelOutputs> Outputs;
};

TOpenedOutputs OpenOutputsFile(const QString &fileName);

// Seam for tests: the timings of the modules opened from now on (a fault
// then shows within a fraction of a second). TModbusTimings{} restores them.
void UseModbusTimings(const TModbusTimings &timings);

// What a live run that does not start says when Reach found a fault.
QString NotReachedMessage(const QString &fault);

} // namespace outputs
