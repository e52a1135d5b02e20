// The window's emergency stop and «Включить на…»: a stop that the session
// holds ends the run with Stop down, says itself in panel 1 and the caption,
// refuses Start without a message box in the way, and only «Сбросить
// аварийный стоп» (enabled once the input is released) lifts it; a pulse
// from the menu switches the selected channel on and, on the driven clock,
// off after the seconds the dialog gave, and All off cancels it.
#include "mainform/RunFixture.h"

#include "platform/widgets/TListView.h"

using namespace Qt::StringLiterals;

namespace {

class SafetyCommandsTest : public RunTest {
protected:
    void TearDown() override
    {
        TMainForm::AskPulseSeconds = nullptr;
        RunTest::TearDown();
    }
};

TEST_F(SafetyCommandsTest, TheEmergencyStopEndsTheRunAndHoldsUntilTheReset)
{
    createAndBuild(twoRowExample());
    TMainForm &f = form();
    f.ButRun->trigger();
    second(2);
    ASSERT_TRUE(f.Session.Running());
    EXPECT_FALSE(usable(f.ItemResetEmergencyStop));
    f.Session.SetEmergencyInput(u"Грибок"_s, true);
    processEvents();
    EXPECT_FALSE(f.Session.Running());
    EXPECT_EQ(pressedRunButton(), "stop");
    EXPECT_EQ(f.StatusText(1), u"Аварийный стоп"_s);
    EXPECT_TRUE(f.windowTitle().startsWith(u"Аварийный стоп — "_s)) << f.windowTitle().toStdString();
    EXPECT_FALSE(usable(f.ItemResetEmergencyStop)) << "the input is still pressed";
    f.ButRun->trigger();
    processEvents();
    EXPECT_FALSE(f.Session.Running());
    f.Session.SetEmergencyInput(u"Грибок"_s, false);
    processEvents();
    EXPECT_EQ(f.StatusText(1), u"Аварийный стоп"_s) << "released is not reset";
    ASSERT_TRUE(usable(f.ItemResetEmergencyStop));
    f.ItemResetEmergencyStop->trigger();
    processEvents();
    EXPECT_EQ(f.StatusText(1), u"Редактирование"_s);
    EXPECT_FALSE(f.windowTitle().startsWith(u"Аварийный стоп"_s));
    EXPECT_FALSE(usable(f.ItemResetEmergencyStop));
    f.ButRun->trigger();
    EXPECT_TRUE(f.Session.Running());
}

TEST_F(SafetyCommandsTest, APulseFromTheMenuGoesOffAfterItsSecondsAndAllOffCancelsIt)
{
    createForms();
    loadRows({{5, 0, 0, 1}, {3, 0, 0, 1}});
    TMainForm &f = form();
    int asked = 0;
    TMainForm::AskPulseSeconds = [&asked](QWidget *, int channel) -> std::optional<int> {
        asked = channel;
        return 3;
    };
    f.ListView1->SetSelected(1);
    ASSERT_TRUE(usable(f.ItemPulse));
    f.ItemPulse->trigger();
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(f.Session.Lamps()[2], csOn);
    second(2);
    EXPECT_EQ(f.Session.Lamps()[2], csOn);
    second(1);
    EXPECT_EQ(f.Session.Lamps()[2], csOff);

    f.ItemPulse->trigger();
    EXPECT_EQ(f.Session.Lamps()[2], csOn);
    f.N6->trigger();
    EXPECT_EQ(f.Session.Lamps()[2], csOff);
    EXPECT_TRUE(f.Session.Pulses().empty());
    // Cancelled in the dialog: nothing switches.
    TMainForm::AskPulseSeconds = [](QWidget *, int) -> std::optional<int> { return std::nullopt; };
    f.ItemPulse->trigger();
    EXPECT_EQ(f.Session.Lamps()[2], csOff);
}

} // namespace
