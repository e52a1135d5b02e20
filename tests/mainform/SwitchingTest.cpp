// On, Off and All off: what reaches the board's latches and what the state
// grid shows, from the tool buttons, the menu items and F12.
#include "mainform/RunFixture.h"

#include "platform/widgets/TListView.h"
#include "platform/widgets/TStatusBar.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

enum class Kind { On, Off, AllOff };
enum class Via { Button, MenuItem };

struct Command {
    Kind kind;
    // Counted from 1, so the list row is channel - 1.
    int channel = 0; // On and Off only
    Via via = Via::Button;
};

struct SwitchCase {
    const char *name;
    // Performed before the log is cleared, so their writes do not appear in latches, while their
    // effect on the latch values does.
    std::vector<Command> before;
    Command last;
    std::vector<std::pair<int, int>> latches; // (latch, value) written by the last command
    std::vector<std::pair<int, int>> states; // (channel, state) afterwards
};

void PrintTo(const SwitchCase &c, std::ostream *os)
{
    *os << c.name;
}

// Plain int copies of the states for the pairs in the table below. Kind is a scoped enum, so its
// On and Off do not clash with these.
constexpr int Inactive = csInactive;
constexpr int Off = csOff;
constexpr int On = csOn;

class SwitchingTest : public RunTest {
protected:
    // Twelve channels; channel 7 is inactive.
    static std::vector<Row> twelveChannels()
    {
        // The values are duration, start after, delay and active flag. Index 6 is channel 7.
        std::vector<Row> rows(12, {1, 0, 0, 1});
        rows[6].active = 0;
        return rows;
    }

    // Selects the command's channel (the selection writes panel 2), then gives the command.
    void perform(const Command &command)
    {
        // On and Off act on the selected row, so the selection comes first. All off takes no
        // channel, and its default 0 would give row -1.
        if (command.kind != Kind::AllOff)
            form().ListView1->SetSelected(command.channel - 1);
        press(command);
    }

    // Triggers the command without selecting, so a test can select first, take its snapshot and
    // then press. A failed ASSERT in here leaves just this function; the calling test goes on and
    // may report further failures.
    void press(const Command &command)
    {
        TMainForm &f = form();
        if (command.kind == Kind::AllOff) {
            (command.via == Via::Button ? f.ButAllOff : f.N6)->trigger();
            return;
        }
        ASSERT_EQ(f.ListView1->Selected(), command.channel - 1);
        QAction *action = command.kind == Kind::On ? (command.via == Via::Button ? f.ButOn : f.ItemOn)
                                                   : (command.via == Via::Button ? f.ButOff : f.ItemOff);
        // A disabled QAction ignores trigger(), so without this check an unavailable command would
        // show up merely as missing writes.
        ASSERT_TRUE(usable(action)) << command.channel;
        action->trigger();
    }
};

class SwitchingCases : public SwitchingTest, public ::testing::WithParamInterface<SwitchCase> { };

TEST_P(SwitchingCases, WritesTheWholeLatchAndShowsTheState)
{
    const SwitchCase &c = GetParam();
    createForms();
    loadRows(twelveChannels());
    for (const Command &command : c.before)
        perform(command);
    // Selected before the snapshot is taken, because the selection writes panel 2 and would
    // otherwise look like a change made by the command.
    if (c.last.kind != Kind::AllOff)
        form().ListView1->SetSelected(c.last.channel - 1);
    TMainForm &f = form();
    // Nothing of the project or the status bar changes.
    const auto flags = f.ActiveFlags;
    const bool saveBefore = f.ButSave->isEnabled();
    const bool undoBefore = f.ButUndo->isEnabled();
    QStringList panels;
    for (int p = 0; p < 4; ++p)
        panels << f.StatusText(p);
    // Drops the writes of start-up and of the earlier commands, leaving those of the last command
    // to compare.
    PortRecorder::clear();

    press(c.last);

    EXPECT_EQ(latchesWritten(), c.latches);
    // Lamps() is indexed by the channel number, from 1, while the list rows further down count
    // from 0.
    for (auto [channel, state] : c.states)
        EXPECT_EQ(f.Session.Lamps()[static_cast<std::size_t>(channel)], state) << "channel " << channel;
    EXPECT_EQ(f.ActiveFlags, flags);
    EXPECT_EQ(f.ButSave->isEnabled(), saveBefore);
    EXPECT_EQ(f.ButUndo->isEnabled(), undoBefore);
    EXPECT_TRUE(f.UndoJournal.Empty());
    for (int row = 0; row < 12; ++row)
        EXPECT_EQ(f.ListView1->Checked(row), row != 6);
    for (int p = 0; p < 4; ++p)
        EXPECT_EQ(f.StatusText(p), panels[p]) << "panel " << p;
}

// Channel n sits in latch (n - 1) / 8 at bit (n - 1) % 8. Channel 3 is bit 2 of latch 0, value 4,
// and channel 5 is bit 4, value 16, so both on give 20, and switching 3 off leaves 16. Channel 12
// is bit 3 of latch 1, value 8, and channel 10 is bit 1, value 2. A command writes its whole
// latch, so the channels already on in it must be part of the value.
INSTANTIATE_TEST_SUITE_P(Manual, SwitchingCases,
    ::testing::Values(SwitchCase {"On3", {}, {Kind::On, 3}, {{0, 4}}, {{3, On}, {5, Off}}},
        SwitchCase {"On3ThenOn5", {{Kind::On, 3}}, {Kind::On, 5}, {{0, 20}}, {{3, On}, {5, On}}},
        SwitchCase {"Off3After3And5", {{Kind::On, 3}, {Kind::On, 5}}, {Kind::Off, 3}, {{0, 16}}, {{3, Off}, {5, On}}},
        SwitchCase {"On9WritesOnlyLatch1", {{Kind::On, 3}}, {Kind::On, 9}, {{1, 1}}, {{3, On}, {9, On}}},
        SwitchCase {"OffWhenAlreadyOffWritesAgain", {}, {Kind::Off, 4}, {{0, 0}}, {{4, Off}}},
        SwitchCase {"OnWhenAlreadyOnWritesAgain", {{Kind::On, 5}}, {Kind::On, 5}, {{0, 16}}, {{5, On}}},
        SwitchCase {"MenuItemOn", {}, {Kind::On, 12, Via::MenuItem}, {{1, 8}}, {{12, On}}},
        SwitchCase {"MenuItemOff", {{Kind::On, 12}, {Kind::On, 10}}, {Kind::Off, 12, Via::MenuItem}, {{1, 2}},
            {{12, Off}, {10, On}}},
        SwitchCase {"AllOffWith3And12On", {{Kind::On, 3}, {Kind::On, 12}}, {Kind::AllOff}, zeroLatches(),
            {{3, Off}, {12, Off}, {7, Inactive}, {1, Off}}},
        SwitchCase {"AllOffFromTheMenu", {{Kind::On, 3}}, {Kind::AllOff, 0, Via::MenuItem}, zeroLatches(),
            {{3, Off}, {7, Inactive}}},
        SwitchCase {"AllOffWhenAllAreOffWritesAgain", {}, {Kind::AllOff}, zeroLatches(), {{7, Inactive}}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SwitchingTest, OnIsTheEightStepLatchWriteWithItsTwoPauses)
{
    createForms();
    loadRows(twelveChannels());
    PortRecorder::clear();
    perform({Kind::On, 3});
    // Writes and pauses share one log, so this comparison fixes their order too: each 10 ms pause,
    // logged as {-1, 10}, must lie between raising 890 and setting it back to 0. The 4 on 888 is
    // the bit of channel 3.
    EXPECT_EQ(PortRecorder::log(),
        (std::vector<PortWrite> {{888, 4}, {890, 1}, {-1, 10}, {890, 0}, {888, 0}, {890, 2}, {-1, 10}, {890, 0}}));
    // The image still holds 4 although the last value on 888 was 0. The next command for this
    // latch builds on the image, which is how channel 5 comes to write 20 after channel 3.
    EXPECT_EQ(form().Outputs().Port().Image()[0], 4);
}

TEST_F(SwitchingTest, InactiveChannelsNeitherSwitchNorChangeTheirPicture)
{
    createForms();
    loadRows(twelveChannels());
    TMainForm &f = form();
    // Row 6 is channel 7, the inactive one.
    f.ListView1->SetSelected(6);
    EXPECT_FALSE(f.ButOn->isEnabled());
    EXPECT_FALSE(f.ButOff->isEnabled());
    EXPECT_FALSE(f.ItemOn->isEnabled());
    EXPECT_FALSE(f.ItemOff->isEnabled());
    PortRecorder::clear();
    // Triggered although disabled, to show that nothing reaches the port this way either.
    f.ItemOn->trigger();
    f.ButOn->trigger();
    EXPECT_TRUE(PortRecorder::log().empty());
    EXPECT_EQ(f.Session.Lamps()[7], csInactive);
}

TEST_F(SwitchingTest, ClearingTheCheckBoxOfAnOnChannelLeavesItsOutputOnUntilAllOff)
{
    createForms();
    loadRows(twelveChannels());
    TMainForm &f = form();
    perform({Kind::On, 3});
    PortRecorder::clear();
    f.ListView1->SetChecked(2, false);
    // The handler is called directly after the box is changed by code, in place of the user's
    // click.
    f.ListView1Click();
    EXPECT_EQ(f.Session.Lamps()[3], csInactive);
    EXPECT_TRUE(PortRecorder::log().empty());
    // From here on the grid and the output differ: channel 3 is shown as inactive while its bit is
    // still set in the latch image.
    EXPECT_EQ(f.Outputs().Port().Image()[0], 4);
    EXPECT_FALSE(f.ButOn->isEnabled());
    EXPECT_FALSE(f.ItemOff->isEnabled());

    f.ButAllOff->trigger();
    EXPECT_EQ(latchesWritten(), zeroLatches());
    // All off clears the bit, but an inactive channel stays inactive in the grid and does not
    // become off.
    EXPECT_EQ(f.Session.Lamps()[3], csInactive);
    EXPECT_EQ(f.Outputs().Port().Image()[0], 0);
}

// F12 performs All off in every mode, a run included.
enum class Mode { NoProject, EditingPage, ResultPage, Running, Paused };

struct ModeCase {
    const char *name;
    Mode mode;
    // What modeText() must return both before and after F12. The first three modes all read
    // "editing".
    std::string runMode;
};

void PrintTo(const ModeCase &c, std::ostream *os)
{
    *os << c.name;
}

class F12InEveryMode : public SwitchingTest, public ::testing::WithParamInterface<ModeCase> {
protected:
    // The modes build on each other: each one takes the steps of those before it and returns when
    // its own state is reached, so the order of the steps matters.
    void enter(Mode mode)
    {
        if (mode == Mode::NoProject)
            return;
        // Channel 1 runs 0..5, channel 2 after it; channel 3 after 0 (0..2)
        // and channel 4 inactive.
        loadRows({{5, 0, 0, 1}, {3, 1, 0, 1}, {2, 0, 0, 1}, {1, 0, 0, 0}});
        // Switched on by hand, to give F12 an output to switch off. The schedule starts channel 2
        // only at second 5, when channel 1 ends, so at second 1 of a run it is on because of this
        // command.
        perform({Kind::On, 2});
        if (mode == Mode::EditingPage)
            return;
        form().ButBuild->trigger();
        if (mode == Mode::ResultPage)
            return;
        form().ButRun->trigger();
        second(1);
        if (mode == Mode::Paused)
            form().ButPause->trigger();
    }
};

TEST_P(F12InEveryMode, SwitchesEveryOutputOff)
{
    const ModeCase &c = GetParam();
    createForms();
    TMainForm &f = form();
    f.show();
    f.activateWindow();
    // Qt matches a window's shortcuts only while that window is active, so the key would be lost
    // without this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    enter(c.mode);
    ASSERT_EQ(modeText(), c.runMode);
    ASSERT_TRUE(usable(f.N6));
    const int second = f.Session.Second();
    const auto statesBefore = f.Session.Lamps();
    // Without a project there is no channel 2. In the other modes this makes sure that the test
    // really has something to switch off.
    if (c.mode != Mode::NoProject) {
        ASSERT_EQ(statesBefore[2], csOn);
    }
    PortRecorder::clear();

    QTest::keyClick(&f, Qt::Key_F12);

    EXPECT_EQ(latchesWritten(), zeroLatches());
    EXPECT_EQ(f.Outputs().Port().Image(), (std::array<std::uint8_t, 13> {}));
    // Channels that were on become off, and the others, the inactive channel 4 among them, keep
    // their state. Entry 0 is not a channel, so the loop starts at 1 and the entry is compared on
    // its own below.
    for (std::size_t n = 1; n < statesBefore.size(); ++n)
        EXPECT_EQ(f.Session.Lamps()[n], statesBefore[n] == csOn ? csOff : statesBefore[n]) << "channel " << n;
    // A run goes on as it was; the finished counter is not touched.
    EXPECT_EQ(modeText(), c.runMode);
    EXPECT_EQ(f.Session.Second(), second);
    EXPECT_EQ(f.Session.Lamps()[0], statesBefore[0]);
}

INSTANTIATE_TEST_SUITE_P(Manual, F12InEveryMode,
    ::testing::Values(ModeCase {"NoProject", Mode::NoProject, "editing"},
        ModeCase {"EditingPage", Mode::EditingPage, "editing"}, ModeCase {"ResultPage", Mode::ResultPage, "editing"},
        ModeCase {"Running", Mode::Running, "running"}, ModeCase {"Paused", Mode::Paused, "paused"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
