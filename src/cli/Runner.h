#pragma once
// The command-line runner: checks, builds and runs a project, or switches the
// board off, with no window and no display. It needs a QCoreApplication (a
// run waits on an event loop for its clock) and nothing of Qt's GUI.
#include <QStringList>

class QTextStream;

namespace cli {

class TQueuedOutput;
class TStandardError;

// Runs the command of `arguments` (the program's name first) and returns
// the exit status (cli/ExitStatus.h). Output goes to `out`, messages to
// `err`; a run's lines go to `runLines` when given, else to `out`.
int Run(const QStringList &arguments, QTextStream &out, QTextStream &err, TQueuedOutput *runLines = nullptr);

// Run() on the process's standard output and `standardError` (the
// process's, which takes Qt's messages too). A run's lines are written by a
// thread of their own (TQueuedOutput), so that a reader that stops cannot
// stop the run; at its end they and the messages are given a second each to
// be written, and the program ends anyway.
int RunOnStandardStreams(const QStringList &arguments, TStandardError &standardError);

} // namespace cli
