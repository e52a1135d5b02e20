// Inputs on GPIO lines against the fake chips in the kernel's place: the
// line held as an input under our name and let go at the end, a press and a
// release as the wire gives them, ActiveLow, and a chip unplugged counting
// as unreadable, so that an emergency stop on it ends the run with the
// relays (GPIO lines of another chip) off. The run's clock is the driven
// one; the inputs' thread reads as it always does, here every 20 ms.
#include "cli/CliTestSupport.h"
#include "outputs/FakeGpioChips.h"
#include "outputs/InputsRig.h"
#include "outputs/OutputsTestSupport.h"
#include "outputs/open/OpenOutputs.h"
#include "platform/MmTimer.h"
#include "run/core/InputCommands.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using outputstest::WaitFor;

namespace {

// Line 0 of the buttons' chip starts, line 1 stops, line 2 (ActiveLow=1)
// is an emergency stop wired normally closed: high is released.
class GpioInputs : public ::testing::Test {
protected:
    void SetUp() override
    {
        mmtimer::useManualClock();
        m_chips->Add(u"gpiochip0"_s, u"relay-hat"_s, 8);
        m_chips->Add(u"gpiochip1"_s, u"cp2112_gpio"_s, 8);
        m_chips->SetLevel(u"gpiochip1"_s, 0, false);
        m_chips->SetLevel(u"gpiochip1"_s, 1, false);
        m_chips->SetLevel(u"gpiochip1"_s, 2, true);
        outputs::UseGpioChips(m_chips);
        outputs::UseGpioTimings(gpiotest::ShortTimings());
        outputs::UseInputTimings({20ms, 300ms, 500ms});
        const QString file = m_folder.Write(u"modules.ini"_s,
            "[HAT]\nKind=gpio\nChip=gpiochip0\nLines=0-1\nChannels=1-2\n"
            "[Пуск]\nKind=gpio-input\nChip=cp2112_gpio\nLine=0\nAction=start\n"
            "[Стоп]\nKind=gpio-input\nChip=/dev/gpiochip1\nLine=1\nAction=stop\n"
            "[Грибок]\nKind=gpio-input\nChip=gpiochip1\nLine=2\nActiveLow=1\nAction=emergency-stop\n");
        m_rig.Open(file, 2s);
    }
    void TearDown() override
    {
        m_rig.Close();
        outputs::UseInputTimings({});
        outputs::UseGpioTimings({});
        outputs::UseGpioChips(nullptr);
        mmtimer::useRealClock();
    }
    bool levelIs(std::size_t input, TInputLevel level)
    {
        return WaitFor([&] { return m_rig.Commands->Level(input) == level; }, 2s);
    }
    void press(int line)
    {
        m_rig.Press(static_cast<std::size_t>(line), [&](bool high) {
            m_chips->SetLevel(u"gpiochip1"_s, line, high);
            return true;
        });
    }
    bool relaysAre(const QString &levels)
    {
        return WaitFor([&] { return m_chips->Levels(u"gpiochip0"_s).left(2) == levels; }, 2s);
    }

    std::shared_ptr<gpiotest::TFakeGpioChips> m_chips = std::make_shared<gpiotest::TFakeGpioChips>();
    clitest::ProjectFolder m_folder;
    outputstest::TInputsRig m_rig;
};

TEST_F(GpioInputs, EachLineIsHeldAsAnInputUnderOurNameAndLetGoAtTheEnd)
{
    const QStringList events = m_chips->TakeEvents(u"gpiochip1"_s);
    EXPECT_EQ(events.filter(u"request "_s).size(), 3) << events.join(u"; "_s).toStdString();
    EXPECT_TRUE(events.filter(u" high"_s).isEmpty() && events.filter(u" low"_s).isEmpty())
        << "an input's line is never driven: " << events.join(u"; "_s).toStdString();
    EXPECT_EQ(m_chips->Levels(u"gpiochip1"_s).left(3), u"001"_s);
    EXPECT_EQ(m_chips->Holders(u"gpiochip1"_s).mid(0, 3), QStringList(3, u"lpt-channels"_s));
    m_rig.Commands.reset();
    m_rig.Opened.Inputs.reset();
    EXPECT_EQ(m_chips->Holders(u"gpiochip1"_s).mid(0, 3), QStringList(3, QString()));
}

TEST_F(GpioInputs, PressesStartAndStopTheRunAndActiveLowInverts)
{
    EXPECT_EQ(m_rig.Commands->Level(2), TInputLevel::Released) << "high on an ActiveLow line is released";
    EXPECT_FALSE(m_rig.Session->Running());
    press(0);
    EXPECT_TRUE(m_rig.Session->Running());
    EXPECT_TRUE(relaysAre(u"11"_s));
    press(1);
    EXPECT_FALSE(m_rig.Session->Running());
    ASSERT_EQ(m_rig.Ends.size(), 1u);
    EXPECT_EQ(m_rig.Ends[0].Reason, TRunEndReason::Stopped);
    EXPECT_TRUE(relaysAre(u"00"_s));
}

// The USB bridge of the buttons is pulled out mid-run: the emergency stop's
// wire is as good as cut, every other input is said unreadable once.
TEST_F(GpioInputs, AChipGoneIsUnreadableAndTheEmergencyStopHoldsUntilItIsBackAndReset)
{
    press(0);
    ASSERT_TRUE(relaysAre(u"11"_s));
    m_chips->Remove(u"gpiochip1"_s);
    ASSERT_TRUE(WaitFor([&] { return !m_rig.Ends.empty(); }, 2s));
    EXPECT_EQ(m_rig.Ends[0].Reason, TRunEndReason::EmergencyStop);
    EXPECT_EQ(m_rig.Ends[0].Message, u"Аварийный стоп: вход «Грибок» недоступен."_s);
    EXPECT_EQ(m_chips->Levels(u"gpiochip0"_s).left(2), u"00"_s) << "off before the end is told";
    EXPECT_TRUE(levelIs(0, TInputLevel::Unreadable));
    EXPECT_EQ(m_rig.Said.filter(u"Вход «Пуск» недоступен: нет микросхемы GPIO cp2112_gpio"_s).size(), 1)
        << m_rig.Said.join(u"; "_s).toStdString();
    EXPECT_EQ(m_rig.Session->WhyNot(TRunCommand::ResetEmergencyStop).Code, TRunRefusal::EmergencyInputActive);
    m_chips->Restore(u"gpiochip1"_s);
    m_chips->SetLevel(u"gpiochip1"_s, 0, false);
    m_chips->SetLevel(u"gpiochip1"_s, 1, false);
    m_chips->SetLevel(u"gpiochip1"_s, 2, true);
    ASSERT_TRUE(WaitFor([&] { return m_rig.Session->WhyNot(TRunCommand::ResetEmergencyStop).Allowed(); }, 2s));
    ASSERT_TRUE(levelIs(0, TInputLevel::Released)) << "a line found high as its chip comes back presses nothing";
    press(0);
    EXPECT_FALSE(m_rig.Session->Running()) << "back is not reset";
    EXPECT_TRUE(m_rig.Session->Perform(TRunCommand::ResetEmergencyStop).Allowed());
    press(0);
    EXPECT_TRUE(m_rig.Session->Running());
}

// A bridge that stops answering holds its own reads, not the others': the
// emergency stop on another chip is read and holds the stop in time.
TEST(GpioInput, AChipThatStopsAnsweringDelaysNoOtherChipsInputs)
{
    mmtimer::useManualClock();
    auto chips = std::make_shared<gpiotest::TFakeGpioChips>();
    chips->Add(u"gpiochip0"_s, u"buttons"_s, 8);
    chips->Add(u"gpiochip1"_s, u"mushroom"_s, 8);
    chips->SetLevel(u"gpiochip1"_s, 2, true);
    outputs::UseGpioChips(chips);
    outputs::UseGpioTimings(gpiotest::ShortTimings());
    outputs::UseInputTimings({20ms, 300ms, 500ms});
    clitest::ProjectFolder folder;
    const QString file = folder.Write(u"modules.ini"_s,
        "[HAT]\nKind=gpio\nChip=gpiochip0\nLines=4-5\nChannels=1-2\n"
        "[Пуск]\nKind=gpio-input\nChip=gpiochip0\nLine=0\nAction=start\n"
        "[Грибок]\nKind=gpio-input\nChip=gpiochip1\nLine=2\nActiveLow=1\nAction=emergency-stop\n");
    outputstest::TInputsRig rig;
    rig.Open(file, 2s);
    chips->Stall(u"gpiochip0"_s);
    chips->SetLevel(u"gpiochip1"_s, 2, false);
    EXPECT_TRUE(WaitFor([&] { return rig.Session->Emergency().Held; }, 2s));
    chips->Stall(u"gpiochip0"_s, false);
    rig.Close();
    outputs::UseInputTimings({});
    outputs::UseGpioTimings({});
    outputs::UseGpioChips(nullptr);
    mmtimer::useRealClock();
}

// A line another program holds cannot be read: the input is unreadable, with who holds it.
TEST(GpioInput, ALineHeldElsewhereIsUnreadableNamingItsHolder)
{
    auto chips = std::make_shared<gpiotest::TFakeGpioChips>();
    chips->Add(u"gpiochip0"_s, u"hat"_s, 4);
    chips->Hold(u"gpiochip0"_s, 3, u"gpioset"_s);
    outputs::UseGpioChips(chips);
    outputs::UseInputTimings({20ms, 300ms, 500ms});
    outputs::TInputSection section;
    section.Section = u"B"_s;
    section.Action = TInputAction::Start;
    section.Settings = outputs::TGpioInputSettings {u"gpiochip0"_s, 3};
    outputs::TInputSection missing = section;
    missing.Settings = outputs::TGpioInputSettings {u"gpiochip0"_s, 9};
    std::unique_ptr<TRunInputs> inputs = outputs::OpenInputs({section, missing});
    std::vector<TInputReading> readings;
    QObject receiver;
    QObject::connect(
        inputs.get(), &TRunInputs::Read, &receiver, [&](const TInputReading &reading) { readings.push_back(reading); });
    inputs->Begin();
    EXPECT_TRUE(WaitFor([&] { return readings.size() >= 2; }, 2s));
    inputs.reset();
    outputs::UseInputTimings({});
    outputs::UseGpioChips(nullptr);
    ASSERT_EQ(readings.size(), 2u);
    std::sort(readings.begin(), readings.end(), [](const auto &a, const auto &b) { return a.Index < b.Index; });
    EXPECT_EQ(readings[0].Level, TInputLevel::Unreadable);
    EXPECT_EQ(readings[0].Reason, u"линию 3 микросхемы gpiochip0 держит другая программа («gpioset»)"_s);
    EXPECT_EQ(readings[1].Reason, u"у микросхемы gpiochip0 нет линии 9"_s);
}

} // namespace
