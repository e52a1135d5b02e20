#pragma once
// --check-outputs FILE: reads the outputs file and reaches every module and
// board in it, writing nothing; one line per device on `out` (kind,
// address, for a USB board its relay count and node, channels, reached or
// why not). Ok when every device answered, Unreadable or Damaged for the
// file (its message on `err`; Damaged too for a board with fewer relays
// than the file maps to it), NoBoard when a device could not be reached.
class QString;
class QTextStream;

namespace cli {

int CheckOutputs(const QString &fileName, QTextStream &out, QTextStream &err);

} // namespace cli
