#pragma once
// Finding a board by its serial. The boards name no serial in their USB
// descriptors: the serial is only in the feature report, so every board of
// the kind that is not already someone's is opened and read in turn, and
// the one that answers with the serial is kept open.
#include "outputs/usbhid/HidDevices.h"

#include <functional>
#include <memory>

namespace usbhid {

struct TFoundBoard {
    std::unique_ptr<THidBoard> Board; // null when not found
    QString Path;
    int Relays = 0; // from the product string
    TBoardState State; // as read when it was found
    QString Reason; // why not found: not plugged in, or no access to a board that may be it
};

// `taken(path)` tells a board another owner has open: it is not read again,
// so that a board that hangs holds up its own owner alone.
TFoundBoard FindBoard(THidDevices &devices, const QString &serial, const std::function<bool(const QString &)> &taken);

} // namespace usbhid
