#pragma once
// What the outputs of a file say of themselves (TOutputsDescription): one
// kind's, made from its devices alike for every kind, and several kinds'
// together for a file that names more than one; and the words that every
// kind's messages share.
#include "outputs/OutputsFile.h"
#include "run/core/ChannelOutputs.h"

#include <chrono>
#include <functional>
#include <vector>

namespace outputs {

// How a kind names itself and its devices.
struct TKindNames {
    QString Kind; // "Modbus TCP"
    QString Panel; // panel 2's word: "Modbus"
    QString One, Few, Many; // "модуль", "модуля", "модулей"
};

// `detail` is a device's line in the About line's tooltip.
TOutputsDescription DescribeKind(const TKindNames &names, const std::vector<TOutputModule> &devices,
    const std::function<QString(const TOutputModule &)> &detail);

// Several kinds at once: each kind's words in turn.
TOutputsDescription MergeDescriptions(const std::vector<TOutputsDescription> &kinds);

// "3 с", "0.6 с": a span as the messages give it.
QString SecondsText(std::chrono::milliseconds span);
// The text with its first letter a capital: a name that starts a sentence.
QString Capitalized(QString text);

} // namespace outputs
