// The table's check boxes switch channels between active and inactive: a
// click in the table takes over one changed box (the topmost), Space takes
// over the box it toggled at once, and On and Off follow the selected row.
#include "BuildGridSelectionSupport.h"
#include "support/MainFormFixture.h"

#include <QAction>
#include <QImage>

using namespace Qt::StringLiterals;
using namespace build_grid_selection;

namespace {

class CheckBoxTest : public MainFormTest {
protected:
    // n active channels in a chain, the window shown, nothing unsaved.
    void openChannels(int n)
    {
        createForms();
        std::vector<Row> rows;
        for (int i = 0; i < n; ++i)
            rows.push_back({1, i, 0, 1});
        loadRows(rows);
        ASSERT_TRUE(showActive(form()));
        ASSERT_FALSE(form().ButSave->isEnabled());
    }

    void expectOnOff(bool enabled)
    {
        EXPECT_EQ(form().ButOn->isEnabled(), enabled);
        EXPECT_EQ(form().ItemOn->isEnabled(), enabled);
        EXPECT_EQ(form().ButOff->isEnabled(), enabled);
        EXPECT_EQ(form().ItemOff->isEnabled(), enabled);
    }

    // The channel's flag, display state and check box agree on `active`.
    void expectChannel(int channel, bool active, TChannelState state)
    {
        const TMainForm &f = form();
        EXPECT_EQ(f.ListView1->Checked(channel - 1), active) << channel;
        EXPECT_EQ(f.ActiveFlags[static_cast<std::size_t>(channel - 1)], active ? 1 : 0) << channel;
        EXPECT_EQ(f.Session.Lamps()[static_cast<std::size_t>(channel)], state) << channel;
    }

    // The grid shows a grey (unlit) lamp for the channel.
    bool gridShowsGrey(int channel)
    {
        const QImage image = form().DrawGrid1->grab().toImage();
        const QRect cell = form().DrawGrid1->CellRect((channel - 1) % 10, (channel - 1) / 10);
        const QColor c = image.pixelColor(cell.left() + 12, cell.top() + 12);
        return std::abs(c.red() - c.green()) < 16 && std::abs(c.green() - c.blue()) < 16;
    }
};

// Clearing row 3's box while row 5 is selected: the click on the box takes it
// over and leaves the selection, and On and Off with it, on row 5.
TEST_F(CheckBoxTest, ClickOnAnotherRowsBoxTakesItOverAndKeepsTheSelection)
{
    openChannels(6);
    TMainForm &f = form();
    clickRowText(f.ListView1, 4);
    ASSERT_EQ(f.ListView1->Selected(), 4);
    clickCheckBox(f.ListView1, 2);
    EXPECT_EQ(f.ListView1->Selected(), 4);
    expectChannel(3, false, csInactive);
    EXPECT_TRUE(gridShowsGrey(3));
    EXPECT_TRUE(f.ButSave->isEnabled());
    EXPECT_TRUE(f.ItemSave->isEnabled());
    expectOnOff(true);
    EXPECT_EQ(f.StatusText(2), u"Выбран 5 канал"_s);

    // A second click on the box ticks it again.
    clickCheckBox(f.ListView1, 2);
    expectChannel(3, true, csOff);
    EXPECT_FALSE(gridShowsGrey(3));
}

// Ticking the box of the selected, inactive row makes On and Off available,
// the menu items too, and the channel shows as switched off.
TEST_F(CheckBoxTest, TickingTheSelectedInactiveRowEnablesOnAndOff)
{
    openChannels(4);
    TMainForm &f = form();
    clickCheckBox(f.ListView1, 1);
    clickRowText(f.ListView1, 1);
    ASSERT_EQ(f.ListView1->Selected(), 1);
    expectChannel(2, false, csInactive);
    expectOnOff(false);
    EXPECT_TRUE(f.ButChange->isEnabled());

    clickCheckBox(f.ListView1, 1);
    expectChannel(2, true, csOff);
    expectOnOff(true);
}

TEST_F(CheckBoxTest, SpaceTakesOverTheBoxAtOnce)
{
    openChannels(5);
    TMainForm &f = form();
    clickRowText(f.ListView1, 1);
    f.ListView1->setFocus();
    ASSERT_EQ(f.ListView1->currentRow(), 1);
    QTest::keyClick(f.ListView1, Qt::Key_Space);
    expectChannel(2, false, csInactive);
    EXPECT_TRUE(gridShowsGrey(2));
    EXPECT_TRUE(f.ButSave->isEnabled());
    expectOnOff(false);
    QTest::keyClick(f.ListView1, Qt::Key_Space);
    expectChannel(2, true, csOff);
    expectOnOff(true);
    // The other rows kept their boxes.
    for (int channel : {1, 3, 4, 5})
        expectChannel(channel, true, csOff);
}

// Whatever toggles a box from the keyboard is taken over at once; Space with
// Ctrl or Alt toggles nothing.
TEST_F(CheckBoxTest, EveryKeyboardToggleIsTakenOverAtOnce)
{
    openChannels(3);
    TMainForm &f = form();
    clickRowText(f.ListView1, 2);
    f.ListView1->setFocus();
    struct KeyCase {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool toggles;
    };
    const KeyCase keys[] = {{Qt::Key_Space, Qt::NoModifier, true}, {Qt::Key_Space, Qt::ShiftModifier, true},
        {Qt::Key_Space, Qt::KeypadModifier, true}, {Qt::Key_Space, Qt::ControlModifier, false},
        {Qt::Key_Space, Qt::AltModifier, false}, {Qt::Key_Select, Qt::NoModifier, true}};
    for (const KeyCase &k : keys) {
        SCOPED_TRACE(int(k.modifiers));
        const bool before = f.ListView1->Checked(2);
        QTest::keyClick(f.ListView1, k.key, k.modifiers);
        EXPECT_EQ(f.ListView1->Checked(2), before != k.toggles);
        EXPECT_EQ(f.ActiveFlags[2], f.ListView1->Checked(2) ? 1 : 0);
        EXPECT_EQ(f.Session.Lamps()[3], f.ListView1->Checked(2) ? csOff : csInactive);
        expectOnOff(f.ListView1->Checked(2));
        EXPECT_EQ(f.ListView1->Selected(), 2);
    }
}

// Boxes that changed without a click are taken over one per click, the
// topmost first; a click with nothing changed changes nothing.
TEST_F(CheckBoxTest, OneRowPerClickTopmostFirst)
{
    openChannels(6);
    TMainForm &f = form();
    clickRowText(f.ListView1, 0);
    f.ListView1->SetChecked(4, false);
    f.ListView1->SetChecked(1, false);
    f.ListView1->SetChecked(3, false);

    clickRowText(f.ListView1, 0);
    expectChannel(2, false, csInactive);
    EXPECT_EQ(f.ActiveFlags[3], 1);
    EXPECT_EQ(f.ActiveFlags[4], 1);
    EXPECT_TRUE(f.ButSave->isEnabled());

    clickRowText(f.ListView1, 0);
    expectChannel(4, false, csInactive);
    EXPECT_EQ(f.ActiveFlags[4], 1);

    clickRowText(f.ListView1, 0);
    expectChannel(5, false, csInactive);

    f.ButSaveClick(); // the file exists: written at once
    ASSERT_FALSE(f.ButSave->isEnabled());
    const auto statesBefore = f.Session.Lamps();
    clickRowText(f.ListView1, 0);
    EXPECT_EQ(f.Session.Lamps(), statesBefore);
    EXPECT_FALSE(f.ButSave->isEnabled());
}

// A box cleared on a channel switched on by hand: inactive in the grid, On
// and Off gone, and nothing written to the port: the output stays on.
TEST_F(CheckBoxTest, ClearingAChannelSwitchedOnByHandWritesNothing)
{
    openChannels(3);
    TMainForm &f = form();
    clickRowText(f.ListView1, 1);
    f.ButOnClick();
    ASSERT_EQ(f.Session.Lamps()[2], csOn);
    const auto image = f.Outputs().Port().Image();
    ASSERT_NE(image, decltype(image) {});
    PortRecorder::clear();

    clickCheckBox(f.ListView1, 1);
    expectChannel(2, false, csInactive);
    EXPECT_TRUE(gridShowsGrey(2));
    expectOnOff(false);
    EXPECT_TRUE(PortRecorder::log().empty());
    EXPECT_EQ(f.Outputs().Port().Image(), image);
}

// A click on the table's empty area deselects the row, as in the old list
// view; with no row selected the grid's selection is cleared.
TEST_F(CheckBoxTest, ClickOnTheEmptyAreaClearsTheGridSelection)
{
    openChannels(3);
    TMainForm &f = form();
    const QPoint below(10, f.ListView1->viewport()->height() - 4);
    ASSERT_LT(f.ListView1->rowAt(below.y()), 0);
    ASSERT_EQ(f.ListView1->Selected(), 0);
    QTest::mouseClick(f.ListView1->viewport(), Qt::LeftButton, Qt::NoModifier, below);
    EXPECT_EQ(f.ListView1->Selected(), -1);
    EXPECT_TRUE(f.DrawGrid1->Selection().isEmpty());
    EXPECT_EQ(f.StatusText(2), QString());
    EXPECT_FALSE(f.ButChange->isEnabled());
    expectOnOff(false);

    f.DrawGrid1->setSelection(gridCell(5, 5));
    QTest::mouseClick(f.ListView1->viewport(), Qt::LeftButton, Qt::NoModifier, below);
    EXPECT_TRUE(f.DrawGrid1->Selection().isEmpty());
}

// A click in an empty table does nothing at all.
TEST_F(CheckBoxTest, ClickInAnEmptyTableDoesNothing)
{
    createForms();
    TMainForm &f = form();
    ASSERT_TRUE(showActive(f));
    f.DrawGrid1->setSelection(gridCell(2, 2));
    QTest::mouseClick(f.ListView1->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_EQ(f.DrawGrid1->Selection(), gridCell(2, 2));
    EXPECT_FALSE(f.ButSave->isEnabled());
}

} // namespace
