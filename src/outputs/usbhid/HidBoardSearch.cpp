#include "outputs/usbhid/HidBoardSearch.h"

#include "outputs/usbhid/HidRelayTexts.h"

namespace usbhid {

TFoundBoard FindBoard(THidDevices &devices, const QString &serial, const std::function<bool(const QString &)> &taken)
{
    TFoundBoard result;
    QStringList denied; // boards we may not open: any of them may be the one looked for
    for (const THidDeviceInfo &info : devices.Enumerate()) {
        const std::optional<int> relays = RelayCountOfProduct(info.Product);
        if (!relays || taken(info.Path))
            continue;
        std::unique_ptr<THidBoard> board;
        if (const THidError error = devices.Open(info.Path, board); error) {
            if (error.Fault == THidFault::NoAccess)
                denied.append(info.Path);
            continue;
        }
        TStateReport report {};
        if (board->Read(report))
            continue; // not this one's to answer for: it is no board we can use
        const TBoardState state = DecodeState(report);
        if (state.Serial != serial)
            continue;
        result.Board = std::move(board);
        result.Path = info.Path;
        result.Relays = *relays;
        result.State = state;
        return result;
    }
    result.Reason = denied.isEmpty() ? hidtext::NotPlugged() : hidtext::NoAccess(denied);
    return result;
}

} // namespace usbhid
