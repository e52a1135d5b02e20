#pragma once
// What the runner says about a project beside the load's verdict, which
// stays the window's: where a damaged file is damaged, and what in a file
// that loads is plainly a slip (a misspelt key that leaves its default in
// force, a channel's section that is not there). Only the runner says it;
// the window reads such files as it always has.
#include <QString>
#include <QStringList>

class TIniFile;

namespace cli {

// "Файл повреждён." with the section, the key and its value when one of
// channel n's numbers does not convert; the plain text otherwise.
QString DamagedMessage(const TIniFile &ini, int n);

// One line per slip, in file order, in channels 1 to `channelCount`.
QStringList ProjectWarnings(const TIniFile &ini, int channelCount);

} // namespace cli
