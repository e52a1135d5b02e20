// The outputs file's input sections: what each key gives, and each fault
// refused with the file, the section and the key named, as for outputs.
#include "outputs/OutputsFile.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using outputs::TModbusTcpInputSettings;
using outputs::TOutputsReadOutcome;

namespace {

// Feeds the outputs file reader settings text as bytes and checks what comes back. Accepted texts
// are followed into the parsed inputs: action, ActiveLow, the place shown to the user and the
// settings of their kind. Refused texts run through one parameterised test that compares the whole
// message, so wording, section and key are all pinned. Each text except the last test's begins
// with the same output module, because a file without one is refused whatever its inputs say.
const QString FileName = u"modules.ini"_s;
// Valid by itself and closed by a newline, so a section header can be appended directly. It takes
// channels 1-8; the cases below that add a second output module give it 9-10, which leaves the
// fault under test as the only one.
const QByteArray Module = "[Relays]\nKind=modbus-tcp\nHost=h\nChannels=1-8\n";

TEST(InputSections, AreTakenAsWrittenBesideTheModules)
{
    // The first section writes out its port and unit; the second leaves both out and changes the
    // case of keys, kind, register and action, which must all still be recognised.
    const auto file = outputs::ReadOutputsBytes(FileName,
        Module
            + "[Stop button]\nKind=modbus-tcp-input\nHost=192.168.1.50\nPort=5020\nUnit=3\nInput=3\nAction=stop\n"
              "ActiveLow=0\n"
              "[Mushroom]\nkind=Modbus-TCP-Input\nhost=h\ninput=0\nregister=COIL\naction=Emergency-Stop\nactivelow="
              "1\n");
    // The reader's own message is streamed so that a failure shows why the text was refused.
    ASSERT_EQ(file.Outcome, TOutputsReadOutcome::Loaded) << file.Message.toStdString();
    ASSERT_EQ(file.Modules.size(), 1u);
    // Fatal on purpose: indexing a shorter vector below would be undefined behaviour.
    ASSERT_EQ(file.Inputs.size(), 2u);
    const auto &stop = file.Inputs[0];
    EXPECT_EQ(stop.Section, u"Stop button"_s);
    EXPECT_EQ(stop.Action, TInputAction::Stop);
    EXPECT_FALSE(stop.ActiveLow);
    EXPECT_EQ(stop.KindName(), u"modbus-tcp-input"_s);
    EXPECT_EQ(stop.Where(), u"192.168.1.50:5020, вход 3"_s);
    // std::get throws when the variant holds another kind's settings, so this line also checks
    // that the kind picked the right type.
    const auto &settings = std::get<TModbusTcpInputSettings>(stop.Settings);
    EXPECT_EQ(settings.Unit, 3);
    // No Register key was given, so the input is a discrete one and not a coil.
    EXPECT_FALSE(settings.Coil);
    const auto &mushroom = file.Inputs[1];
    EXPECT_EQ(mushroom.Action, TInputAction::EmergencyStop);
    EXPECT_TRUE(mushroom.ActiveLow);
    // With no Port written the address shows 502, and Register=COIL turns the word for an input
    // into the one for a coil.
    EXPECT_EQ(mushroom.Where(), u"h:502, катушка 0"_s);
    // The unit when the key is left out.
    EXPECT_EQ(std::get<TModbusTcpInputSettings>(mushroom.Settings).Unit, 1);
}

TEST(InputSections, AGpioLineIsTakenWithItsChipAsForOutputs)
{
    const auto file = outputs::ReadOutputsBytes(
        FileName, Module + "[Door]\nKind=gpio-input\nChip=/dev/gpiochip1\nLine=5\nAction=start\nActiveLow=1\n");
    ASSERT_EQ(file.Outcome, TOutputsReadOutcome::Loaded) << file.Message.toStdString();
    ASSERT_EQ(file.Inputs.size(), 1u);
    EXPECT_EQ(file.Inputs[0].KindName(), u"gpio-input"_s);
    // The chip is shown as written, with its /dev/ path kept.
    EXPECT_EQ(file.Inputs[0].Where(), u"/dev/gpiochip1 линия 5"_s);
    EXPECT_TRUE(file.Inputs[0].ActiveLow);
    const auto &settings = std::get<outputs::TGpioInputSettings>(file.Inputs[0].Settings);
    EXPECT_EQ(settings.Chip, u"/dev/gpiochip1"_s);
    EXPECT_EQ(settings.Line, 5);
}

TEST(InputSections, ABusInputTakesTheBussKeysAndSharesItsLine)
{
    // Two sections may name one serial device as long as their line settings agree; here only the
    // unit, register and input number tell them apart. The RtuOtherLineOnOneBus case below is the
    // opposite: 9600 against 19200 is refused.
    const auto file = outputs::ReadOutputsBytes(FileName,
        Module
            + "[Door]\nKind=modbus-rtu-input\nDevice=/dev/ttyUSB1\nBaud=19200\nParity=even\nUnit=4\nInput=2\n"
              "Action=start\n"
              "[Mushroom]\nKind=modbus-rtu-input\nDevice=/dev/ttyUSB1\nBaud=19200\nParity=even\nUnit=5\n"
              "Register=coil\nInput=0\nAction=emergency-stop\n");
    ASSERT_EQ(file.Outcome, TOutputsReadOutcome::Loaded) << file.Message.toStdString();
    ASSERT_EQ(file.Inputs.size(), 2u);
    EXPECT_EQ(file.Inputs[0].KindName(), u"modbus-rtu-input"_s);
    // Parity=even gives the E in 8E1, and the absent StopBits gives the 1. Unlike the TCP inputs'
    // text, this one includes the unit.
    EXPECT_EQ(file.Inputs[0].Where(), u"/dev/ttyUSB1 19200 8E1, unit 4, вход 2"_s);
    EXPECT_EQ(file.Inputs[1].Where(), u"/dev/ttyUSB1 19200 8E1, unit 5, катушка 0"_s);
}

struct BadInput {
    // Becomes the test's name, so it must be unique in the table and made of letters, digits or
    // underscores.
    const char *Name;
    // Appended to Module. It may hold two sections where the fault lies between them, such as one
    // GPIO line taken twice.
    QByteArray Section;
    QString Message;
};

class BadInputs : public testing::TestWithParam<BadInput> { };

TEST_P(BadInputs, AreRefusedWithTheFileSectionAndKey)
{
    const auto file = outputs::ReadOutputsBytes(FileName, Module + GetParam().Section);
    EXPECT_EQ(file.Outcome, TOutputsReadOutcome::Malformed);
    EXPECT_EQ(file.Message, GetParam().Message);
    // A refusal gives no partial result: in GpioLineOfTwoInputs section A is sound alone, yet it
    // is not returned either.
    EXPECT_TRUE(file.Inputs.empty());
}

// Every case puts its fault in section B. In a clash B is blamed as the later of two inputs, but
// also against an output module written after it, as GpioLineOfAnOutput shows.
const QString Prefix = u"Файл «modules.ini», раздел «B», ключ "_s;

INSTANTIATE_TEST_SUITE_P(Reader, BadInputs,
    testing::Values(
        BadInput {"NoAction", "[B]\nKind=modbus-tcp-input\nHost=h\nInput=1\n",
            Prefix + u"«Action»: не указано, что делает вход: start, pause, stop, all-off, emergency-stop."_s},
        BadInput {"UnknownAction", "[B]\nKind=modbus-tcp-input\nHost=h\nInput=1\nAction=go\n",
            Prefix + u"«Action»: неверное значение «go»; бывают start, pause, stop, all-off, emergency-stop."_s},
        BadInput {"NoInput", "[B]\nKind=modbus-tcp-input\nHost=h\nAction=start\n",
            Prefix + u"«Input»: не указан номер входа модуля, например Input=0."_s},
        BadInput {"InputPastTheLast", "[B]\nKind=modbus-tcp-input\nHost=h\nInput=65536\nAction=start\n",
            Prefix + u"«Input»: неверное значение «65536»: нужно целое число от 0 до 65535."_s},
        BadInput {"ActiveLowNotABit", "[B]\nKind=modbus-tcp-input\nHost=h\nInput=1\nAction=start\nActiveLow=yes\n",
            Prefix + u"«ActiveLow»: неверное значение «yes»: нужно целое число от 0 до 1."_s},
        BadInput {"UnknownRegister", "[B]\nKind=modbus-tcp-input\nHost=h\nInput=1\nAction=start\nRegister=holding\n",
            Prefix + u"«Register»: неверное значение «holding»: бывают input и coil."_s},
        BadInput {"NoHost", "[B]\nKind=modbus-tcp-input\nInput=1\nAction=start\n",
            Prefix + u"«Host»: не указан адрес модуля (имя или IP-адрес)."_s},
        BadInput {"ChannelsOnAnInput", "[B]\nKind=modbus-tcp-input\nHost=h\nInput=1\nAction=start\nChannels=1-2\n",
            Prefix
                + u"«Channels»: неизвестный ключ для вида modbus-tcp-input; бывают Kind, Action, ActiveLow, Host, "
                  u"Port, "
                  u"Unit, Input, Register."_s},
        BadInput {"GpioNoChip", "[B]\nKind=gpio-input\nLine=1\nAction=start\n",
            Prefix + u"«Chip»: не указана микросхема GPIO, например Chip=gpiochip0."_s},
        BadInput {"GpioChipNotInDev", "[B]\nKind=gpio-input\nChip=/sys/gpiochip0\nLine=1\nAction=start\n",
            Prefix
                + u"«Chip»: микросхема — имя (gpiochip0), путь в /dev (/dev/gpiochip0) или метка, а указано "
                  u"«/sys/gpiochip0»."_s},
        BadInput {"GpioNoLine", "[B]\nKind=gpio-input\nChip=gpiochip0\nAction=stop\n",
            Prefix + u"«Line»: не указана линия микросхемы, например Line=5."_s},
        BadInput {"GpioLineNotANumber", "[B]\nKind=gpio-input\nChip=gpiochip0\nLine=-1\nAction=stop\n",
            Prefix + u"«Line»: неверное значение «-1»: нужно целое число от 0 до 65535."_s},
        BadInput {"GpioLinesOfAnOutput", "[B]\nKind=gpio-input\nChip=gpiochip0\nLines=0-1\nAction=stop\n",
            Prefix + u"«Lines»: неизвестный ключ для вида gpio-input; бывают Kind, Action, ActiveLow, Chip, Line."_s},
        BadInput {"GpioLineOfAnOutput",
            "[B]\nKind=gpio-input\nChip=gpiochip0\nLine=3\nAction=stop\n"
            "[HAT]\nKind=gpio\nChip=gpiochip0\nLines=2-3\nChannels=9-10\n",
            Prefix + u"«Line»: линия 3 микросхемы gpiochip0 уже описана в разделе «HAT»."_s},
        BadInput {"GpioLineOfTwoInputs",
            "[A]\nKind=gpio-input\nChip=gpiochip0\nLine=3\nAction=stop\n"
            "[B]\nKind=gpio-input\nChip=gpiochip0\nLine=3\nAction=start\n",
            Prefix + u"«Line»: линия 3 микросхемы gpiochip0 уже описана в разделе «A»."_s},
        BadInput {"RtuNoDevice", "[B]\nKind=modbus-rtu-input\nInput=1\nAction=start\n",
            Prefix + u"«Device»: не указано устройство шины, например Device=/dev/ttyUSB0."_s},
        BadInput {"RtuUnitPastTheLast",
            "[B]\nKind=modbus-rtu-input\nDevice=/dev/ttyS0\nUnit=248\nInput=1\nAction=start\n",
            Prefix + u"«Unit»: неверное значение «248»: нужно целое число от 1 до 247."_s},
        BadInput {"RtuFirstCoilOfAnOutput",
            "[B]\nKind=modbus-rtu-input\nDevice=/dev/ttyS0\nInput=1\nAction=start\nFirstCoil=2\n",
            Prefix
                + u"«FirstCoil»: неизвестный ключ для вида modbus-rtu-input; бывают Kind, Action, ActiveLow, Device, "
                  u"Baud, Parity, StopBits, Unit, Input, Register."_s},
        BadInput {"RtuOnTheOutputsBus",
            "[B]\nKind=modbus-rtu-input\nDevice=/dev/ttyS0\nInput=1\nAction=stop\n"
            "[Bus]\nKind=modbus-rtu\nDevice=/dev/ttyS0\nChannels=9-10\n",
            Prefix
                + u"«Device»: на шине /dev/ttyS0 выходы раздела «Bus»; входы читаются только на шине без выходов."_s},
        BadInput {"RtuOtherLineOnOneBus",
            "[A]\nKind=modbus-rtu-input\nDevice=/dev/ttyS0\nInput=1\nAction=stop\n"
            "[B]\nKind=modbus-rtu-input\nDevice=/dev/ttyS0\nBaud=19200\nInput=2\nAction=start\n",
            Prefix
                + u"«Device»: шина /dev/ttyS0 описана в разделе «A» с настройками 9600 8N1, а здесь 19200 8N1; у всех "
                  u"плат одной шины настройки одни."_s},
        BadInput {"KeyTwice", "[B]\nKind=modbus-tcp-input\nHost=h\nInput=1\nInput=2\nAction=start\n",
            Prefix + u"«Input»: ключ с таким именем уже есть в разделе."_s}),
    [](const testing::TestParamInfo<BadInput> &info) { return std::string(info.param.Name); });

TEST(InputSections, InputsAloneAreNoOutputsFile)
{
    // The same section would load beside Module; only the missing output module makes it fail.
    const auto file
        = outputs::ReadOutputsBytes(FileName, "[B]\nKind=modbus-tcp-input\nHost=h\nInput=1\nAction=start\n");
    EXPECT_EQ(file.Outcome, TOutputsReadOutcome::Malformed);
    // The fault belongs to no section, so the message names the file alone.
    EXPECT_EQ(file.Message, u"Файл «modules.ini»: в нём нет ни одного модуля."_s);
}

} // namespace
