// Relay boards on an RS-485 bus, against Debian's pymodbus serial server on
// a socat pseudo-terminal pair with several units on the bus, their coils
// and registers read back from the server and, as an independent client,
// through mbpoll. The faults are real ones: a unit that never answers, one
// that answers late, one that refuses the addresses, the adapter pulled out
// and plugged back. Timings are shortened where a fault would otherwise
// take seconds to show.
#include "app/OutputsTexts.h"
#include "outputs/RtuLine.h"
#include "outputs/modbus/ModbusOutputs.h"
#include "outputs/modbus/ModbusTexts.h"
#include "outputs/modbus/RtuBus.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <ostream>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using modbustest::Bits;
using modbustest::TLineOptions;
using modbustest::TRtuLine;
using modbustest::WaitFor;
using outputstest::ImageOf;
using outputstest::TFailureLog;

// gtest finds PrintTo by argument-dependent lookup, so it must stand in QString's own namespace,
// the global one, and not in the unnamed one below.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// One section of the outputs file for unitsOn. Channels is a range as the file spells it, and its
// width is the size of the unit's bank: "9-12" takes four coils from FirstCoil on.
struct UnitAt {
    int Unit;
    QString Channels;
    int FirstCoil = 0;
    bool Registers = false;
};

std::vector<outputs::TOutputModule> unitsOn(const QString &device, const std::vector<UnitAt> &units)
{
    // The modules come from file text through the program's own reader, so a test's settings pass
    // the same parsing as a user's. Sections are named after the unit, which is why the expected
    // messages say «Bus 2» for unit 2.
    QByteArray bytes;
    for (const UnitAt &u : units)
        bytes += "[Bus " + QByteArray::number(u.Unit) + "]\nKind=modbus-rtu\nDevice=" + device.toUtf8()
            + "\nUnit=" + QByteArray::number(u.Unit) + "\nFirstCoil=" + QByteArray::number(u.FirstCoil)
            + (u.Registers ? "\nRegisters=holding" : "") + "\nChannels=" + u.Channels.toUtf8() + "\n";
    const outputs::TOutputsFile file = outputs::ReadOutputsBytes(u"buses.ini"_s, bytes);
    // An EXPECT, because gtest's ASSERT macros return without a value and cannot stand in a
    // function that returns one.
    EXPECT_EQ(file.Outcome, outputs::TOutputsReadOutcome::Loaded) << file.Message.toStdString();
    return file.Modules;
}

bool coilsBecome(TRtuLine &line, int unit, const QString &bits, std::chrono::milliseconds bound = 3000ms)
{
    // As many coils are read as `bits` has characters. A server that does not answer gives an
    // empty string, which counts as "not yet" until the bound runs out.
    return WaitFor([&] { return line.Coils(unit, static_cast<int>(bits.size())) == bits; }, bound);
}

bool registersBecome(TRtuLine &line, int unit, const QString &bits, std::chrono::milliseconds bound = 3000ms)
{
    return WaitFor([&] { return line.Registers(unit, static_cast<int>(bits.size())) == bits; }, bound);
}

TModbusTimings shortTimings()
{
    return modbustest::ShortTimings();
}

TEST(RtuOutputs, EveryFollowWritesEveryUnitsBankOnOneBus)
{
    TRtuLine line({{u"1"_s, u"2"_s, u"3"_s}, 9600});
    ASSERT_TRUE(line.Ready());
    TModbusOutputs outputs(
        unitsOn(line.Device(), {{1, u"1-8"_s}, {2, u"9-12"_s, 0, true}, {3, u"13-16"_s, 4}}), shortTimings());
    TFailureLog failures(outputs);
    EXPECT_EQ(outputs.Reach(), QString());

    outputs.BeginFollowing(ImageOf({1, 3, 9, 12, 16}));
    // Bits counts from 0 within the bank and ImageOf from channel 1: channels 1 and 3 are coils 0
    // and 2 of unit 1, channels 9 and 12 registers 0 and 3 of unit 2.
    EXPECT_TRUE(coilsBecome(line, 1, Bits(8, {0, 2})));
    EXPECT_TRUE(registersBecome(line, 2, Bits(4, {0, 3})));
    // Unit 3's bank starts at coil 4, so channel 16, its fourth, is coil 4 + 3 = 7. Reading all
    // eight also shows that coils 0-3 below the bank stay off.
    EXPECT_TRUE(coilsBecome(line, 3, Bits(8, {7})));
    EXPECT_EQ(line.Coils(2, 4), Bits(4, {})) << "a register board's coils are left alone";

    // Changed or not, each second writes every bank again.
    const int before = line.Writes(2);
    // The same image again: only a rewrite of unchanged banks can raise the count.
    outputs.Follow(ImageOf({1, 3, 9, 12, 16}));
    EXPECT_TRUE(WaitFor([&] { return line.Writes(2) > before; }, 2000ms));
    outputs.Follow(ImageOf({2, 10}));
    EXPECT_TRUE(coilsBecome(line, 1, Bits(8, {1})));
    EXPECT_TRUE(registersBecome(line, 2, Bits(4, {1})));
    EXPECT_TRUE(coilsBecome(line, 3, Bits(8, {})));

    EXPECT_TRUE(outputs.SwitchOffAndWait(2000ms));
    // Read once, with no polling: a true result from SwitchOffAndWait has to mean that the writes
    // have already landed.
    EXPECT_EQ(line.Coils(1, 8), Bits(8, {}));
    EXPECT_EQ(line.Registers(2, 4), Bits(4, {}));
    EXPECT_TRUE(failures.Messages().isEmpty()) << failures.Messages().join(u'\n').toStdString();
}

TEST(RtuOutputs, SwitchingByHandReachesAnIndependentClientAndDescribesTheBoards)
{
    TRtuLine line({{u"1"_s, u"5"_s}, 9600});
    ASSERT_TRUE(line.Ready());
    {
        TModbusOutputs outputs(unitsOn(line.Device(), {{1, u"1-4"_s}, {5, u"5-12"_s}}), shortTimings());
        // Channel 2 is coil 1 of unit 1. Channels 6 and 12 are coils 1 and 7 of unit 5, whose bank
        // begins at channel 5. The reads by mbpoll below expect just these.
        outputs.SwitchChannel(2, true);
        outputs.SwitchChannel(6, true);
        outputs.SwitchChannel(12, true);
        EXPECT_TRUE(outputs.WaitWritten(2000ms));

        const TOutputsDescription description = outputs.Description();
        EXPECT_EQ(description.Kind, u"Modbus RTU"_s);
        EXPECT_EQ(windowtext::RunPanelText(description), u"RS-485: 2 платы"_s);
        EXPECT_EQ(windowtext::OutputsAboutText(description),
            u"Выходы: Modbus RTU, 2 платы: Bus 1 (%1 9600 8N1, unit 1), Bus 5 (%1 9600 8N1, unit 5)"_s.arg(
                line.Device()));
        EXPECT_EQ(windowtext::OutputsDetails(description),
            u"Bus 1: %1 9600 8N1, unit 1, катушки 0-3, каналы 1-4\nBus 5: %1 9600 8N1, unit 5, катушки 0-7, каналы "
            u"5-12"_s.arg(line.Device()));
    }
    // The bus is free once the outputs are gone: mbpoll reads what they wrote.
    EXPECT_EQ(modbustest::MbpollRtuCoils(line.Device(), 5, 8), Bits(8, {1, 7}));
    EXPECT_EQ(modbustest::MbpollRtuCoils(line.Device(), 1, 4), Bits(4, {1}));
}

TEST(RtuOutputs, AUnitThatDoesNotAnswerEndsTheRunWhileTheOthersGoOn)
{
    TRtuLine line({{u"1"_s, u"3"_s}, 9600}); // no unit 2 on the bus
    ASSERT_TRUE(line.Ready());
    TModbusOutputs outputs(unitsOn(line.Device(), {{1, u"1-8"_s}, {2, u"9-16"_s}, {3, u"17-24"_s}}), shortTimings());
    TFailureLog failures(outputs);
    outputs.BeginFollowing(ImageOf({1, 9, 17}));
    EXPECT_TRUE(coilsBecome(line, 1, Bits(8, {0})));
    EXPECT_TRUE(coilsBecome(line, 3, Bits(8, {0})));
    // The failure is told only once the unit has refused writes for the whole failure span, the
    // 0.6 s of the message, hence the wait after the other units are already written.
    ASSERT_TRUE(WaitFor([&] { return !failures.Messages().isEmpty(); }, 3000ms));
    EXPECT_EQ(failures.Messages(),
        QStringList {
            u"Модуль «Bus 2» (%1 9600 8N1, unit 2) не принимает записи уже 0.6 с: нет ответа."_s.arg(line.Device())});
    // The others are written each second all the same.
    outputs.Follow(ImageOf({2, 18}));
    EXPECT_TRUE(coilsBecome(line, 1, Bits(8, {1})));
    EXPECT_TRUE(coilsBecome(line, 3, Bits(8, {1})));

    // False because unit 2 confirms nothing. The units that do answer must still be off when the
    // call returns, which the single reads below check.
    EXPECT_FALSE(outputs.SwitchOffAndWait(2000ms));
    EXPECT_EQ(outputs.UnconfirmedMessage(), u"Модуль «Bus 2» (%1 9600 8N1, unit 2): нет ответа"_s.arg(line.Device()));
    EXPECT_EQ(line.Coils(1, 8), Bits(8, {}));
    EXPECT_EQ(line.Coils(3, 8), Bits(8, {}));
    EXPECT_EQ(failures.Messages().size(), 1) << "told once";
}

// However many units hang, an ending is bounded, and the units that answer
// are off: they are written before the bus waits out any that hangs.
TEST(RtuOutputs, AnEndingSwitchesOffEveryAnsweringUnitWithinItsBoundHoweverManyHang)
{
    TRtuLine line({{u"7"_s}, 115200});
    ASSERT_TRUE(line.Ready());
    std::vector<UnitAt> units;
    // Eight channels a unit: unit 1 has 1-8, unit 7 has 7 * 8 - 7 = 49 to 56. Only unit 7 is on
    // the line, so six of the seven hang.
    for (int unit = 1; unit <= 7; ++unit)
        units.push_back({unit, u"%1-%2"_s.arg(unit * 8 - 7).arg(unit * 8)});
    auto sections = unitsOn(line.Device(), units);
    // unitsOn writes no Baud key, so the speed is set in the parsed sections to match the line's
    // 115200.
    for (auto &section : sections)
        std::get<outputs::TModbusRtuSettings>(section.Settings).Baud = 115200;
    TModbusOutputs outputs(std::move(sections), shortTimings());
    outputs.BeginFollowing(ImageOf({1, 9, 49, 50}));
    // Channels 49 and 50 are the first two of unit 7. Channels 1 and 9 belong to silent units, so
    // those have lamps to light as well.
    EXPECT_TRUE(coilsBecome(line, 7, Bits(8, {0, 1})));
    // Each silent unit has failed once by now.
    outputs.Follow(ImageOf({1, 9, 49, 50, 51}));
    EXPECT_TRUE(coilsBecome(line, 7, Bits(8, {0, 1, 2})));

    QElapsedTimer timer;
    timer.start();
    // The 5000 ms allowed here is far wider than the switch-off's own bound, so it is that bound
    // which the elapsed time measures.
    EXPECT_FALSE(outputs.SwitchOffAndWait(5000ms));
    EXPECT_LT(timer.elapsed(), 1500) << "the switch-off bound, 500 ms, and no more than a little past it";
    EXPECT_EQ(line.Coils(7, 8), Bits(8, {}));
    const QString unconfirmed = outputs.UnconfirmedMessage();
    for (int unit = 1; unit <= 6; ++unit)
        EXPECT_TRUE(unconfirmed.contains(u"«Bus %1»"_s.arg(unit))) << unconfirmed.toStdString();
    // Unit 7 confirmed its write, so naming it would send the user to a board that works.
    EXPECT_FALSE(unconfirmed.contains(u"«Bus 7»"_s)) << unconfirmed.toStdString();
}

TEST(RtuOutputs, ASlowUnitIsWaitedForAndAnExceptionIsNamed)
{
    // Unit 4 has only four coils: a bank of eight is refused with exception 2.
    TRtuLine line({{u"1"_s, u"2:slow=150"_s, u"4:small"_s}, 9600});
    ASSERT_TRUE(line.Ready());
    TModbusOutputs outputs(unitsOn(line.Device(), {{1, u"1-8"_s}, {2, u"9-16"_s}, {4, u"17-24"_s}}), shortTimings());
    TFailureLog failures(outputs);
    outputs.BeginFollowing(ImageOf({1, 16, 17}));
    EXPECT_TRUE(coilsBecome(line, 1, Bits(8, {0})));
    // Channel 16 is the last of the slow unit's bank, coil 7.
    EXPECT_TRUE(coilsBecome(line, 2, Bits(8, {7})));
    ASSERT_TRUE(WaitFor([&] { return !failures.Messages().isEmpty(); }, 3000ms));
    // The list holds one message only: the slow unit, late as it is, must not be reported as
    // failed.
    EXPECT_EQ(failures.Messages(),
        QStringList {u"Модуль «Bus 4» (%1 9600 8N1, unit 4) не принимает записи уже 0.6 с: ответил ошибкой 2: нет "
                     u"катушек с такими адресами."_s.arg(line.Device())});
    EXPECT_TRUE(outputs.NoBoardMessage().startsWith(u"Модуль «Bus 4»"_s)) << outputs.NoBoardMessage().toStdString();
}

TEST(RtuOutputs, AnAdapterPluggedBackIsOpenedAgainAndWrittenAtOnce)
{
    TRtuLine line({{u"1"_s, u"2"_s}, 9600});
    ASSERT_TRUE(line.Ready());
    TModbusTimings timings = shortTimings();
    // Longer than the short timings' span, so that the first unplugging below can be noticed and
    // mended before it counts as a failure. The second one is left to outlast it.
    timings.FailureSpan = 2000ms;
    TModbusOutputs outputs(unitsOn(line.Device(), {{1, u"1-8"_s}, {2, u"9-16"_s}}), timings);
    TFailureLog failures(outputs);
    outputs.BeginFollowing(ImageOf({3, 12}));
    EXPECT_TRUE(coilsBecome(line, 1, Bits(8, {2})));
    EXPECT_TRUE(coilsBecome(line, 2, Bits(8, {3})));

    line.Unplug();
    const QString missing = u"нет устройства "_s + line.Device();
    outputs.Follow(ImageOf({3, 12}));
    // NoBoardMessage names the fault while it lasts, before the failure span has passed, and
    // empties again once the boards are written. The failure log stays empty through all of this.
    EXPECT_TRUE(WaitFor([&] { return outputs.NoBoardMessage().contains(missing); }, 2000ms))
        << outputs.NoBoardMessage().toStdString();

    // Back with every board off, as after power came back: written with no new wish.
    ASSERT_TRUE(line.Plug());
    // Plug starts a new server with its coils off, so lit coils here can only come from writes
    // made after the device was opened again.
    EXPECT_TRUE(coilsBecome(line, 1, Bits(8, {2})));
    EXPECT_TRUE(coilsBecome(line, 2, Bits(8, {3})));
    EXPECT_TRUE(WaitFor([&] { return outputs.NoBoardMessage().isEmpty(); }, 2000ms));
    EXPECT_TRUE(failures.Messages().isEmpty()) << failures.Messages().join(u'\n').toStdString();

    // Left out for longer than the span: the run ends naming the device.
    line.Unplug();
    outputs.Follow(ImageOf({4}));
    // Both units hang on the one adapter and each is reported, which makes two messages.
    ASSERT_TRUE(WaitFor([&] { return failures.Messages().size() == 2; }, 4000ms));
    EXPECT_TRUE(failures.Messages().front().contains(missing)) << failures.Messages().join(u'\n').toStdString();
}

TEST(RtuOutputs, AMissingDeviceIsNamedByReach)
{
    TModbusOutputs outputs(unitsOn(u"/dev/nonexistent-rs485"_s, {{3, u"1-16"_s}}), shortTimings());
    // Reach is asked before any image is followed, so a wrong device name shows before a run
    // begins.
    EXPECT_EQ(outputs.Reach(),
        u"Модуль «Bus 3» (/dev/nonexistent-rs485 9600 8N1, unit 3): нет устройства /dev/nonexistent-rs485"_s);
}

// Error is an errno value from opening the device. Group is left empty where the expected text
// names no group.
struct OpenFailureCase {
    const char *Name;
    int Error;
    QString Group;
    QString Expected;
};

class BusOpenFailures : public testing::TestWithParam<OpenFailureCase> { };

TEST_P(BusOpenFailures, SayWhatToDo)
{
    const OpenFailureCase &c = GetParam();
    // "Some error" stands for the system's own text. It may appear only for an error without a
    // wording of its own, here EIO; the other cases would fail if it leaked in.
    EXPECT_EQ(modbustext::BusOpenFailure(u"/dev/ttyUSB0"_s, c.Error, c.Group, u"Some error"_s), c.Expected);
}

// The last argument names each case after its Name field, which must be unique and made of letters
// and digits, as gtest demands of test names.
INSTANTIATE_TEST_SUITE_P(Rtu, BusOpenFailures,
    testing::Values(OpenFailureCase {"Missing", ENOENT, {}, u"нет устройства /dev/ttyUSB0"_s},
        OpenFailureCase {"NotOurs", EACCES, u"dialout"_s, u"нет доступа к /dev/ttyUSB0 (группа dialout)"_s},
        OpenFailureCase {"NotOursOtherGroup", EACCES, u"uucp"_s, u"нет доступа к /dev/ttyUSB0 (группа uucp)"_s},
        OpenFailureCase {"Busy", EBUSY, {}, u"/dev/ttyUSB0 занято другой программой"_s},
        OpenFailureCase {"Other", EIO, {}, u"не открывается /dev/ttyUSB0 (Some error)"_s}),
    [](const testing::TestParamInfo<OpenFailureCase> &info) { return std::string(info.param.Name); });

// The request timeout leaves room for the slowest line and the widest bank.
TEST(RtuOutputs, TheRequestTimeoutCoversTheLongestExchangeOnTheWire)
{
    // Holding registers make the longest write, as each channel takes two bytes where eight coils
    // share one: 104 channels are 208 bytes of data.
    const auto slowest = unitsOn(u"/dev/ttyUSB0"_s, {{1, u"1-104"_s, 0, true}});
    auto line = slowest;
    auto &settings = std::get<outputs::TModbusRtuSettings>(line.front().Settings);
    // Each of these three settings lengthens the exchange: the low speed, and a parity bit and
    // second stop bit that bring a character to 1 + 8 + 1 + 2 = 12 bits.
    settings.Baud = 1200;
    settings.Parity = outputs::TModbusRtuSettings::TParity::Even;
    settings.StopBits = 2;
    // 104 registers: a write of 9 + 208 bytes and its 8-byte answer, 12 bits a character.
    EXPECT_EQ(RtuLongestExchange(line), std::chrono::microseconds(225LL * 12 * 1000000 / 1200));
    // 225 characters of 12 bits are 2700 bits, 2.25 s at 1200 baud, and the unit's own 500 ms to
    // answer comes on top.
    EXPECT_EQ(RtuRequestTimeout(line, 500ms), 500ms + 2250ms);
    // 16 coils at 9600 8N1: 11 + 8 bytes, 10 bits each.
    const auto coils = unitsOn(u"/dev/ttyUSB0"_s, {{1, u"1-16"_s}});
    // 19 characters of 10 bits are 190 bits, 19791 microseconds once the integer division drops
    // the fraction.
    EXPECT_EQ(RtuLongestExchange(coils), std::chrono::microseconds(19LL * 10 * 1000000 / 9600));
    // The 19.79 ms on the wire are rounded up to 20, since rounding down would cut the exchange
    // short.
    EXPECT_EQ(RtuRequestTimeout(coils, 500ms), 520ms);
}

} // namespace
