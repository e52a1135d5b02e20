#pragma once
// The outputs file's input sections: a button or switch on a module, what a
// press does (Action) and whether low is active (ActiveLow), with the keys
// of its kind:
//
//     [Stop button]
//     Kind=modbus-tcp-input
//     Host=192.168.1.50
//     Port=502
//     Unit=1
//     Input=3
//     Register=coil        (a coil, read with function 1; else a discrete input, function 2)
//     Action=stop
//     ActiveLow=0
//
//     [Door button]
//     Kind=gpio-input
//     Chip=gpiochip0       (a name, a /dev path or a label, as for Kind=gpio)
//     Line=5
//     Action=start
#include "outputs/OutputsFile.h"
#include "platform/PrivateProfile.h"

#include <optional>

namespace outputs {

class SectionReader;

bool IsInputKind(const QString &kindName);
QStringList InputKindNames();
// One input's section, its Kind an input kind; nullopt with the reader's message on a fault.
std::optional<TInputSection> ReadInputSection(SectionReader &reader, const QString &kindName);

} // namespace outputs
