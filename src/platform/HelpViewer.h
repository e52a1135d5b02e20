#pragma once
// Where the help viewer lives: our stand-in for "<Windows directory>\hh.exe".
#include <QString>

// The program that opens help.chm:
// - $LPT_HELP_VIEWER when it is set and not empty. A bare name is looked up on
//   PATH; a name with a '/' in it, or a bare name not found, is returned as it
//   is, so that starting it fails the way a missing viewer does.
// - otherwise `xchm` found on PATH;
// - empty when there is none.
QString HelpViewerProgram();

// The help file of the program in `programDir` (a path ending in '/'):
// help.chm beside the program, as the build tree holds it; else the installed
// one, share/lpt-channels/help.chm of the same prefix (`dataFromProgram`,
// relative to the program's folder), when it is there; else the one beside
// the program, whose absence the viewer reports.
QString HelpFilePath(const QString &programDir, const QString &dataFromProgram);
