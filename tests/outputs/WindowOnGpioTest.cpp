// The window on GPIO lines (--outputs at start-up), with recording chips in
// the kernel's place: About and panel 2 count the lines, a live run's lines
// follow the lamps (one section active low) and Stop leaves them inactive,
// a line another program holds keeps the run from starting with a message
// naming the chip and the line. The steps the window takes alike for every
// kind of outputs are tested on the modules (WindowOnModulesTest).
#include "mainform/RunFixture.h"
#include "outputs/AboutLine.h"
#include "outputs/FakeGpioChips.h"
#include "outputs/OutputsTestSupport.h"

#include "platform/widgets/MessageBox.h"

#include <fstream>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using outputstest::WaitFor;

namespace {

class WindowOnGpio : public RunTest {
protected:
    void SetUp() override
    {
        RunTest::SetUp();
        outputs::UseGpioTimings(gpiotest::ShortTimings());
        outputs::UseGpioChips(m_chips);
        m_chips->Add(u"gpiochip0"_s, u"cp2112_gpio"_s, 8);
    }
    void TearDown() override
    {
        RunTest::TearDown();
        outputs::UseGpioChips(nullptr);
        outputs::UseGpioTimings({});
    }

    // Channels 1-2 on lines 0-1; channels 3-8 on lines 2-7, active low.
    void openOnLines()
    {
        const QString path = tempPath(u"gpio.ini"_s);
        std::ofstream(path.toStdString()) << "[HAT]\nKind=gpio\nChip=gpiochip0\nLines=0-1\nChannels=1-2\n"
                                             "[Relays]\nKind=gpio\nChip=cp2112_gpio\nLines=2-7\nActiveLow=1\n"
                                             "Channels=3-8\n";
        createForms({u"--outputs"_s, path});
        ASSERT_FALSE(form().StartupFailed());
        // Channel 1 from 0 to 2, channel 3 after it from 2 to 4; channel 2 inactive.
        loadRows({{2, 0, 0, 1}, {1, 0, 0, 0}, {2, 1, 0, 1}});
        form().ButBuild->trigger();
        ASSERT_TRUE(usable(form().ButRun));
        form().ItemLive->trigger();
    }

    bool levels(const QString &wanted)
    {
        return WaitFor([&] { return m_chips->Levels(u"gpiochip0"_s) == wanted; }, 2000ms);
    }

    std::shared_ptr<gpiotest::TFakeGpioChips> m_chips = std::make_shared<gpiotest::TFakeGpioChips>();
};

TEST_F(WindowOnGpio, ALiveRunDrivesTheLinesAndStopLeavesThemInactive)
{
    openOnLines();
    EXPECT_EQ(outputstest::AboutOutputsLine(form()),
        u"Выходы: GPIO, 8 линий: HAT (gpiochip0 линии 0-1), Relays (cp2112_gpio линии 2-7)"_s);

    form().ButRun->trigger();
    ASSERT_TRUE(form().Session.Live());
    EXPECT_EQ(form().StatusText(2), u"GPIO: 8 линий"_s);
    EXPECT_TRUE(levels(u"10111111"_s));
    second(2);
    EXPECT_TRUE(levels(u"00011111"_s));
    second();
    form().ButStop->trigger();
    EXPECT_FALSE(form().Session.Running());
    EXPECT_EQ(m_chips->Levels(u"gpiochip0"_s), u"00111111"_s) << "inactive before Stop returns";
    EXPECT_TRUE(MessageBox::takeShown().isEmpty());
}

TEST_F(WindowOnGpio, ALineAnotherProgramHoldsKeepsTheLiveRunFromStarting)
{
    m_chips->Hold(u"gpiochip0"_s, 5, u"gpioset"_s);
    openOnLines();
    MessageBox::takeShown();
    form().ButRun->trigger();
    EXPECT_FALSE(form().Session.Running());
    EXPECT_EQ(pressedRunButton(), "stop");
    const QList<MessageBox::Shown> shown = MessageBox::takeShown();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.front().text,
        u"Раздел GPIO «Relays» (cp2112_gpio линии 2-7): линию 5 микросхемы cp2112_gpio держит другая программа "
        u"(«gpioset»). Прогон на плате не начат."_s);
    EXPECT_EQ(m_chips->Levels(u"gpiochip0"_s).left(2), u"00"_s) << "the other section inactive";
}

} // namespace
