#pragma once
// The USB relay boards' texts: why a board could not be used, what the run
// and the About dialog say of the boards.
#include "outputs/OutputsFile.h"
#include "outputs/usbhid/HidDevices.h"
#include "run/core/ChannelOutputs.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <vector>

namespace hidtext {

// The rule that lets the plugdev group (or the seat's user) open the boards.
inline constexpr char16_t UdevRuleName[] = u"60-lpt-channels-usb-relay.rules";

// "плата «Board 1» (USB ABCDE)"
QString BoardName(const outputs::TOutputModule &module);
// "Плата «Board 1» (USB ABCDE): reason"
QString BoardFault(const outputs::TOutputModule &module, const QString &reason);

QString NotPlugged(); // "не подключена"
// The node is there and may not be opened: which, and the udev rule that helps.
QString NoAccess(const QStringList &paths);
// Why a board that was found did not take a request.
QString DeviceFailure(const usbhid::THidError &error);
// A board whose call has not come back.
QString NotAnswering();
QString NotAnsweredWithin(std::chrono::milliseconds bound);
// The file maps more channels than the board has relays; names the file,
// the section and the key.
QString TooManyChannels(const QString &fileName, const outputs::TOutputModule &module, int relays);
// The board has not been written for `span` (a live run ends with this).
QString FailedMessage(const outputs::TOutputModule &module, std::chrono::milliseconds span, const QString &reason);

TOutputsDescription Describe(const std::vector<outputs::TOutputModule> &boards);

} // namespace hidtext
