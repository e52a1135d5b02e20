// The USB relay boards' reports byte by byte, and the planner that follows
// the lamps on one board: what it sends for what the board reads back.
#include "outputs/usbhid/HidRelayReports.h"
#include "outputs/usbhid/RelayPlan.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace Qt::StringLiterals;
using usbhid::TRelayCommand;

namespace usbhid {

void PrintTo(const TRelayCommand &command, std::ostream *os)
{
    *os << ReportText(EncodeCommand(command)).toStdString();
}

} // namespace usbhid

namespace {

struct EncodingCase {
    TRelayCommand Command;
    usbhid::TCommandReport Report;
};

void PrintTo(const EncodingCase &c, std::ostream *os)
{
    usbhid::PrintTo(c.Command, os);
}

class CommandEncoding : public testing::TestWithParam<EncodingCase> { };

TEST_P(CommandEncoding, IsReportIdZeroThenTheEightBytes)
{
    EXPECT_EQ(usbhid::EncodeCommand(GetParam().Command), GetParam().Report);
}

INSTANTIATE_TEST_SUITE_P(Boards, CommandEncoding,
    testing::Values(EncodingCase {TRelayCommand::SwitchOn(1), {0, 0xFF, 1, 0, 0, 0, 0, 0, 0}},
        EncodingCase {TRelayCommand::SwitchOn(8), {0, 0xFF, 8, 0, 0, 0, 0, 0, 0}},
        EncodingCase {TRelayCommand::SwitchOff(3), {0, 0xFD, 3, 0, 0, 0, 0, 0, 0}},
        EncodingCase {TRelayCommand::AllOffCommand(), {0, 0xFC, 0, 0, 0, 0, 0, 0, 0}},
        EncodingCase {{TRelayCommand::TKind::AllOn, 0}, {0, 0xFE, 0, 0, 0, 0, 0, 0, 0}}));

TEST(StateReport, HoldsTheSerialInItsFirstFiveBytesAndTheRelaysInTheLast)
{
    const usbhid::TBoardState state = usbhid::DecodeState({'H', 'U', 'R', 'T', 'M', 0, 0, 0b1000'0101});
    EXPECT_EQ(state.Serial, u"HURTM"_s);
    EXPECT_EQ(state.Relays, 0b1000'0101);
    EXPECT_EQ(usbhid::DecodeState({'A', 'B', 'C', 'D', 'E', 0x55, 0x66, 0}).Relays, 0)
        << "bytes 5 and 6 are not states";
}

TEST(ProductString, TellsTheRelayCount)
{
    for (int n = 1; n <= 8; ++n)
        EXPECT_EQ(usbhid::RelayCountOfProduct(u"USBRelay%1"_s.arg(n)), n);
    for (const QString &other :
        {u"USBRelay0"_s, u"USBRelay9"_s, u"USBRelay"_s, u"USBRelay12"_s, u"HIDRelay"_s, u"usbrelay2"_s, QString()})
        EXPECT_EQ(usbhid::RelayCountOfProduct(other), std::nullopt) << other.toStdString();
}

TEST(ReportText, ShowsTheReportsBytesInHex)
{
    EXPECT_EQ(usbhid::ReportText(usbhid::EncodeCommand(TRelayCommand::SwitchOn(2))), u"ff 02 00 00 00 00 00 00"_s);
}

struct PlanCase {
    const char *Name;
    std::uint8_t Board; // what the board reads back
    usbhid::TRelayTarget Target;
    std::vector<TRelayCommand> Commands;
};

void PrintTo(const PlanCase &c, std::ostream *os)
{
    *os << c.Name;
}

class FollowingTheLamps : public testing::TestWithParam<PlanCase> { };

TEST_P(FollowingTheLamps, SendsOnlyWhatDiffers)
{
    const PlanCase &c = GetParam();
    EXPECT_EQ(usbhid::PlanCommands(c.Board, c.Target), c.Commands);
}

const auto On = TRelayCommand::SwitchOn;
const auto Off = TRelayCommand::SwitchOff;

INSTANTIATE_TEST_SUITE_P(Boards, FollowingTheLamps,
    testing::Values(PlanCase {"NothingDiffers", 0b0000'0101, {0b0000'0101, 8, 8}, {}},
        PlanCase {"NothingWantedNothingOn", 0, {0, 8, 8}, {}},
        // Replugged: the board came back all off; the lamps that are on are switched on again.
        PlanCase {"RepluggedAllOff", 0, {0b1000'0011, 8, 8}, {On(1), On(2), On(8)}},
        // Someone else switched relays: those that differ go back, offs first.
        PlanCase {"SwitchedBySomeoneElse", 0b0110'0001, {0b0000'0011, 8, 8}, {Off(6), Off(7), On(2)}},
        PlanCase {"AllOffWithSeveralOn", 0b0001'0110, {0, 8, 8}, {TRelayCommand::AllOffCommand()}},
        PlanCase {"AllOffWithOneOn", 0b0001'0000, {0, 8, 8}, {Off(5)}},
        // Relays past the board's channels are not ours: never switched, and never in an all off.
        PlanCase {"RelaysPastTheChannelsAreLeft", 0b1100'0110, {0, 4, 8}, {Off(2), Off(3)}},
        PlanCase {"WantedPastTheChannelsIsIgnored", 0, {0b1111'0000, 4, 8}, {}},
        PlanCase {"AFourRelayBoard", 0b0000'1111, {0b0000'0101, 4, 4}, {Off(2), Off(4)}},
        PlanCase {"AllOffOnAFourRelayBoard", 0b0000'1010, {0, 4, 4}, {TRelayCommand::AllOffCommand()}}),
    [](const testing::TestParamInfo<PlanCase> &info) { return std::string(info.param.Name); });

} // namespace
