// The outputs file's reader: good files with what they map, and bad files
// with the message that names the file, the section and the key.
#include "outputs/OutputsFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

using namespace Qt::StringLiterals;
using outputs::TModbusTcpSettings;
using outputs::TOutputsReadOutcome;
using outputs::TUsbHidRelaySettings;

// GoogleTest finds a printer by argument-dependent lookup, and QString lives in the global
// namespace, so this overload has to stand here and not in the unnamed namespace below. Without it
// a failed comparison would not show the Russian text in readable form.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// Handed to ReadOutputsBytes beside the bytes, which come from memory; the reader only quotes it
// back, so the messages expected of BadFiles start with «modules.ini». Encodings also uses it as
// the name of a real file in a temporary folder.
const QString FileName = u"modules.ini"_s;

// What a module should read as: section, kind, address, channels.
struct Expected {
    // The name between the brackets as written, blanks included: "[Same chip]" reads as "Same
    // chip".
    QString Section;
    // What KindName() gives, which is the lower-case spelling whatever the file has:
    // "Kind=Modbus-TCP" still reads as modbus-tcp.
    QString Kind;
    // What Address() gives, built differently for each kind: host and port, "USB" and the serial,
    // a bus with its rate, frame and unit, or a chip with its lines. Defaults show up here, so
    // "Host=relays.local" without a Port is expected as relays.local:502.
    QString Address;
    // Written first-last even for one channel: "Channels=104" gives 104-104, and the blanks of "9
    // - 104" are dropped.
    QString Channels;
};

// One file that must load, with the modules it must give.
struct GoodCase {
    // Becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores, and must be unique within its suite.
    const char *Name;
    // The file's whole content, line ends included: some cases end their lines with CR LF and
    // others with LF, and both must read alike.
    QByteArray Bytes;
    // In the order of the file's sections, not of their channels: "Hall" with 17-24 comes before
    // "Stage" with 1-8. A section without keys has no entry.
    std::vector<Expected> Modules;
};

// No state of its own: the fixture only ties the tests to their parameter type.
class GoodFiles : public testing::TestWithParam<GoodCase> { };

// Compares modules through the texts they give of themselves, so one table serves all four kinds.
// Settings that Address() leaves out, such as FirstCoil, are checked by the two tests of settings
// further down.
TEST_P(GoodFiles, MapTheirModules)
{
    const GoodCase &c = GetParam();
    const outputs::TOutputsFile file = outputs::ReadOutputsBytes(FileName, c.Bytes);
    // Fatal, since a refused file has no modules to compare; the reader's own message then tells
    // why it was refused.
    ASSERT_EQ(file.Outcome, TOutputsReadOutcome::Loaded) << file.Message.toStdString();
    EXPECT_TRUE(file.Message.isEmpty());
    // The loop indexes both lists by one counter, so the sizes must agree first or it would read
    // past the shorter one. It also catches an empty section turned into a module: "Notes" holds
    // just a comment, and its file must give "Pump" alone.
    ASSERT_EQ(file.Modules.size(), c.Modules.size());
    for (std::size_t i = 0; i < c.Modules.size(); ++i) {
        EXPECT_EQ(file.Modules[i].Section, c.Modules[i].Section);
        EXPECT_EQ(file.Modules[i].KindName(), c.Modules[i].Kind);
        EXPECT_EQ(file.Modules[i].Address(), c.Modules[i].Address);
        EXPECT_EQ(file.Modules[i].Channels.Text(), c.Modules[i].Channels);
    }
}

INSTANTIATE_TEST_SUITE_P(Reader, GoodFiles,
    testing::Values(GoodCase {"AllKeys",
                        "[Module 1]\r\nKind=modbus-tcp\r\nHost=192.168.1.50\r\nPort=1502\r\nUnit=3\r\nFirstCoil=16\r\n"
                        "Channels=1-16\r\n",
                        {{u"Module 1"_s, u"modbus-tcp"_s, u"192.168.1.50:1502"_s, u"1-16"_s}}},
        GoodCase {"DefaultsAndAnyOrder",
            "[Hall]\nChannels=17-24\nHost=relays.local\nKind=modbus-tcp\n"
            "[Stage]\nKind=modbus-tcp\nHost=10.0.0.2\nChannels=1-8\n",
            {{u"Hall"_s, u"modbus-tcp"_s, u"relays.local:502"_s, u"17-24"_s},
                {u"Stage"_s, u"modbus-tcp"_s, u"10.0.0.2:502"_s, u"1-8"_s}}},
        GoodCase {"UsbBoardBesideAModule",
            "; boards of the show\n[Left]\nKind=usb-hid-relay\nSerial=HURTM\nChannels=1-8\n"
            "[Right]\nKind=Modbus-TCP\nHost=h\nChannels = 9 - 104\n",
            {{u"Left"_s, u"usb-hid-relay"_s, u"USB HURTM"_s, u"1-8"_s},
                {u"Right"_s, u"modbus-tcp"_s, u"h:502"_s, u"9-104"_s}}},
        GoodCase {"BusDefaults", "[Bus 1]\nKind=modbus-rtu\nDevice=/dev/ttyUSB0\nChannels=1-16\n",
            {{u"Bus 1"_s, u"modbus-rtu"_s, u"/dev/ttyUSB0 9600 8N1, unit 1"_s, u"1-16"_s}}},
        // Several boards on one bus, and one board's relays split over two sections.
        GoodCase {"BoardsOnOneBus",
            "[A]\nKind=modbus-rtu\nDevice=/dev/ttyUSB0\nBaud=19200\nParity=Even\nStopBits=2\nUnit=3\n"
            "Channels=1-8\n"
            "[B]\nKind=modbus-rtu\nDevice=/dev/ttyUSB0\nBaud=19200\nParity=even\nStopBits=2\nUnit=3\n"
            "FirstCoil=8\nChannels=9-16\n"
            "[C]\nKind=modbus-rtu\nDevice=/dev/ttyUSB0\nBaud=19200\nParity=even\nStopBits=2\nUnit=4\n"
            "Registers=holding\nChannels=17-24\n"
            "[D]\nKind=modbus-rtu\nDevice=/dev/ttyS1\nBaud=115200\nParity=odd\nUnit=247\nChannels=25-26\n",
            {{u"A"_s, u"modbus-rtu"_s, u"/dev/ttyUSB0 19200 8E2, unit 3"_s, u"1-8"_s},
                {u"B"_s, u"modbus-rtu"_s, u"/dev/ttyUSB0 19200 8E2, unit 3"_s, u"9-16"_s},
                {u"C"_s, u"modbus-rtu"_s, u"/dev/ttyUSB0 19200 8E2, unit 4"_s, u"17-24"_s},
                {u"D"_s, u"modbus-rtu"_s, u"/dev/ttyS1 115200 8O1, unit 247"_s, u"25-26"_s}}},
        GoodCase {"GpioRangeListAndLabel",
            "[HAT]\nKind=gpio\nChip=gpiochip0\nLines=0-7\nActiveLow=1\nChannels=1-8\n"
            "[Pi]\nKind=gpio\nChip=pinctrl-bcm2711\nLines=17,27,22\nChannels=9-11\n"
            "[Bridge]\nKind=gpio\nChip=/dev/gpiochip3\nLines=0-2, 5,6-7\nChannels=12-17\n"
            "[Same chip]\nKind=gpio\nChip=gpiochip0\nLines=8\nChannels=18\n",
            {{u"HAT"_s, u"gpio"_s, u"gpiochip0 линии 0-7"_s, u"1-8"_s},
                {u"Pi"_s, u"gpio"_s, u"pinctrl-bcm2711 линии 17,27,22"_s, u"9-11"_s},
                {u"Bridge"_s, u"gpio"_s, u"/dev/gpiochip3 линии 0-2,5-7"_s, u"12-17"_s},
                {u"Same chip"_s, u"gpio"_s, u"gpiochip0 линии 8"_s, u"18-18"_s}}},
        GoodCase {"SingleChannelAndEmptySectionSkipped",
            "[Notes]\n; nothing here yet\n[Pump]\nkind=modbus-tcp\nhost=pump\nchannels=104\n",
            {{u"Pump"_s, u"modbus-tcp"_s, u"pump:502"_s, u"104-104"_s}}}),
    [](const testing::TestParamInfo<GoodCase> &info) { return std::string(info.param.Name); });

// Looks into the settings themselves, because the address text of a TCP module shows neither the
// unit nor the first coil.
TEST(OutputsFile, ModbusSettingsAreTakenAsWritten)
{
    // Values at the edge of what is allowed. Eight channels from coil 65528 end at 65528 + 8 - 1 =
    // 65535, the last address; CoilsPastTheLastAddress starts at 65530 and runs to 65537, which is
    // refused. Unit 0 is good over TCP, though a bus refuses it.
    const auto file = outputs::ReadOutputsBytes(
        FileName, "[M]\nKind=modbus-tcp\nHost=h\nPort=5020\nUnit=0\nFirstCoil=65528\nChannels=97-104\n");
    ASSERT_EQ(file.Outcome, TOutputsReadOutcome::Loaded) << file.Message.toStdString();
    // std::get throws when the module is of another kind, which fails the test. The reference
    // points into `file`, so `file` has to outlive it.
    const auto &settings = std::get<TModbusTcpSettings>(file.Modules.front().Settings);
    EXPECT_EQ(settings.Host, u"h"_s);
    EXPECT_EQ(settings.Port, 5020);
    EXPECT_EQ(settings.Unit, 0);
    EXPECT_EQ(settings.FirstCoil, 65528);
    // Both ends count: 104 - 97 + 1 = 8.
    EXPECT_EQ(file.Modules.front().Channels.Count(), 8);
    // Just the keys a TCP module cannot do without, so that the three values below can come from
    // nowhere but the reader's defaults.
    const auto defaults = outputs::ReadOutputsBytes(FileName, "[M]\nKind=modbus-tcp\nHost=h\nChannels=1-2\n");
    const auto &plain = std::get<TModbusTcpSettings>(defaults.Modules.front().Settings);
    EXPECT_EQ(plain.Port, 502);
    EXPECT_EQ(plain.Unit, 1);
    EXPECT_EQ(plain.FirstCoil, 0);
}

// The same check for a bus, whose address text shows the rate, frame and unit but not the first
// coil or the kind of registers.
TEST(OutputsFile, BusSettingsAreTakenAsWritten)
{
    using outputs::TModbusRtuSettings;
    // Each optional key is given a value other than its default, so a key that was read but not
    // stored would show: 1200 against 9600, odd against none, 2 against 1, 7 against 1, 100
    // against 0, holding against coils. "ODD" and "Holding" also show that the case of these words
    // does not matter.
    const auto file = outputs::ReadOutputsBytes(FileName,
        "[M]\nKind=modbus-rtu\nDevice=/dev/ttyS0\nBaud=1200\nParity=ODD\nStopBits=2\nUnit=7\nFirstCoil=100\n"
        "Registers=Holding\nChannels=1-4\n");
    ASSERT_EQ(file.Outcome, TOutputsReadOutcome::Loaded) << file.Message.toStdString();
    const auto &settings = std::get<TModbusRtuSettings>(file.Modules.front().Settings);
    EXPECT_EQ(settings.Device, u"/dev/ttyS0"_s);
    EXPECT_EQ(settings.Baud, 1200);
    EXPECT_EQ(settings.Parity, TModbusRtuSettings::TParity::Odd);
    EXPECT_EQ(settings.StopBits, 2);
    EXPECT_EQ(settings.Unit, 7);
    EXPECT_EQ(settings.FirstCoil, 100);
    EXPECT_EQ(settings.Registers, TModbusRtuSettings::TRegisters::Holding);
    // Only the required keys again. "Device=d" is enough for the reader, which does not ask for a
    // path in /dev here.
    const auto defaults = outputs::ReadOutputsBytes(FileName, "[M]\nKind=modbus-rtu\nDevice=d\nChannels=1-2\n");
    const auto &plain = std::get<TModbusRtuSettings>(defaults.Modules.front().Settings);
    EXPECT_EQ(plain.Baud, 9600);
    EXPECT_EQ(plain.Parity, TModbusRtuSettings::TParity::None);
    EXPECT_EQ(plain.StopBits, 1);
    EXPECT_EQ(plain.Unit, 1);
    EXPECT_EQ(plain.FirstCoil, 0);
    EXPECT_EQ(plain.Registers, TModbusRtuSettings::TRegisters::Coils);
}

// One file that must be refused, with the exact message for it.
struct BadCase {
    const char *Name;
    // Apart from the fault it is named for, the rest is kept in order, so that no other check can
    // answer first. GpioLineTwice, for one, has five channels for "0-3,3", which names five lines
    // if the repeated one is counted.
    QByteArray Bytes;
    // The whole text, compared letter for letter: a reworded message in the reader has to be
    // changed here too.
    QString Message;
};

// A second fixture because the parameter type differs; the prefix "Reader" is shared, and the
// fixture's name keeps the two suites apart.
class BadFiles : public testing::TestWithParam<BadCase> { };

// A fault anywhere refuses the whole file. In Overlap the first section is good by itself, and
// still no module may be handed out, so a caller cannot start with half of the outputs.
TEST_P(BadFiles, AreRefusedWithTheirMessage)
{
    const BadCase &c = GetParam();
    const outputs::TOutputsFile file = outputs::ReadOutputsBytes(FileName, c.Bytes);
    // Malformed, not Unreadable: the bytes were there, their content was wrong.
    EXPECT_EQ(file.Outcome, TOutputsReadOutcome::Malformed);
    EXPECT_EQ(file.Message, c.Message);
    EXPECT_TRUE(file.Modules.empty());
}

// A good section for cases whose fault lies between two sections. It takes channels 1-16, so what
// is appended must either stay clear of them or, as in Overlap, meet them on purpose.
const QByteArray Module1 = "[Module 1]\nKind=modbus-tcp\nHost=h1\nChannels=1-16\n";

// Faults between sections are told in the later one and name the earlier. Overlap shares just
// channel 16, as both ends of a range belong to it. OneBoardsCoilsTwice has eight outputs from 4,
// so 4-11, against 0-7 of the same unit. In OneBusTwoFrames a section on another bus stands
// between the two that disagree, so comparing neighbours alone would not find it. SectionTwice and
// KeyTwice differ from the first name in case only and are still duplicates, quoted as the second
// one is written. GpioMoreLinesThanARequestTakes names 65 lines for 65 channels, one past the
// limit of 64, so the counts agree and only the limit can refuse it.
INSTANTIATE_TEST_SUITE_P(Reader, BadFiles,
    testing::Values(
        BadCase {"Overlap", Module1 + "[Module 2]\nKind=modbus-tcp\nHost=h2\nChannels=16-24\n",
            u"Файл «modules.ini», раздел «Module 2», ключ «Channels»: каналы 16-24 пересекаются с каналами 1-16 "
            u"раздела «Module 1»."_s},
        BadCase {"PastTheLastChannel", "[M]\nKind=modbus-tcp\nHost=h\nChannels=97-105\n",
            u"Файл «modules.ini», раздел «M», ключ «Channels»: каналы 97-105 выходят за пределы 1-104."_s},
        BadCase {"ChannelZero", "[M]\nKind=modbus-tcp\nHost=h\nChannels=0-8\n",
            u"Файл «modules.ini», раздел «M», ключ «Channels»: каналы 0-8 выходят за пределы 1-104."_s},
        BadCase {"Reversed", "[M]\nKind=modbus-tcp\nHost=h\nChannels=9-3\n",
            u"Файл «modules.ini», раздел «M», ключ «Channels»: неверное значение «9-3»: первый канал больше "
            u"последнего."_s},
        BadCase {"ChannelsNotARange", "[M]\nKind=modbus-tcp\nHost=h\nChannels=1..8\n",
            u"Файл «modules.ini», раздел «M», ключ «Channels»: неверное значение «1..8»: нужны каналы через дефис, "
            u"например 1-16."_s},
        BadCase {"NoChannels", "[M]\nKind=modbus-tcp\nHost=h\n",
            u"Файл «modules.ini», раздел «M», ключ «Channels»: не указаны каналы модуля, например Channels=1-16."_s},
        BadCase {"UnknownKind", "[M]\nKind=modbus-ascii\nHost=h\nChannels=1-8\n",
            u"Файл «modules.ini», раздел «M», ключ «Kind»: неизвестный вид «modbus-ascii»; известны modbus-tcp, "
            u"usb-hid-relay, modbus-rtu, gpio."_s},
        BadCase {"NoKind", "[M]\nHost=h\nChannels=1-8\n",
            u"Файл «modules.ini», раздел «M», ключ «Kind»: не указан вид модуля: modbus-tcp, usb-hid-relay, "
            u"modbus-rtu, gpio."_s},
        BadCase {"NoHost", "[M]\nKind=modbus-tcp\nChannels=1-8\n",
            u"Файл «modules.ini», раздел «M», ключ «Host»: не указан адрес модуля (имя или IP-адрес)."_s},
        BadCase {"EmptyHost", "[M]\nKind=modbus-tcp\nHost=\nChannels=1-8\n",
            u"Файл «modules.ini», раздел «M», ключ «Host»: не указан адрес модуля (имя или IP-адрес)."_s},
        BadCase {"HostWithBlank", "[M]\nKind=modbus-tcp\nHost=10.0.0.1 502\nChannels=1-8\n",
            u"Файл «modules.ini», раздел «M», ключ «Host»: неверный адрес «10.0.0.1 502»."_s},
        BadCase {"PortNotANumber", "[M]\nKind=modbus-tcp\nHost=h\nPort=http\nChannels=1-8\n",
            u"Файл «modules.ini», раздел «M», ключ «Port»: неверное значение «http»: нужно целое число от 1 до "
            u"65535."_s},
        BadCase {"PortTooLarge", "[M]\nKind=modbus-tcp\nHost=h\nPort=65536\nChannels=1-8\n",
            u"Файл «modules.ini», раздел «M», ключ «Port»: неверное значение «65536»: нужно целое число от 1 до "
            u"65535."_s},
        BadCase {"UnitTooLarge", "[M]\nKind=modbus-tcp\nHost=h\nUnit=256\nChannels=1-8\n",
            u"Файл «modules.ini», раздел «M», ключ «Unit»: неверное значение «256»: нужно целое число от 0 до "
            u"255."_s},
        BadCase {"NegativeCoil", "[M]\nKind=modbus-tcp\nHost=h\nFirstCoil=-1\nChannels=1-8\n",
            u"Файл «modules.ini», раздел «M», ключ «FirstCoil»: неверное значение «-1»: нужно целое число от 0 до "
            u"65535."_s},
        BadCase {"CoilsPastTheLastAddress", "[M]\nKind=modbus-tcp\nHost=h\nFirstCoil=65530\nChannels=1-8\n",
            u"Файл «modules.ini», раздел «M», ключ «FirstCoil»: катушки с 65530 по 65537 выходят за последний адрес "
            u"65535."_s},
        BadCase {"MisspeltKey", "[M]\nKind=modbus-tcp\nHost=h\nPrt=5020\nChannels=1-8\n",
            u"Файл «modules.ini», раздел «M», ключ «Prt»: неизвестный ключ для вида modbus-tcp; бывают Kind, "
            u"Channels, Host, Port, Unit, FirstCoil."_s},
        BadCase {"KeyOfAnotherKind", "[B]\nKind=usb-hid-relay\nSerial=HURTM\nHost=h\nChannels=1-8\n",
            u"Файл «modules.ini», раздел «B», ключ «Host»: неизвестный ключ для вида usb-hid-relay; бывают Kind, "
            u"Channels, Serial."_s},
        BadCase {"NoSerial", "[B]\nKind=usb-hid-relay\nChannels=1-8\n",
            u"Файл «modules.ini», раздел «B», ключ «Serial»: не указан серийный номер платы."_s},
        BadCase {"SerialTooShort", "[B]\nKind=usb-hid-relay\nSerial=HURT\nChannels=1-8\n",
            u"Файл «modules.ini», раздел «B», ключ «Serial»: серийный номер платы — пять латинских букв или цифр, а "
            u"указано «HURT»."_s},
        BadCase {"SerialTwice",
            "[A]\nKind=usb-hid-relay\nSerial=HURTM\nChannels=1-8\n[B]\nKind=usb-hid-relay\nSerial=HURTM\nChannels=9-"
            "16\n",
            u"Файл «modules.ini», раздел «B», ключ «Serial»: плата HURTM уже описана в разделе «A»."_s},
        BadCase {"SectionTwice", Module1 + "[module 1]\nKind=modbus-tcp\nHost=h2\nChannels=17-24\n",
            u"Файл «modules.ini», раздел «module 1»: раздел с таким именем уже есть в файле."_s},
        BadCase {"KeyTwice", "[M]\nKind=modbus-tcp\nHost=h1\nChannels=1-8\nhost=h2\n",
            u"Файл «modules.ini», раздел «M», ключ «host»: ключ с таким именем уже есть в разделе."_s},
        BadCase {"KindTwice", "[B]\nKind=usb-hid-relay\nSerial=HURTM\nKind=modbus-tcp\nChannels=1-8\n",
            u"Файл «modules.ini», раздел «B», ключ «Kind»: ключ с таким именем уже есть в разделе."_s},
        BadCase {"NoDevice", "[Bus]\nKind=modbus-rtu\nChannels=1-8\n",
            u"Файл «modules.ini», раздел «Bus», ключ «Device»: не указано устройство шины, например "
            u"Device=/dev/ttyUSB0."_s},
        BadCase {"BaudNotARate", "[Bus]\nKind=modbus-rtu\nDevice=/dev/ttyUSB0\nBaud=10000\nChannels=1-8\n",
            u"Файл «modules.ini», раздел «Bus», ключ «Baud»: неверное значение «10000»: бывает 1200, 2400, 4800, "
            u"9600, 19200, 38400, 57600, 115200."_s},
        BadCase {"ParityUnknown", "[Bus]\nKind=modbus-rtu\nDevice=/dev/ttyUSB0\nParity=mark\nChannels=1-8\n",
            u"Файл «modules.ini», раздел «Bus», ключ «Parity»: неверное значение «mark»: бывает none, even, odd."_s},
        BadCase {"ThreeStopBits", "[Bus]\nKind=modbus-rtu\nDevice=/dev/ttyUSB0\nStopBits=3\nChannels=1-8\n",
            u"Файл «modules.ini», раздел «Bus», ключ «StopBits»: неверное значение «3»: бывает 1, 2."_s},
        BadCase {"UnitZeroIsBroadcast", "[Bus]\nKind=modbus-rtu\nDevice=/dev/ttyUSB0\nUnit=0\nChannels=1-8\n",
            u"Файл «modules.ini», раздел «Bus», ключ «Unit»: неверное значение «0»: нужно целое число от 1 до 247."_s},
        BadCase {"UnitPastTheLast", "[Bus]\nKind=modbus-rtu\nDevice=/dev/ttyUSB0\nUnit=248\nChannels=1-8\n",
            u"Файл «modules.ini», раздел «Bus», ключ «Unit»: неверное значение «248»: нужно целое число от 1 до "
            u"247."_s},
        BadCase {"RegistersUnknown", "[Bus]\nKind=modbus-rtu\nDevice=/dev/ttyUSB0\nRegisters=input\nChannels=1-8\n",
            u"Файл «modules.ini», раздел «Bus», ключ «Registers»: неверное значение «input»: бывает coils, holding."_s},
        BadCase {"HostOnABus", "[Bus]\nKind=modbus-rtu\nDevice=/dev/ttyUSB0\nHost=h\nChannels=1-8\n",
            u"Файл «modules.ini», раздел «Bus», ключ «Host»: неизвестный ключ для вида modbus-rtu; бывают Kind, "
            u"Channels, Device, Baud, Parity, StopBits, Unit, FirstCoil, Registers."_s},
        BadCase {"OneBusTwoRates",
            "[Bus 1]\nKind=modbus-rtu\nDevice=/dev/ttyUSB0\nChannels=1-8\n"
            "[Bus 2]\nKind=modbus-rtu\nDevice=/dev/ttyUSB0\nBaud=19200\nUnit=2\nChannels=9-16\n",
            u"Файл «modules.ini», раздел «Bus 2», ключ «Device»: шина /dev/ttyUSB0 описана в разделе «Bus 1» с "
            u"настройками 9600 8N1, а здесь 19200 8N1; у всех плат одной шины настройки одни."_s},
        BadCase {"OneBusTwoFrames",
            "[Bus 1]\nKind=modbus-rtu\nDevice=/dev/ttyUSB0\nParity=even\nChannels=1-8\n"
            "[Other]\nKind=modbus-rtu\nDevice=/dev/ttyUSB1\nChannels=9-16\n"
            "[Bus 2]\nKind=modbus-rtu\nDevice=/dev/ttyUSB0\nParity=even\nStopBits=2\nUnit=2\nChannels=17-24\n",
            u"Файл «modules.ini», раздел «Bus 2», ключ «Device»: шина /dev/ttyUSB0 описана в разделе «Bus 1» с "
            u"настройками 9600 8E1, а здесь 9600 8E2; у всех плат одной шины настройки одни."_s},
        BadCase {"OneBoardsCoilsTwice",
            "[Bus 1]\nKind=modbus-rtu\nDevice=/dev/ttyUSB0\nUnit=5\nChannels=1-8\n"
            "[Bus 2]\nKind=modbus-rtu\nDevice=/dev/ttyUSB0\nUnit=5\nFirstCoil=4\nChannels=9-16\n",
            u"Файл «modules.ini», раздел «Bus 2», ключ «FirstCoil»: плата 5 на шине /dev/ttyUSB0: выходы 4-11 "
            u"пересекаются с выходами 0-7 раздела «Bus 1»."_s},
        BadCase {"GpioNoChip", "[G]\nKind=gpio\nLines=0-7\nChannels=1-8\n",
            u"Файл «modules.ini», раздел «G», ключ «Chip»: не указана микросхема GPIO, например Chip=gpiochip0."_s},
        BadCase {"GpioChipPathOutsideDev", "[G]\nKind=gpio\nChip=/sys/gpiochip0\nLines=0-7\nChannels=1-8\n",
            u"Файл «modules.ini», раздел «G», ключ «Chip»: микросхема — имя (gpiochip0), путь в /dev "
            u"(/dev/gpiochip0) или метка, а указано «/sys/gpiochip0»."_s},
        BadCase {"GpioNoLines", "[G]\nKind=gpio\nChip=gpiochip0\nChannels=1-8\n",
            u"Файл «modules.ini», раздел «G», ключ «Lines»: не указаны линии, например Lines=0-7 или "
            u"Lines=17,27,22."_s},
        BadCase {"GpioLinesNotNumbers", "[G]\nKind=gpio\nChip=gpiochip0\nLines=GPIO17\nChannels=1\n",
            u"Файл «modules.ini», раздел «G», ключ «Lines»: неверное значение «GPIO17»: нужны номера линий через "
            u"запятую или дефис, например 0-7 или 17,27,22."_s},
        BadCase {"GpioLinesReversed", "[G]\nKind=gpio\nChip=gpiochip0\nLines=7-0\nChannels=1-8\n",
            u"Файл «modules.ini», раздел «G», ключ «Lines»: неверное значение «7-0»: линии 7-0 — не диапазон от "
            u"меньшей к большей до 65535."_s},
        BadCase {"GpioLineTwice", "[G]\nKind=gpio\nChip=gpiochip0\nLines=0-3,3\nChannels=1-5\n",
            u"Файл «modules.ini», раздел «G», ключ «Lines»: неверное значение «0-3,3»: линия 3 названа дважды."_s},
        BadCase {"GpioMoreLinesThanARequestTakes", "[G]\nKind=gpio\nChip=gpiochip0\nLines=0-64\nChannels=1-65\n",
            u"Файл «modules.ini», раздел «G», ключ «Lines»: неверное значение «0-64»: в одном разделе не больше 64 "
            u"линий."_s},
        BadCase {"GpioLinesAndChannelsDiffer", "[G]\nKind=gpio\nChip=gpiochip0\nLines=0-7\nChannels=1-16\n",
            u"Файл «modules.ini», раздел «G», ключ «Lines»: линий 8, а каналов 16 (1-16): нужно по линии на "
            u"канал."_s},
        BadCase {"GpioActiveLowNotABit", "[G]\nKind=gpio\nChip=gpiochip0\nLines=0\nActiveLow=yes\nChannels=1\n",
            u"Файл «modules.ini», раздел «G», ключ «ActiveLow»: неверное значение «yes»: нужно целое число от 0 до "
            u"1."_s},
        BadCase {"GpioLineInTwoSections",
            "[A]\nKind=gpio\nChip=gpiochip0\nLines=0-7\nChannels=1-8\n"
            "[B]\nKind=gpio\nChip=gpiochip0\nLines=9,7\nChannels=9-10\n",
            u"Файл «modules.ini», раздел «B», ключ «Lines»: линия 7 микросхемы gpiochip0 уже описана в разделе "
            u"«A»."_s},
        BadCase {"NoModules", "; no modules\n[Empty]\n", u"Файл «modules.ini»: в нём нет ни одного модуля."_s}),
    [](const testing::TestParamInfo<BadCase> &info) { return std::string(info.param.Name); });

// Goes through ReadOutputsFile, so the path matters: a file that cannot be opened is Unreadable
// with the reason, while Malformed is kept for content. Its messages quote the path as it was
// passed, not the bare file name.
TEST(OutputsFile, AFileThatCannotBeReadIsToldApartFromABadOne)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString missing = dir.filePath(u"missing.ini"_s);
    const outputs::TOutputsFile gone = outputs::ReadOutputsFile(missing);
    EXPECT_EQ(gone.Outcome, TOutputsReadOutcome::Unreadable);
    EXPECT_EQ(gone.Message, u"Не могу прочитать файл «"_s + missing + u"»: нет такого файла."_s);
    // A folder exists, so "no such file" would mislead; it has a reason of its own.
    const outputs::TOutputsFile folder = outputs::ReadOutputsFile(dir.path());
    EXPECT_EQ(folder.Outcome, TOutputsReadOutcome::Unreadable);
    EXPECT_EQ(folder.Message, u"Не могу прочитать файл «"_s + dir.path() + u"»: это каталог."_s);

    const QString written = dir.filePath(u"modules.ini"_s);
    QFile file(written);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Module 1]\r\nKind=usb-hid-relay\r\nSerial=QWERT\r\nChannels=5-12\r\n");
    // QFile buffers what is written and `file` stays in scope to the end of the test, so without
    // the close the reader could find the file still empty.
    file.close();
    const outputs::TOutputsFile read = outputs::ReadOutputsFile(written);
    ASSERT_EQ(read.Outcome, TOutputsReadOutcome::Loaded) << read.Message.toStdString();
    // The serial comes back as written, which shows that the content on disk went through the same
    // parsing as bytes do.
    EXPECT_EQ(std::get<TUsbHidRelaySettings>(read.Modules.front().Settings).Serial, u"QWERT"_s);
}

// The same two files, a good one and one with a fault, in each encoding a
// file may come in: the names read as written, in the module and in the message.
struct EncodingCase {
    // The encoding, used as the test's name.
    const char *Name;
    QByteArray Mark; // put before the text
    QByteArray Section; // the section's name in the encoding
    // The name as people read it, expected both from the loaded module and inside the refusal.
    QString Shown;
};

// Holds nothing itself; the files are made within the test.
class Encodings : public testing::TestWithParam<EncodingCase> { };

// Runs each encoding through both entrances, bytes in memory and a file on disk, for a good text
// and a bad one, so that the two cannot come to decode differently.
TEST_P(Encodings, NameTheSectionAsWritten)
{
    const EncodingCase &c = GetParam();
    // Only the section's name is outside ASCII. The keys and values have the same bytes in each of
    // these encodings, so a failure here points at how the name was decoded.
    const QByteArray head = c.Mark + "[" + c.Section + "]\r\nKind=modbus-tcp\r\nHost=h\r\n";
    const QByteArray good = head + "Channels=1-8\r\n";
    // Differs from the good text by the Port line alone, which makes the reader quote the
    // section's name in a message.
    const QByteArray bad = head + "Port=x\r\nChannels=1-8\r\n";
    // Takes the file's name as a parameter because the two entrances quote different ones: the
    // bare FileName for bytes, the full path for a file on disk.
    const auto refusal = [&](const QString &fileName) -> QString {
        return u"Файл «"_s + fileName + u"», раздел «"_s + c.Shown
            + u"», ключ «Port»: неверное значение «x»: нужно целое число от 1 до 65535."_s;
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString onDisk = dir.filePath(FileName);
    // Closing is left to the end of the scope: `file` is destroyed on return, which flushes it
    // before the caller reads. Each call replaces the content of the same path, so a text must be
    // read before the next one is written.
    const auto written = [&](const QByteArray &bytes) {
        QFile file(onDisk);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        return onDisk;
    };

    // Both reads are done as the list is built, before the first turn of the loop, so the good
    // text has been read from disk by the time the bad one overwrites it.
    for (const outputs::TOutputsFile &loaded :
        {outputs::ReadOutputsBytes(FileName, good), outputs::ReadOutputsFile(written(good))}) {
        ASSERT_EQ(loaded.Outcome, TOutputsReadOutcome::Loaded) << loaded.Message.toStdString();
        EXPECT_EQ(loaded.Modules.front().Section, c.Shown);
    }
    const outputs::TOutputsFile refused = outputs::ReadOutputsBytes(FileName, bad);
    EXPECT_EQ(refused.Outcome, TOutputsReadOutcome::Malformed);
    EXPECT_EQ(refused.Message, refusal(FileName));
    // The outcome was checked on the bytes; here the message alone tells that the file on disk was
    // refused for the same fault, under its own path.
    EXPECT_EQ(outputs::ReadOutputsFile(written(bad)).Message, refusal(onDisk));
}

// The Russian name takes 12 bytes in UTF-8 and 6 in Windows-1251, and must read the same from
// both. Neither case without a mark tells its encoding, so the reader has just the bytes to go by.
// With the mark in front, the first section must still be found and its name stay free of the
// mark.
INSTANTIATE_TEST_SUITE_P(OutputsFile, Encodings,
    testing::Values(EncodingCase {"Utf8", {}, "\xD0\xA4\xD0\xBE\xD0\xBD\xD1\x82\xD0\xB0\xD0\xBD", u"Фонтан"_s},
        EncodingCase {"Utf8WithMark", "\xEF\xBB\xBF", "\xD0\xA4\xD0\xBE\xD0\xBD\xD1\x82\xD0\xB0\xD0\xBD", u"Фонтан"_s},
        EncodingCase {"Windows1251", {}, "\xD4\xEE\xED\xF2\xE0\xED", u"Фонтан"_s},
        EncodingCase {"Ascii", {}, "Fountain", u"Fountain"_s}),
    [](const testing::TestParamInfo<EncodingCase> &info) { return std::string(info.param.Name); });

// Russian picks the noun's form by the number's last digits: the first for an ending of 1, the
// second for 2 to 4, the third for the rest, with 11 to 14 always taking the third.
TEST(OutputsFile, CountedNounTakesTheRussianForms)
{
    // The pairs sit where a rule by the last digit alone goes wrong: 21 ends in 1 and takes
    // "модуль", but 11 and 111 end in 11 and take "модулей"; 22 takes "модуля" and 12 does not.
    // 104 ends in 04, so it goes with 4, and 0 takes the third form.
    const std::vector<std::pair<int, QString>> cases {{1, u"1 модуль"_s}, {2, u"2 модуля"_s}, {4, u"4 модуля"_s},
        {5, u"5 модулей"_s}, {11, u"11 модулей"_s}, {12, u"12 модулей"_s}, {13, u"13 модулей"_s}, {21, u"21 модуль"_s},
        {22, u"22 модуля"_s}, {104, u"104 модуля"_s}, {111, u"111 модулей"_s}, {0, u"0 модулей"_s}};
    // The number is added to a failure, since one test runs through the whole list.
    for (const auto &[n, text] : cases)
        EXPECT_EQ(outputs::CountedNoun(n, u"модуль"_s, u"модуля"_s, u"модулей"_s), text) << n;
}

} // namespace
