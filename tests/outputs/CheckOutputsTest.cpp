// --check-outputs: the outputs file read and every module and board reached,
// nothing written, one line per device; in-process on captured streams and
// through the real program. The modules are pymodbus servers on 127.0.0.1,
// the USB boards recording ones (FakeHidBoards) in their device layer's place.
#include "cli/CliTestSupport.h"
#include "cli/ExitStatus.h"
#include "outputs/FakeGpioChips.h"
#include "outputs/FakeHidBoards.h"
#include "outputs/ModbusServer.h"
#include "outputs/open/OpenOutputs.h"
#include "platform/PrivateProfileCodec.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

#include <ostream>

using namespace Qt::StringLiterals;
using modbustest::TModbusServer;

namespace {

namespace status = cli::status;

// Runs the outputs check on a file written for the test and compares its exit status, standard
// output and standard error with the expected text. Files are put together from module() and
// board() sections or written out for GPIO, and ModulesFile puts them in a folder of their own.
// Modbus sections point at live local servers through their port numbers, while USB boards and
// GPIO chips are fakes. The fakes are installed through free functions and not through the
// command, so they must be set before the check runs and taken out when the test ends.
clitest::Outcome checkOutputs(const QString &file)
{
    return clitest::RunCli({u"--check-outputs"_s, file});
}

// Owns a temporary folder with one file in it. A second Write replaces the text under the same
// path, so a path got earlier stays good, and the folder goes away with the object.
class ModulesFile {
public:
    QString Write(const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(u"modules.ini"_s);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        // The file is closed as it goes out of scope here, so the bytes are flushed before the
        // caller passes the path on.
        return path;
    }
    QString Dir() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

// One Modbus section. It ends with a line end, so sections can be joined with + to make a file.
QByteArray module(const char *name, int port, const char *channels)
{
    return QByteArray("[") + name + "]\nKind=modbus-tcp\nHost=127.0.0.1\nPort=" + QByteArray::number(port)
        + "\nChannels=" + channels + "\n";
}

TEST(CheckOutputs, ReachesEveryModuleAndWritesNothing)
{
    TModbusServer a, b;
    // The port is put into the file below, so both servers must be up first.
    ASSERT_TRUE(a.Ready() && b.Ready());
    ModulesFile file;
    const QString path = file.Write(module("Left", a.Port(), "1-8") + module("Right", b.Port(), "9-16"));
    const clitest::Outcome outcome = checkOutputs(path);
    EXPECT_EQ(outcome.status, status::Ok) << outcome.err.toStdString();
    EXPECT_EQ(outcome.out,
        u"Left: modbus-tcp 127.0.0.1:%1, каналы 1-8: доступен\nRight: modbus-tcp 127.0.0.1:%2, каналы 9-16: доступен\n"_s
            .arg(a.Port())
            .arg(b.Port()));
    EXPECT_EQ(outcome.err, QString());
    // Reaching a module must not write to it, for a write could switch a relay.
    EXPECT_EQ(a.Writes(), std::make_pair(0, 0));
    EXPECT_EQ(b.Writes(), std::make_pair(0, 0));
}

// A project's names go beside each range, only the named channels of it;
// a project that does not load stops the check as --check would.
TEST(CheckOutputs, NamesTheProjectsChannelsBesideEachRange)
{
    TModbusServer a, b;
    ASSERT_TRUE(a.Ready() && b.Ready());
    ModulesFile file;
    const QString path = file.Write(module("Left", a.Port(), "1-8") + module("Right", b.Port(), "9-16"));
    const QString project = QDir(file.Dir()).filePath(u"show.lpt"_s);
    {
        QFile bytes(project);
        ASSERT_TRUE(bytes.open(QIODevice::WriteOnly));
        // The project is encoded with the ANSI codec and not as UTF-8, which matters for the
        // Cyrillic names. Channel 1 has no name on purpose of the comparison below: the range 1-8
        // lists 2 and 3 alone, and 9-16, past the project's three channels, gets no brackets.
        bytes.write(lpt::profile::encodeAnsi(u"[General]\r\nNumber channel=3\r\n[Channel 1]\r\n"
                                             u"[Channel 2]\r\nName=Насос 2\r\n[Channel 3]\r\nName=Свет\r\n"_s));
    }
    const clitest::Outcome outcome = clitest::RunCli({u"--check-outputs"_s, path, u"--project"_s, project});
    EXPECT_EQ(outcome.status, status::Ok) << outcome.err.toStdString();
    EXPECT_EQ(outcome.out,
        u"Left: modbus-tcp 127.0.0.1:%1, каналы 1-8 (2 «Насос 2», 3 «Свет»): доступен\n"
        u"Right: modbus-tcp 127.0.0.1:%2, каналы 9-16: доступен\n"_s.arg(a.Port())
            .arg(b.Port()));

    // The outputs file is the good one from above, so the status comes from the project alone.
    // Standard output stays empty: no module line is printed when the project cannot be read.
    const clitest::Outcome missing
        = clitest::RunCli({u"--check-outputs"_s, path, u"--project"_s, file.Dir() + u"/none.lpt"_s});
    EXPECT_EQ(missing.status, status::Unreadable);
    EXPECT_TRUE(missing.out.isEmpty());
    EXPECT_TRUE(missing.err.contains(u"none.lpt"_s)) << missing.err.toStdString();
}

TEST(CheckOutputs, TellsTheFileAndTheModulesApart)
{
    TModbusServer a;
    // A port with nobody listening is got by starting a server, noting its port and letting it
    // stop at the end of the block. The first server is still running, so the two ports differ.
    int closed = 0;
    {
        TModbusServer gone;
        closed = gone.Port();
    }
    ASSERT_TRUE(a.Ready());
    ModulesFile file;

    const QString path = file.Write(module("Left", a.Port(), "1-8") + module("Right", closed, "9-16"));
    clitest::Outcome outcome = checkOutputs(path);
    // One module out of reach decides the status, yet the other is still checked and listed.
    EXPECT_EQ(outcome.status, status::NoBoard);
    const QStringList lines = outcome.out.split(u'\n');
    // Two lines give three parts, as the text after the last line end is an empty string.
    ASSERT_EQ(lines.size(), 3) << outcome.out.toStdString();
    EXPECT_EQ(lines[0], u"Left: modbus-tcp 127.0.0.1:%1, каналы 1-8: доступен"_s.arg(a.Port()));
    // Just the beginning is compared, which leaves the text after the reason open.
    EXPECT_TRUE(
        lines[1].startsWith(u"Right: modbus-tcp 127.0.0.1:%1, каналы 9-16: недоступен: нет соединения"_s.arg(closed)))
        << lines[1].toStdString();

    // Written over the same path. The ranges 1-8 and 8-16 share channel 8, so the file is refused
    // as a whole and no line is printed even for the module that could be reached.
    file.Write(module("Left", a.Port(), "1-8") + module("Right", a.Port(), "8-16"));
    outcome = checkOutputs(path);
    EXPECT_EQ(outcome.status, status::Damaged);
    EXPECT_EQ(outcome.out, QString());
    EXPECT_EQ(outcome.err,
        u"Файл «"_s + path
            + u"», раздел «Right», ключ «Channels»: каналы 8-16 пересекаются с каналами 1-8 раздела «Left».\n"_s);

    // A file that is missing and one that is at fault have different statuses, so a script can
    // tell them apart without reading the message.
    const QString missing = file.Dir() + u"/none.ini"_s;
    outcome = checkOutputs(missing);
    EXPECT_EQ(outcome.status, status::Unreadable);
    EXPECT_EQ(outcome.err, u"Не могу прочитать файл «"_s + missing + u"»: нет такого файла.\n"_s);
}

// The real program, as a script at boot would call it.
TEST(CheckOutputs, TheProgramSaysTheSameWithNoDisplay)
{
    TModbusServer a;
    ASSERT_TRUE(a.Ready());
    ModulesFile file;
    const QString path = file.Write(module("Module 1", a.Port(), "1-8"));
    // env -u takes both variables out of the child's environment, so neither a display nor a
    // platform plugin set for the tests can help it along. The path of the program is built from
    // LPT_BUILD_DIR, which must be set for the test to find it.
    const modbustest::TProgramOutcome program = modbustest::RunProgram(u"/usr/bin/env"_s,
        {u"-u"_s, u"DISPLAY"_s, u"-u"_s, u"QT_QPA_PLATFORM"_s,
            qEnvironmentVariable("LPT_BUILD_DIR") + u"/bin/lpt-channels"_s, u"--check-outputs"_s, path},
        10000);
    EXPECT_EQ(program.Status, status::Ok);
    // The program's output arrives as bytes and is decoded as UTF-8 before it is compared.
    EXPECT_EQ(
        QString::fromUtf8(program.Out), u"Module 1: modbus-tcp 127.0.0.1:%1, каналы 1-8: доступен\n"_s.arg(a.Port()));
}

// One USB board section, which names its board by serial number; the device node is left for the
// check to find.
QByteArray board(const char *name, const char *serial, const char *channels)
{
    return QByteArray("[") + name + "]\nKind=usb-hid-relay\nSerial=" + serial + "\nChannels=" + channels + "\n";
}

// Two boards are plugged in before each test: AAAAA with eight relays and BBBBB with two. The fake
// is shared by pointer, so a test can change the boards between two checks and ask afterwards what
// was done to them.
class CheckBoards : public testing::Test {
protected:
    void SetUp() override
    {
        outputs::UseHidDevices(m_boards);
        m_boards->Plug(u"/dev/hidraw0"_s, u"AAAAA"_s, 8);
        m_boards->Plug(u"/dev/hidraw4"_s, u"BBBBB"_s, 2);
    }
    // The installed devices are not part of the fixture, so without this the fake would stay in
    // place for the tests that follow.
    void TearDown() override { outputs::UseHidDevices(nullptr); }

    std::shared_ptr<hidtest::TFakeHidBoards> m_boards = std::make_shared<hidtest::TFakeHidBoards>();
    ModulesFile m_file;
};

TEST_F(CheckBoards, ListsEveryBoardWithItsRelaysAndNode)
{
    // Relays 1 and 3 are on beforehand. With all of them off, a check that switched everything off
    // would leave the same state and go unnoticed.
    m_boards->SetRelays(u"AAAAA"_s, 0b101);
    const QString path = m_file.Write(board("Left", "AAAAA", "1-8") + board("Right", "BBBBB", "9-10"));
    const clitest::Outcome outcome = checkOutputs(path);
    EXPECT_EQ(outcome.status, status::Ok) << outcome.err.toStdString();
    EXPECT_EQ(outcome.out,
        u"Left: usb-hid-relay USB AAAAA, реле 8, /dev/hidraw0, каналы 1-8: доступна\n"
        u"Right: usb-hid-relay USB BBBBB, реле 2, /dev/hidraw4, каналы 9-10: доступна\n"_s);
    EXPECT_EQ(outcome.err, QString());
    // Two separate proofs: no command was sent, and the relays are as they were set.
    EXPECT_EQ(m_boards->TakeCommands(u"AAAAA"_s), QStringList()) << "nothing written";
    EXPECT_EQ(m_boards->Relays(u"AAAAA"_s), 0b101);
}

TEST_F(CheckBoards, TellsABoardMissingOrRefusedAndOneWithTooFewRelays)
{
    // CCCCC is not plugged in yet, so its line has neither a relay count nor a node to show.
    const QString path = m_file.Write(board("Left", "AAAAA", "1-8") + board("Right", "CCCCC", "9-16"));
    clitest::Outcome outcome = checkOutputs(path);
    EXPECT_EQ(outcome.status, status::NoBoard);
    EXPECT_EQ(outcome.out,
        u"Left: usb-hid-relay USB AAAAA, реле 8, /dev/hidraw0, каналы 1-8: доступна\n"
        u"Right: usb-hid-relay USB CCCCC, каналы 9-16: недоступна: не подключена\n"_s);

    // The same file again, with the board now present but closed to the program. The node is known
    // this time, and the message names it with the udev rule and group that give access.
    m_boards->Plug(u"/dev/hidraw7"_s, u"CCCCC"_s, 8);
    m_boards->Deny(u"CCCCC"_s);
    outcome = checkOutputs(path);
    EXPECT_EQ(outcome.status, status::NoBoard);
    EXPECT_TRUE(
        outcome.out.endsWith(u"Right: usb-hid-relay USB CCCCC, каналы 9-16: недоступна: нет доступа к "
                             u"/dev/hidraw7 (правило udev: 60-lpt-channels-usb-relay.rules, группа plugdev)\n"_s))
        << outcome.out.toStdString();

    // The range is checked against the board once it is found.
    const QString tooMany = m_file.Write(board("Left", "AAAAA", "1-8") + board("Right", "BBBBB", "9-12"));
    outcome = checkOutputs(tooMany);
    // Damaged and not NoBoard: the board was found, and it is the file that does not fit it.
    EXPECT_EQ(outcome.status, status::Damaged);
    EXPECT_TRUE(outcome.out.endsWith(
        u"Right: usb-hid-relay USB BBBBB, реле 2, /dev/hidraw4, каналы 9-12: недоступна: реле меньше, чем каналов\n"_s))
        << outcome.out.toStdString();
    EXPECT_EQ(outcome.err,
        u"Файл «"_s + tooMany
            + u"», раздел «Right», ключ «Channels»: каналов 9-12 больше, чем реле на плате BBBBB (2).\n"_s);
}

// Modules and boards in one file: each kind reached, the lines in file order.
TEST_F(CheckBoards, ChecksModulesAndBoardsOfOneFile)
{
    TModbusServer a;
    ASSERT_TRUE(a.Ready());
    // The ranges meet without overlapping, 1-2 on the board and 3-10 on the module, and the board
    // comes first in the file as in the output.
    const QString path = m_file.Write(board("Board", "BBBBB", "1-2") + module("Module", a.Port(), "3-10"));
    const clitest::Outcome outcome = checkOutputs(path);
    EXPECT_EQ(outcome.status, status::Ok) << outcome.err.toStdString();
    EXPECT_EQ(outcome.out,
        u"Board: usb-hid-relay USB BBBBB, реле 2, /dev/hidraw4, каналы 1-2: доступна\n"
        u"Module: modbus-tcp 127.0.0.1:%1, каналы 3-10: доступен\n"_s.arg(a.Port()));
}

// GPIO sections: each chip found by name or label, its lines free;
// nothing requested, so no line is driven by a check.
TEST(CheckGpio, ListsEachSectionsChipAndTellsALineHeldOrAChipMissing)
{
    auto chips = std::make_shared<gpiotest::TFakeGpioChips>();
    // One chip with a name and a label. The two sections below reach it each by one of these and
    // share its eight lines, 0-3 and 4-7.
    chips->Add(u"gpiochip0"_s, u"cp2112_gpio"_s, 8);
    outputs::UseGpioChips(chips);
    ModulesFile file;
    const QString path = file.Write("[HAT]\nKind=gpio\nChip=cp2112_gpio\nLines=0-3\nChannels=1-4\n"
                                    "[Rest]\nKind=gpio\nChip=gpiochip0\nLines=4-7\nActiveLow=1\nChannels=5-8\n");
    clitest::Outcome outcome = checkOutputs(path);
    EXPECT_EQ(outcome.status, status::Ok) << outcome.err.toStdString();
    EXPECT_EQ(outcome.out,
        u"HAT: gpio cp2112_gpio линии 0-3, /dev/gpiochip0 «cp2112_gpio» (8 линий), каналы 1-4: доступна\n"
        u"Rest: gpio gpiochip0 линии 4-7, /dev/gpiochip0 «cp2112_gpio» (8 линий), каналы 5-8: доступна\n"_s);
    // One dash for each of the eight lines, the mark of a line that has not been driven.
    EXPECT_EQ(chips->Levels(u"gpiochip0"_s), u"--------"_s) << "no line driven";
    EXPECT_EQ(chips->TakeEvents(u"gpiochip0"_s), QStringList()) << "nothing requested";

    chips->Hold(u"gpiochip0"_s, 6, u"gpioset"_s);
    outcome = checkOutputs(path);
    EXPECT_EQ(outcome.status, status::NoBoard);
    EXPECT_TRUE(outcome.out.endsWith(u"Rest: gpio gpiochip0 линии 4-7, /dev/gpiochip0 «cp2112_gpio» (8 линий), "
                                     u"каналы 5-8: недоступна: линию 6 микросхемы gpiochip0 держит другая программа "
                                     u"(«gpioset»)\n"_s))
        << outcome.out.toStdString();

    chips->Remove(u"gpiochip0"_s);
    outcome = checkOutputs(path);
    EXPECT_EQ(outcome.status, status::NoBoard);
    // With the chip gone there is no device path or line count to print, so the line goes from the
    // section's own settings straight to its channels.
    EXPECT_TRUE(outcome.out.startsWith(
        u"HAT: gpio cp2112_gpio линии 0-3, каналы 1-4: недоступна: нет микросхемы GPIO cp2112_gpio\n"_s))
        << outcome.out.toStdString();
    // The checks above are EXPECTs, which do not leave the test, so this is reached even when one
    // of them fails.
    outputs::UseGpioChips(nullptr);
}

// GPIO inputs: each line read once as the check runs, and let go after.
TEST(CheckGpio, ListsEachInputWithItsStateAndAChipMissingAsUnreadable)
{
    auto chips = std::make_shared<gpiotest::TFakeGpioChips>();
    chips->Add(u"gpiochip0"_s, u"relays"_s, 2);
    chips->Add(u"gpiochip1"_s, u"cp2112_gpio"_s, 8);
    chips->SetLevel(u"gpiochip1"_s, 4, true);
    chips->SetLevel(u"gpiochip1"_s, 5, true);
    outputs::UseGpioChips(chips);
    ModulesFile file;
    const QString path = file.Write("[HAT]\nKind=gpio\nChip=gpiochip0\nLines=0-1\nChannels=1-2\n"
                                    "[Door]\nKind=gpio-input\nChip=cp2112_gpio\nLine=4\nAction=start\n"
                                    "[Mushroom]\nKind=gpio-input\nChip=gpiochip1\nLine=5\nActiveLow=1\n"
                                    "Action=emergency-stop\n"
                                    "[Gone]\nKind=gpio-input\nChip=gpiochip7\nLine=0\nAction=stop\n");
    const clitest::Outcome outcome = checkOutputs(path);
    // The relays and two of the inputs can be reached, so the status comes from the input on
    // gpiochip7, which does not exist.
    EXPECT_EQ(outcome.status, status::NoBoard) << outcome.err.toStdString();
    // Inputs are listed after the outputs, so the end of the text holds all three of them in file
    // order.
    EXPECT_TRUE(outcome.out.endsWith(u"Door: gpio-input cp2112_gpio линия 4, start: нажата\n"
                                     u"Mushroom: gpio-input gpiochip1 линия 5, emergency-stop: не нажата\n"
                                     u"Gone: gpio-input gpiochip7 линия 0, stop: недоступна: нет микросхемы GPIO "
                                     u"gpiochip7\n"_s))
        << outcome.out.toStdString();
    EXPECT_EQ(chips->Holders(u"gpiochip1"_s).mid(4, 2), QStringList(2, QString())) << "let go after the check";
    outputs::UseGpioChips(nullptr);
}

} // namespace
