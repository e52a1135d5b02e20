#pragma once
// The GPIO outputs' texts: why a section's lines could not be had, what the
// run, --check-outputs and the About dialog say of them.
#include "outputs/OutputsFile.h"
#include "outputs/gpio/GpioDevices.h"
#include "run/core/ChannelOutputs.h"

#include <QString>

#include <chrono>
#include <vector>

namespace gpiotext {

// The consumer name our requests show (gpioinfo).
inline constexpr char16_t Consumer[] = u"lpt-channels";

// "раздел GPIO «HAT» (gpiochip0 линии 0-7)"
QString SectionName(const outputs::TOutputModule &section);
// "Раздел GPIO «HAT» (gpiochip0 линии 0-7): reason"
QString SectionFault(const outputs::TOutputModule &section, const QString &reason);
// Why the chip or its lines could not be had; names the chip and the line.
QString Failure(const outputs::TOutputModule &section, const gpio::TGpioError &error);
// The same for a chip as a section (an input's too) names it.
QString Failure(const QString &chip, const gpio::TGpioError &error);
QString NotAnswering();
QString NotAnsweredWithin(std::chrono::milliseconds bound);
// The lines have not been set for `span` (a live run ends with this).
QString FailedMessage(const outputs::TOutputModule &section, std::chrono::milliseconds span, const QString &reason);

TOutputsDescription Describe(const std::vector<outputs::TOutputModule> &sections);

} // namespace gpiotext
