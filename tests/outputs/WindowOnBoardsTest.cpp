// The window on USB relay boards (--outputs at start-up), with recording
// boards in the device layer's place: About and panel 2 name the boards, a
// live run's relays follow the lamps and Stop leaves them off, a board that
// is not plugged in keeps the run from starting, one unplugged mid-run ends
// it with a message. The steps the window takes alike for every kind of
// outputs are tested on the modules (WindowOnModulesTest).
#include "mainform/RunFixture.h"
#include "outputs/AboutLine.h"
#include "outputs/FakeHidBoards.h"
#include "outputs/OutputsTestSupport.h"

#include "platform/widgets/MessageBox.h"

#include <fstream>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using outputstest::WaitFor;

namespace {

class WindowOnBoards : public RunTest {
protected:
    void SetUp() override
    {
        RunTest::SetUp();
        outputs::UseHidRelayTimings(hidtest::ShortTimings());
        outputs::UseHidDevices(m_boards);
        m_boards->Plug(u"/dev/hidraw0"_s, u"AAAAA"_s, 2);
        m_boards->Plug(u"/dev/hidraw1"_s, u"BBBBB"_s, 2);
    }
    void TearDown() override
    {
        RunTest::TearDown();
        outputs::UseHidDevices(nullptr);
        outputs::UseHidRelayTimings({});
    }

    // Board 1: channels 1-2; board 2: channels 3-4.
    void openOnBoards()
    {
        const QString path = tempPath(u"boards.ini"_s);
        std::ofstream(path.toStdString()) << "[Board 1]\nKind=usb-hid-relay\nSerial=AAAAA\nChannels=1-2\n"
                                             "[Board 2]\nKind=usb-hid-relay\nSerial=BBBBB\nChannels=3-4\n";
        createForms({u"--outputs"_s, path});
        ASSERT_FALSE(form().StartupFailed());
        // Channel 1 from 0 to 2, channel 3 after it from 2 to 4; channel 2 inactive.
        loadRows({{2, 0, 0, 1}, {1, 0, 0, 0}, {2, 1, 0, 1}});
        form().ButBuild->trigger();
        ASSERT_TRUE(usable(form().ButRun));
        form().ItemLive->trigger();
    }

    bool relays(std::uint8_t a, std::uint8_t b)
    {
        return WaitFor([&] { return m_boards->Relays(u"AAAAA"_s) == a && m_boards->Relays(u"BBBBB"_s) == b; }, 2000ms);
    }

    std::shared_ptr<hidtest::TFakeHidBoards> m_boards = std::make_shared<hidtest::TFakeHidBoards>();
};

TEST_F(WindowOnBoards, ALiveRunDrivesTheBoardsAndStopLeavesThemOff)
{
    openOnBoards();
    EXPECT_EQ(form().windowTitle(), u"Управление каналами"_s);
    EXPECT_EQ(
        outputstest::AboutOutputsLine(form()), u"Выходы: USB HID, 2 платы: Board 1 (USB AAAAA), Board 2 (USB BBBBB)"_s);

    form().ButRun->trigger();
    ASSERT_TRUE(form().Session.Live());
    EXPECT_EQ(form().StatusText(2), u"USB: 2 платы"_s);
    EXPECT_TRUE(relays(0b01, 0b00));
    second(2);
    EXPECT_TRUE(relays(0b00, 0b01));
    second();
    form().ButStop->trigger();
    EXPECT_FALSE(form().Session.Running());
    EXPECT_EQ(m_boards->Relays(u"BBBBB"_s), 0) << "off before Stop returns";
    EXPECT_EQ(latchesWritten(), zeroLatches());
    EXPECT_TRUE(MessageBox::takeShown().isEmpty());
}

TEST_F(WindowOnBoards, ABoardNotPluggedInKeepsTheLiveRunFromStarting)
{
    m_boards->Unplug(u"BBBBB"_s);
    openOnBoards();
    MessageBox::takeShown();
    form().ButRun->trigger();
    EXPECT_FALSE(form().Session.Running());
    EXPECT_EQ(pressedRunButton(), "stop");
    const QList<MessageBox::Shown> shown = MessageBox::takeShown();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.front().text, u"Плата «Board 2» (USB BBBBB): не подключена. Прогон на плате не начат."_s);
    EXPECT_EQ(m_boards->Relays(u"AAAAA"_s), 0);
}

TEST_F(WindowOnBoards, ABoardUnpluggedMidRunEndsItWithAMessage)
{
    openOnBoards();
    form().ButRun->trigger();
    ASSERT_TRUE(relays(0b01, 0b00));
    m_boards->Unplug(u"BBBBB"_s);
    second();
    ASSERT_TRUE(WaitFor(
        [&] {
            processEvents();
            return !form().Session.Running();
        },
        3000ms));
    const QList<MessageBox::Shown> shown = MessageBox::takeShown();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.front().text.startsWith(u"Плата «Board 2» (USB BBBBB) не принимает записи уже 0.3 с"_s))
        << shown.front().text.toStdString();
    EXPECT_EQ(m_boards->Relays(u"AAAAA"_s), 0);
    EXPECT_EQ(pressedRunButton(), "stop");
}

} // namespace
