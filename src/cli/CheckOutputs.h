#pragma once
// --check-outputs FILE: reads the outputs file and reaches every module and
// board in it, writing nothing; one line per device on `out` (kind,
// address, for a USB board its relay count and node, channels, reached or
// why not). Ok when every device answered, Unreadable or Damaged for the
// file (its message on `err`; Damaged too for a board with fewer relays
// than the file maps to it), NoBoard when a device could not be reached.
// With a project's names (--project), the named channels of each device's
// range follow the range: "каналы 1-8 (2 «Насос 2», 5 «Свет»)".
#include "channels/core/ChannelNames.h"

class QString;
class QTextStream;

namespace cli {

int CheckOutputs(const QString &fileName, const TChannelNames &names, QTextStream &out, QTextStream &err);

} // namespace cli
