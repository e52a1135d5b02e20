/*
 * Translates between relay commands and the bytes exchanged with a board, and takes the relay
 * count from a product string; it does no I/O, so callers send and read the reports themselves.
 */
#include "outputs/usbhid/HidRelayReports.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace usbhid {

namespace {

std::uint8_t commandByte(TRelayCommand::TKind kind)
{
    switch (kind) {
    case TRelayCommand::TKind::On:
        return 0xFF;
    case TRelayCommand::TKind::Off:
        return 0xFD;
    case TRelayCommand::TKind::AllOn:
        return 0xFE;
    // Falls to the last return, so a kind outside the enumeration also encodes as all off.
    case TRelayCommand::TKind::AllOff:
        break;
    }
    return 0xFC;
}

} // namespace

TCommandReport EncodeCommand(const TRelayCommand &command)
{
    // Zeroed first: byte 0 stays 0 as the report ID, so On for relay 3 gives 00 ff 03, then zeros.
    TCommandReport report {};
    report[1] = commandByte(command.Kind);
    const bool single = command.Kind == TRelayCommand::TKind::On || command.Kind == TRelayCommand::TKind::Off;
    report[2] = single ? static_cast<std::uint8_t>(command.Relay) : 0;
    return report;
}

TBoardState DecodeState(const TStateReport &report)
{
    TBoardState state;
    // The serial is what the board holds, printable or not: it is only
    // ever compared with the file's.
    for (int i = 0; i < 5; ++i)
        state.Serial.append(QChar(static_cast<char16_t>(report[static_cast<std::size_t>(i)])));
    state.Relays = report[7];
    return state;
}

std::optional<int> RelayCountOfProduct(const QString &product)
{
    static const QString prefix = u"USBRelay"_s;
    if (product.size() != prefix.size() + 1 || !product.startsWith(prefix))
        return std::nullopt;
    // A non-digit gives -1 and fails the range check; "USBRelay8" gives 8, while "USBRelay16" has
    // already failed on length.
    const int count = product.back().digitValue();
    if (count < 1 || count > MaxRelays)
        return std::nullopt;
    return count;
}

QString ReportText(const TCommandReport &report)
{
    QStringList bytes;
    // Starts at 1 to leave out the report ID.
    for (std::size_t i = 1; i < report.size(); ++i)
        bytes.append(u"%1"_s.arg(static_cast<unsigned>(report[i]), 2, 16, QChar(u'0')));
    return bytes.join(u' ');
}

} // namespace usbhid
