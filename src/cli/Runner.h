#pragma once
// The command-line runner: checks, builds and runs a project, or switches the
// board off, with no window and no display. It needs a QCoreApplication (a
// run waits on an event loop for its clock) and nothing of Qt's GUI.
#include <QStringList>

class QTextStream;

namespace cli {

// Runs the command of `arguments` (the program's name first) and returns
// the exit status (cli/ExitStatus.h). Output goes to `out`, messages to `err`.
int Run(const QStringList &arguments, QTextStream &out, QTextStream &err);

// Run() on the process's standard output and standard error.
int RunOnStandardStreams(const QStringList &arguments);

} // namespace cli
