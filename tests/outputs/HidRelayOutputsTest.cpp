// The USB relay boards' outputs on recording boards (FakeHidBoards): what
// each board is sent for the lamps, second by second; the boards that are
// missing, refused, replugged, switched by someone else, lost and found,
// or that hang. Timings are shortened so that a fault shows within a
// fraction of a second; the waits are bounded.
#include "outputs/usbhid/HidRelayOutputs.h"
#include "app/OutputsTexts.h"
#include "outputs/FakeHidBoards.h"
#include "outputs/OutputsTestSupport.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <thread>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using hidtest::TFakeHidBoards;
using outputstest::ImageOf;
using outputstest::TFailureLog;

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// Long enough for a loaded machine, short against every bound here.
bool waitFor(const std::function<bool()> &condition, std::chrono::milliseconds bound = 2000ms)
{
    return outputstest::WaitFor(condition, bound);
}

// Boards "AAAAA" on channels 1-8, "BBBBB" (four relays) on 9-12, "CCCCC" on 21-28.
std::vector<outputs::TOutputModule> threeBoards(const QByteArray &second = "9-12")
{
    const QByteArray bytes = "[Board 1]\nKind=usb-hid-relay\nSerial=AAAAA\nChannels=1-8\n"
                             "[Board 2]\nKind=usb-hid-relay\nSerial=BBBBB\nChannels="
        + second + "\n[Board 3]\nKind=usb-hid-relay\nSerial=CCCCC\nChannels=21-28\n";
    const outputs::TOutputsFile file = outputs::ReadOutputsBytes(u"boards.ini"_s, bytes);
    EXPECT_EQ(file.Outcome, outputs::TOutputsReadOutcome::Loaded) << file.Message.toStdString();
    return file.Modules;
}

class HidRelayOutputs : public testing::Test {
protected:
    HidRelayOutputs()
    {
        m_boards->Plug(u"/dev/hidraw1"_s, u"AAAAA"_s, 8);
        m_boards->Plug(u"/dev/hidraw2"_s, u"BBBBB"_s, 4);
        m_boards->Plug(u"/dev/hidraw3"_s, u"CCCCC"_s, 8);
    }

    std::unique_ptr<THidRelayOutputs> open(
        const QByteArray &second = "9-12", const THidRelayTimings &timings = hidtest::ShortTimings())
    {
        return std::make_unique<THidRelayOutputs>(threeBoards(second), u"boards.ini"_s, m_boards, timings);
    }

    std::shared_ptr<TFakeHidBoards> m_boards = std::make_shared<TFakeHidBoards>();
};

TEST_F(HidRelayOutputs, EachSecondReadsEveryBoardBackAndSendsOnlyWhatDiffers)
{
    auto outputs = open();
    TFailureLog failures(*outputs);
    EXPECT_EQ(outputs->Reach(), QString());

    outputs->BeginFollowing(ImageOf({1, 3, 9, 12, 28}));
    ASSERT_TRUE(outputs->WaitWritten(1000ms));
    EXPECT_EQ(m_boards->Relays(u"AAAAA"_s), 0b0000'0101);
    EXPECT_EQ(m_boards->Relays(u"BBBBB"_s), 0b0000'1001);
    EXPECT_EQ(m_boards->Relays(u"CCCCC"_s), 0b1000'0000);
    EXPECT_EQ(
        m_boards->TakeCommands(u"AAAAA"_s), QStringList({u"ff 01 00 00 00 00 00 00"_s, u"ff 03 00 00 00 00 00 00"_s}));
    m_boards->TakeCommands(u"BBBBB"_s);
    m_boards->TakeCommands(u"CCCCC"_s);

    // A second in which nothing changed: every board is read, none written.
    const int reads = m_boards->Reads(u"CCCCC"_s);
    outputs->Follow(ImageOf({1, 3, 9, 12, 28}));
    ASSERT_TRUE(outputs->WaitWritten(1000ms));
    EXPECT_GT(m_boards->Reads(u"CCCCC"_s), reads);
    for (const QString &serial : {u"AAAAA"_s, u"BBBBB"_s, u"CCCCC"_s})
        EXPECT_EQ(m_boards->TakeCommands(serial), QStringList()) << serial.toStdString();

    // Someone else switched board 1: the next second brings it back.
    m_boards->SetRelays(u"AAAAA"_s, 0b0110'0001);
    outputs->Follow(ImageOf({1, 3, 10}));
    ASSERT_TRUE(outputs->WaitWritten(1000ms));
    EXPECT_EQ(m_boards->TakeCommands(u"AAAAA"_s),
        QStringList({u"fd 06 00 00 00 00 00 00"_s, u"fd 07 00 00 00 00 00 00"_s, u"ff 03 00 00 00 00 00 00"_s}));
    EXPECT_EQ(m_boards->Relays(u"BBBBB"_s), 0b0000'0010);
    EXPECT_EQ(m_boards->Relays(u"CCCCC"_s), 0);

    // After the run's end nothing of it is written any more; the ending
    // switches every board off.
    outputs->EndFollowing();
    outputs->Follow(ImageOf({5}));
    EXPECT_TRUE(outputs->SwitchOffAndWait(2000ms));
    EXPECT_EQ(m_boards->TakeCommands(u"AAAAA"_s), QStringList({u"fc 00 00 00 00 00 00 00"_s}));
    EXPECT_EQ(m_boards->Relays(u"BBBBB"_s), 0);
    EXPECT_TRUE(failures.Messages().isEmpty()) << failures.Messages().join(u'\n').toStdString();
    EXPECT_EQ(outputs->NoBoardMessage(), QString());
}

TEST_F(HidRelayOutputs, SwitchingByHandWritesAtOnceAndDescribesTheBoards)
{
    auto outputs = open();
    outputs->SwitchChannel(2, true);
    outputs->SwitchChannel(11, true);
    ASSERT_TRUE(outputs->WaitWritten(1000ms));
    EXPECT_EQ(m_boards->Relays(u"AAAAA"_s), 0b10);
    EXPECT_EQ(m_boards->Relays(u"BBBBB"_s), 0b100);
    outputs->SwitchChannel(11, false);
    ASSERT_TRUE(outputs->WaitWritten(1000ms));
    EXPECT_EQ(m_boards->Relays(u"BBBBB"_s), 0);
    // A channel no board maps goes nowhere, and nothing fails for it.
    outputs->SwitchChannel(50, true);
    outputs->AllOff();
    ASSERT_TRUE(outputs->WaitWritten(1000ms));
    EXPECT_EQ(m_boards->Relays(u"AAAAA"_s), 0);

    const TOutputsDescription description = outputs->Description();
    EXPECT_EQ(description.Kind, u"USB HID"_s);
    EXPECT_EQ(windowtext::RunPanelText(description), u"USB: 3 платы"_s);
    EXPECT_EQ(windowtext::OutputsCaption(description), u"Управление каналами"_s);
    EXPECT_FALSE(description.Simulated);
    EXPECT_EQ(windowtext::OutputsAboutText(description),
        u"Выходы: USB HID, 3 платы: Board 1 (USB AAAAA), Board 2 (USB BBBBB), Board 3 (USB CCCCC)"_s);
    EXPECT_EQ(windowtext::OutputsDetails(description),
        u"Board 1: USB AAAAA, каналы 1-8\nBoard 2: USB BBBBB, каналы 9-12\nBoard 3: USB CCCCC, каналы 21-28"_s);
}

// Relays past a board's channels are not the run's: a 8-relay board that
// maps four channels keeps what the other four hold, all off included.
TEST_F(HidRelayOutputs, RelaysPastTheChannelsAreLeftAlone)
{
    auto outputs = open();
    outputs->BeginFollowing(ImageOf({9}));
    ASSERT_TRUE(outputs->WaitWritten(1000ms));
    m_boards->SetRelays(u"BBBBB"_s, 0b0000'0001);
    const QString wide = u"Board 2"_s;
    m_boards->Plug(u"/dev/hidraw2"_s, u"BBBBB"_s, 8); // the same serial on an 8-relay board
    m_boards->SetRelays(u"BBBBB"_s, 0b1100'0011);
    outputs->Follow(ImageOf({9}));
    ASSERT_TRUE(outputs->WaitWritten(1000ms));
    EXPECT_EQ(m_boards->Relays(u"BBBBB"_s), 0b1100'0001) << wide.toStdString();
    EXPECT_TRUE(outputs->SwitchOffAndWait(1000ms));
    EXPECT_EQ(m_boards->Relays(u"BBBBB"_s), 0b1100'0000);
}

TEST_F(HidRelayOutputs, ReachNamesTheBoardsMissingOrRefused)
{
    m_boards->Unplug(u"BBBBB"_s);
    auto outputs = open();
    std::vector<THidBoardReach> reaches = outputs->ReachEach();
    ASSERT_EQ(reaches.size(), 3U);
    EXPECT_EQ(reaches[0].Reason, QString());
    EXPECT_EQ(reaches[0].Path, u"/dev/hidraw1"_s);
    EXPECT_EQ(reaches[0].Relays, 8);
    EXPECT_EQ(reaches[1].Reason, u"не подключена"_s);
    EXPECT_EQ(reaches[1].Path, QString());
    EXPECT_EQ(reaches[1].Relays, 0);
    EXPECT_EQ(outputs->Reach(), u"Плата «Board 2» (USB BBBBB): не подключена"_s);

    // A board the user may not open may be any of them: each board not
    // found is told so, with the node and the rule that would help.
    m_boards->Deny(u"CCCCC"_s);
    const QString noAccess
        = u"нет доступа к /dev/hidraw3 (правило udev: 60-lpt-channels-usb-relay.rules, группа plugdev)"_s;
    auto refused = open();
    reaches = refused->ReachEach();
    EXPECT_EQ(reaches[0].Reason, QString());
    EXPECT_EQ(reaches[1].Reason, noAccess);
    EXPECT_EQ(reaches[2].Reason, noAccess);
    EXPECT_EQ(refused->Reach(),
        u"Плата «Board 2» (USB BBBBB): "_s + noAccess + u"; Плата «Board 3» (USB CCCCC): "_s + noAccess);
    EXPECT_EQ(m_boards->TakeCommands(u"AAAAA"_s), QStringList()) << "Reach writes nothing";

    // Every node refused is named: the user cannot tell which is which.
    m_boards->Deny(u"AAAAA"_s);
    auto bothRefused = open();
    EXPECT_EQ(bothRefused->ReachEach()[1].Reason,
        u"нет доступа к /dev/hidraw1, /dev/hidraw3 (правило udev: 60-lpt-channels-usb-relay.rules, группа plugdev)"_s);
    m_boards->Deny(u"AAAAA"_s, false);

    // Plugged in and allowed: the next Reach finds them.
    m_boards->Plug(u"/dev/hidraw7"_s, u"BBBBB"_s, 4);
    m_boards->Deny(u"CCCCC"_s, false);
    EXPECT_EQ(refused->Reach(), QString());
    EXPECT_EQ(refused->ReachEach()[1].Path, u"/dev/hidraw7"_s);
}

TEST_F(HidRelayOutputs, MoreChannelsThanTheBoardHasRelaysIsTheFilesFault)
{
    auto outputs = open("9-16"); // board 2 has four relays
    const std::vector<THidBoardReach> reaches = outputs->ReachEach();
    EXPECT_TRUE(reaches[1].TooManyChannels);
    EXPECT_EQ(reaches[1].Relays, 4);
    EXPECT_EQ(reaches[1].Path, u"/dev/hidraw2"_s);
    const QString message = u"Файл «boards.ini», раздел «Board 2», ключ «Channels»: каналов 9-16 больше, чем реле "
                            u"на плате BBBBB (4)."_s;
    EXPECT_EQ(reaches[1].Reason, message);
    EXPECT_EQ(outputs->Reach(), message);
    outputs->SwitchChannel(9, true);
    EXPECT_FALSE(outputs->WaitWritten(100ms));
    EXPECT_EQ(m_boards->TakeCommands(u"BBBBB"_s), QStringList()) << "never written";
    EXPECT_EQ(outputs->NoBoardMessage(), message);
}

TEST_F(HidRelayOutputs, ABoardThatCannotBeWrittenForTheFailureSpanIsNamedOnce)
{
    THidRelayTimings timings = hidtest::ShortTimings();
    timings.FailureSpan = 100ms;
    auto outputs = open("9-12", timings);
    TFailureLog failures(*outputs);
    outputs->BeginFollowing(ImageOf({1, 9}));
    ASSERT_TRUE(outputs->WaitWritten(1000ms));
    m_boards->FailIo(u"BBBBB"_s);
    outputs->Follow(ImageOf({1, 10}));
    ASSERT_TRUE(waitFor([&] { return !failures.Messages().isEmpty(); }));
    outputs->Follow(ImageOf({2, 10}));
    ASSERT_TRUE(waitFor([&] { return m_boards->Relays(u"AAAAA"_s) == 0b10; }));
    std::this_thread::sleep_for(2 * timings.FailureSpan);
    const QStringList messages = failures.Messages();
    ASSERT_EQ(messages.size(), 1) << "once, not every second";
    const QString reason = u"ошибка ввода-вывода (Broken pipe)"_s;
    EXPECT_EQ(messages.front(), u"Плата «Board 2» (USB BBBBB) не принимает записи уже 0.1 с: "_s + reason + u'.');
    EXPECT_EQ(outputs->NoBoardMessage(), u"Плата «Board 2» (USB BBBBB): "_s + reason);
    outputs->EndFollowing();
    EXPECT_FALSE(outputs->SwitchOffAndWait(2000ms));
    EXPECT_EQ(m_boards->Relays(u"AAAAA"_s), 0) << "the others are off all the same";
    EXPECT_EQ(m_boards->Relays(u"CCCCC"_s), 0);
}

// A board told while no run followed (the run interrupted, its switch-off
// waiting on the board) is told again when a run follows once more: the
// session heard nothing of it then.
TEST_F(HidRelayOutputs, ABoardToldBetweenRunsIsToldAgainWhenARunFollows)
{
    THidRelayTimings timings = hidtest::ShortTimings();
    timings.FailureSpan = 100ms;
    auto outputs = open("9-12", timings);
    TFailureLog failures(*outputs);
    outputs->BeginFollowing(ImageOf({1, 9}));
    ASSERT_TRUE(outputs->WaitWritten(1000ms));
    m_boards->Unplug(u"BBBBB"_s);
    outputs->EndFollowing();
    EXPECT_FALSE(outputs->SwitchOffAndWait(1000ms));
    ASSERT_TRUE(waitFor([&] { return failures.Messages().size() == 1; }));

    outputs->BeginFollowing(ImageOf({1, 9}));
    ASSERT_TRUE(waitFor([&] { return failures.Messages().size() == 2; }));
    EXPECT_EQ(
        failures.Messages().back(), u"Плата «Board 2» (USB BBBBB) не принимает записи уже 0.1 с: не подключена."_s);
    outputs->EndFollowing();
    EXPECT_FALSE(outputs->SwitchOffAndWait(1000ms));
}

TEST_F(HidRelayOutputs, ABoardLostIsFoundAgainBySerialAndWrittenAtOnce)
{
    auto outputs = open();
    TFailureLog failures(*outputs);
    const TOutputImage lamps = ImageOf({2, 4, 10, 21});
    outputs->BeginFollowing(lamps);
    ASSERT_TRUE(outputs->WaitWritten(1000ms));
    m_boards->TakeCommands(u"BBBBB"_s);

    m_boards->Unplug(u"BBBBB"_s);
    outputs->Follow(lamps); // a second of the run while the board is gone
    ASSERT_TRUE(waitFor([&] { return !outputs->NoBoardMessage().isEmpty(); }));
    EXPECT_EQ(outputs->NoBoardMessage(), u"Плата «Board 2» (USB BBBBB): не подключена"_s);
    const int searches = m_boards->Enumerations();
    ASSERT_TRUE(waitFor([&] { return m_boards->Enumerations() > searches + 1; })) << "looked for at every try";

    // Plugged in again at another node, all off as a board comes up: it is
    // written without waiting for the next second.
    m_boards->Plug(u"/dev/hidraw9"_s, u"BBBBB"_s, 4);
    ASSERT_TRUE(waitFor([&] { return m_boards->Relays(u"BBBBB"_s) == 0b10; }, 1000ms));
    EXPECT_EQ(m_boards->TakeCommands(u"BBBBB"_s), QStringList({u"ff 02 00 00 00 00 00 00"_s}));
    EXPECT_EQ(outputs->NoBoardMessage(), QString());
    EXPECT_EQ(m_boards->Relays(u"AAAAA"_s), 0b1010);
    EXPECT_TRUE(failures.Messages().isEmpty()) << failures.Messages().join(u'\n').toStdString();
    EXPECT_EQ(outputs->ReachEach()[1].Path, u"/dev/hidraw9"_s);
    EXPECT_TRUE(outputs->SwitchOffAndWait(1000ms));
}

// Images that come while a board is busy are not queued: the board goes
// from what it holds straight to the newest.
TEST_F(HidRelayOutputs, ImagesThatComeFasterThanABoardTakesThemAreCoalesced)
{
    auto outputs = open();
    outputs->BeginFollowing({});
    ASSERT_TRUE(outputs->WaitWritten(1000ms));
    m_boards->Hang(u"AAAAA"_s);
    outputs->Follow(ImageOf({1}));
    ASSERT_TRUE(waitFor([&] { return m_boards->Blocked() == 1; }));
    outputs->Follow(ImageOf({2}));
    outputs->Follow(ImageOf({3}));
    outputs->Follow(ImageOf({4, 5}));
    m_boards->Hang(u"AAAAA"_s, false);
    ASSERT_TRUE(outputs->WaitWritten(1000ms));
    EXPECT_EQ(m_boards->Relays(u"AAAAA"_s), 0b1'1000);
    EXPECT_EQ(
        m_boards->TakeCommands(u"AAAAA"_s), QStringList({u"ff 04 00 00 00 00 00 00"_s, u"ff 05 00 00 00 00 00 00"_s}));
    EXPECT_TRUE(outputs->SwitchOffAndWait(1000ms));
}

// Every ending is bounded: boards that hang hold up neither the switch-off
// of the others nor the caller for longer than the bound, nor the end of
// the outputs.
TEST_F(HidRelayOutputs, BoardsThatHangDoNotHoldUpTheSwitchOff)
{
    auto outputs = open();
    TFailureLog failures(*outputs);
    outputs->BeginFollowing(ImageOf({1, 9, 21}));
    ASSERT_TRUE(outputs->WaitWritten(1000ms));
    m_boards->Hang(u"AAAAA"_s);
    m_boards->Hang(u"BBBBB"_s);
    outputs->Follow(ImageOf({1, 9, 21, 22}));
    ASSERT_TRUE(waitFor([&] { return m_boards->Blocked() == 2; }));
    outputs->EndFollowing();

    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_FALSE(outputs->SwitchOffAndWait(2000ms));
    EXPECT_GE(elapsed.elapsed(), 300);
    EXPECT_LT(elapsed.elapsed(), 300 + 250) << "bounded by the switch-off bound, not by the boards one after another";
    EXPECT_EQ(m_boards->Relays(u"CCCCC"_s), 0);
    ASSERT_TRUE(waitFor([&] { return failures.Messages().size() == 2; }));
    EXPECT_EQ(
        failures.Messages().front(), u"Плата «Board 1» (USB AAAAA) не принимает записи уже 0.3 с: не отвечает."_s);

    elapsed.restart();
    outputs.reset();
    EXPECT_LT(elapsed.elapsed(), 100 + 250) << "the end of the outputs lets the hanging threads go";
    m_boards->Hang(u"AAAAA"_s, false);
    m_boards->Hang(u"BBBBB"_s, false);
    EXPECT_TRUE(waitFor([&] { return m_boards->Blocked() == 0; }));
}

} // namespace
