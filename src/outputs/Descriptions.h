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

// `names` is how the kind names itself and its devices; `detail` is what
// more there is to say of a device; `counted`, when given, is what the names
// count in place of the devices (the lines of GPIO sections).
TOutputsDescription DescribeKind(const TKindNames &names, const std::vector<TOutputModule> &devices,
    const std::function<QString(const TOutputModule &)> &detail, int counted = -1);

// Several kinds at once: each kind in turn.
TOutputsDescription MergeDescriptions(const std::vector<TOutputsDescription> &kinds);

// "3 с", "0.6 с": a span as the messages give it.
QString SecondsText(std::chrono::milliseconds span);
// The text with its first letter a capital: a name that starts a sentence.
QString Capitalized(QString text);

} // namespace outputs
