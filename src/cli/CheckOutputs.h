#pragma once
// --check-outputs FILE: reads the outputs file and reaches every module in
// it, writing nothing; one line per module on `out` (kind, address,
// channels, reached or why not). Ok when every module answered, Unreadable
// or Damaged for the file (its message on `err`), NoBoard when a module
// could not be reached.
class QString;
class QTextStream;

namespace cli {

int CheckOutputs(const QString &fileName, QTextStream &out, QTextStream &err);

} // namespace cli
