#pragma once
// The window's words for the outputs in use, made from what they say of
// themselves: the caption, the About line and its tooltip, panel 2 during
// a run. Qt Core alone, so that the kinds' tests check the same words.
#include "run/core/ChannelOutputs.h"

namespace windowtext {

// "Управление каналами", with the simulated board "… — имитация платы".
QString OutputsCaption(const TOutputsDescription &outputs);
// "Порт: /dev/parport0", "Выходы: Modbus TCP, 2 модуля: A (h:502), B (h:502); …"
QString OutputsAboutText(const TOutputsDescription &outputs);
// A line a device; may be empty.
QString OutputsDetails(const TOutputsDescription &outputs);
// "LPT 1: 0x378", "Modbus: 3 модуля, USB: 2 платы"
QString RunPanelText(const TOutputsDescription &outputs);

} // namespace windowtext
