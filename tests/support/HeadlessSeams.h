#pragma once
// What a window needs to run with no person, no port and no real pauses, for
// the benchmarks and the screenshots: message boxes answered by
// themselves, the port's pauses skipped, a silent stand-in for the port library.
#include "platform/DynamicLibrary.h"
#include "platform/Sleep.h"
#include "platform/widgets/MessageBox.h"

namespace headless {

inline void SilentOut32(short, short) { }

inline void UseHeadlessSeams()
{
    MessageBox::setTestMode(true);
    sleeper::setSleepFunction([](unsigned) {});
    dynlib::registerFake(QStringLiteral("Inpout32"), {{"Out32", reinterpret_cast<FARPROC>(&SilentOut32)}});
}

} // namespace headless
