// The runner on GPIO lines (--outputs) in-process, on the driven clock,
// with recording chips in the kernel's place: the lines follow the lamps
// second by second at their levels (one section active low), the run ends
// with every line inactive and released; a line another program holds
// keeps a live run from starting, naming the chip and the line; --all-off
// requests the lines, sets them inactive and releases them.
#include "cli/ExitStatus.h"
#include "outputs/DrivenRun.h"
#include "outputs/FakeGpioChips.h"
#include "outputs/open/OpenOutputs.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using outputstest::Chained;

namespace {

namespace status = cli::status;

class RunOnGpio : public ::testing::Test {
protected:
    void SetUp() override
    {
        mmtimer::useManualClock();
        outputs::UseGpioTimings(gpiotest::ShortTimings());
        outputs::UseGpioChips(m_chips);
        m_chips->Add(u"gpiochip0"_s, u"pinctrl-bcm2711"_s, 28);
        m_chips->Add(u"gpiochip1"_s, u"cp2112_gpio"_s, 8);
    }
    void TearDown() override
    {
        EXPECT_EQ(mmtimer::liveEvents(), 0);
        EXPECT_EQ(mmtimer::outstandingPeriods(), 0);
        outputs::UseGpioChips(nullptr);
        outputs::UseGpioTimings({});
        mmtimer::useRealClock();
    }

    // Channels 1-6 on the bridge's lines 0-5, 7 and 8 on its lines 7 and 6
    // active low, 9-12 on the board's lines 17, 27, 22, 23.
    QString linesFile()
    {
        return m_folder.Write(u"gpio.ini"_s,
            "[HAT]\nKind=gpio\nChip=cp2112_gpio\nLines=0-5\nChannels=1-6\n"
            "[Low]\nKind=gpio\nChip=gpiochip1\nLines=7,6\nActiveLow=1\nChannels=7-8\n"
            "[Pi]\nKind=gpio\nChip=pinctrl-bcm2711\nLines=17,27,22,23\nChannels=9-12\n");
    }

    // The levels both chips stand at for the lamps.
    static std::pair<QString, QString> levelsFor(const std::set<int> &lamps)
    {
        QString bridge(8, u'0');
        for (int channel = 1; channel <= 6; ++channel)
            bridge[channel - 1] = lamps.count(channel) ? u'1' : u'0';
        bridge[7] = lamps.count(7) ? u'0' : u'1';
        bridge[6] = lamps.count(8) ? u'0' : u'1';
        QString board(28, u'-');
        const int lines[] = {17, 27, 22, 23};
        for (int i = 0; i < 4; ++i)
            board[lines[i]] = lamps.count(9 + i) ? u'1' : u'0';
        return {bridge, board};
    }

    bool linesAre(const std::set<int> &lamps)
    {
        const auto [bridge, board] = levelsFor(lamps);
        return m_chips->Levels(u"gpiochip1"_s) == bridge && m_chips->Levels(u"gpiochip0"_s) == board;
    }

    QString project() { return m_folder.Write(u"show.lpt"_s, clitest::ProjectBytes(Chained)); }

    std::shared_ptr<gpiotest::TFakeGpioChips> m_chips = std::make_shared<gpiotest::TFakeGpioChips>();
    clitest::ProjectFolder m_folder;
};

TEST_F(RunOnGpio, ALiveRunDrivesTheLinesSecondBySecondAndEndsInactiveAndReleased)
{
    const outputstest::TDrivenRun run
        = outputstest::RunDriven({u"--run"_s, project(), u"--live"_s, u"--outputs"_s, linesFile()},
            [this](const std::set<int> &lamps) { return linesAre(lamps); });
    EXPECT_EQ(run.Outcome.status, status::Ok) << run.Outcome.err.toStdString();
    EXPECT_EQ(run.Outcome.err, QString());
    EXPECT_EQ(run.SecondsFollowed, 6) << "seconds 0 to 5 on the lines; second 6 ends the run";
    EXPECT_TRUE(linesAre({}));
    EXPECT_EQ(m_chips->Holders(u"gpiochip1"_s).join(QString()), QString()) << "released";
    EXPECT_EQ(m_chips->Holders(u"gpiochip0"_s).join(QString()), QString()) << "released";
    const QStringList bridge = m_chips->TakeEvents(u"gpiochip1"_s);
    ASSERT_GE(bridge.size(), 2);
    EXPECT_EQ(bridge.last(), u"release 00000011"_s);
}

TEST_F(RunOnGpio, ALiveRunDoesNotStartWhenAnotherProgramHoldsALine)
{
    m_chips->Hold(u"gpiochip0"_s, 22, u"relayd"_s);
    const clitest::Outcome outcome = clitest::RunCli({u"--run"_s, project(), u"--live"_s, u"--outputs"_s, linesFile()});
    EXPECT_EQ(outcome.status, status::NoBoard);
    EXPECT_EQ(outcome.out, QString()) << "no second played";
    EXPECT_EQ(outcome.err,
        u"Раздел GPIO «Pi» (pinctrl-bcm2711 линии 17,27,22-23): линию 22 микросхемы pinctrl-bcm2711 держит другая "
        u"программа («relayd»). Прогон на плате не начат.\n"_s);
    EXPECT_EQ(m_chips->Holders(u"gpiochip1"_s).join(QString()), QString()) << "the other sections let go too";
}

TEST_F(RunOnGpio, AllOffRequestsTheLinesSetsThemInactiveAndReleasesThem)
{
    // Left on by another program that has ended: a released line keeps its level.
    {
        gpio::TGpioChipInfo bridge;
        ASSERT_FALSE(m_chips->Find(u"gpiochip1"_s, bridge));
        std::unique_ptr<gpio::TGpioLines> lines;
        ASSERT_FALSE(m_chips->Request(bridge, {{0, 2, 6, 7}, false, false, u"gpioset"_s}, lines));
        ASSERT_FALSE(lines->SetValues(0b0011, 0b1111));
    }
    const QString path = linesFile();
    ASSERT_EQ(m_chips->Levels(u"gpiochip1"_s), u"1-1---00"_s);
    m_chips->TakeEvents(u"gpiochip1"_s);
    const clitest::Outcome outcome = clitest::RunCli({u"--all-off"_s, u"--outputs"_s, path});
    EXPECT_EQ(outcome.status, status::Ok) << outcome.err.toStdString();
    EXPECT_TRUE(linesAre({}));
    const QStringList events = m_chips->TakeEvents(u"gpiochip1"_s);
    ASSERT_FALSE(events.isEmpty());
    EXPECT_TRUE(events.front().startsWith(u"request "_s));
    EXPECT_EQ(events.last(), u"release 00000011"_s);
    EXPECT_EQ(m_chips->Holders(u"gpiochip0"_s).join(QString()), QString());
}

} // namespace
