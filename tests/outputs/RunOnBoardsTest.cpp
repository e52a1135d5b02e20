// The runner on USB relay boards (--outputs) in-process, on the driven
// clock, with recording boards in the device layer's place: the relays
// follow the lamps second by second; a board unplugged mid-run ends it,
// named; a board missing keeps a live run from starting and fails
// --all-off. What the boards share with the modules (signals, the file's
// faults) is the runner's own and is tested there.
#include "cli/ExitStatus.h"
#include "outputs/DrivenRun.h"
#include "outputs/FakeHidBoards.h"
#include "outputs/open/OpenOutputs.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using outputstest::Chained;

namespace {

namespace status = cli::status;

const QString Serials[] = {u"AAAAA"_s, u"BBBBB"_s, u"CCCCC"_s};

class RunOnBoards : public ::testing::Test {
protected:
    void SetUp() override
    {
        mmtimer::useManualClock();
        outputs::UseHidRelayTimings(hidtest::ShortTimings());
        outputs::UseHidDevices(m_boards);
        for (int i = 0; i < 3; ++i)
            m_boards->Plug(u"/dev/hidraw%1"_s.arg(i), Serials[i], 4);
    }
    void TearDown() override
    {
        EXPECT_EQ(mmtimer::liveEvents(), 0);
        EXPECT_EQ(mmtimer::outstandingPeriods(), 0);
        outputs::UseHidDevices(nullptr);
        outputs::UseHidRelayTimings({});
        mmtimer::useRealClock();
    }

    // Boards 1-4, 5-8 and 9-12; board 2 maps only three relays of its four.
    QString boardsFile()
    {
        return m_folder.Write(u"boards.ini"_s,
            "[Board 1]\nKind=usb-hid-relay\nSerial=AAAAA\nChannels=1-4\n"
            "[Board 2]\nKind=usb-hid-relay\nSerial=BBBBB\nChannels=5-7\n"
            "[Board 3]\nKind=usb-hid-relay\nSerial=CCCCC\nChannels=9-12\n");
    }

    bool relaysAre(const std::set<int> &lamps)
    {
        for (int b = 0; b < 3; ++b) {
            std::uint8_t expected = 0;
            for (int i = 0; i < 4; ++i)
                if (lamps.count(b * 4 + i + 1) && !(b == 1 && i == 3))
                    expected = static_cast<std::uint8_t>(expected | (1U << i));
            if (m_boards->Relays(Serials[b]) != expected)
                return false;
        }
        return true;
    }

    QString project() { return m_folder.Write(u"show.lpt"_s, clitest::ProjectBytes(Chained)); }

    std::shared_ptr<hidtest::TFakeHidBoards> m_boards = std::make_shared<hidtest::TFakeHidBoards>();
    clitest::ProjectFolder m_folder;
};

TEST_F(RunOnBoards, ALiveRunDrivesTheBoardsSecondBySecondAndEndsAllOff)
{
    const outputstest::TDrivenRun run
        = outputstest::RunDriven({u"--run"_s, project(), u"--live"_s, u"--outputs"_s, boardsFile()},
            [this](const std::set<int> &lamps) { return relaysAre(lamps); });
    EXPECT_EQ(run.Outcome.status, status::Ok) << run.Outcome.err.toStdString();
    EXPECT_EQ(run.Outcome.err, QString());
    const QStringList printed = run.Outcome.out.split(u'\n', Qt::SkipEmptyParts);
    EXPECT_EQ(printed.front(), u"Секунда 0: вкл 1, 2"_s);
    EXPECT_EQ(printed.last(), u"Стоп"_s);
    EXPECT_EQ(run.SecondsFollowed, 6) << "seconds 0 to 5 on the relays; second 6 ends the run";
    EXPECT_TRUE(relaysAre({}));
}

TEST_F(RunOnBoards, ABoardUnpluggedMidRunEndsItNamingTheBoard)
{
    const outputstest::TDrivenRun run = outputstest::RunDriven(
        {u"--run"_s, project(), u"--live"_s, u"--cycle"_s, u"--outputs"_s, boardsFile()},
        [this](const std::set<int> &lamps) { return relaysAre(lamps); },
        [this](const QStringList &printed) {
            if (printed.size() < 2)
                return false;
            m_boards->Unplug(u"BBBBB"_s);
            // The run goes on by the clock until the board has failed long enough.
            QTimer::singleShot(20, [] { mmtimer::advance(1000ms); });
            return true;
        });
    EXPECT_EQ(run.Outcome.status, status::NoBoard);
    EXPECT_TRUE(
        run.Outcome.err.startsWith(u"Плата «Board 2» (USB BBBBB) не принимает записи уже 0.3 с: не подключена."_s))
        << run.Outcome.err.toStdString();
    EXPECT_EQ(m_boards->Relays(u"AAAAA"_s), 0);
    EXPECT_EQ(m_boards->Relays(u"CCCCC"_s), 0);
}

TEST_F(RunOnBoards, ALiveRunDoesNotStartWhenABoardIsMissing)
{
    m_boards->Unplug(u"CCCCC"_s);
    const clitest::Outcome outcome
        = clitest::RunCli({u"--run"_s, project(), u"--live"_s, u"--outputs"_s, boardsFile()});
    EXPECT_EQ(outcome.status, status::NoBoard);
    EXPECT_EQ(outcome.out, QString()) << "no second played";
    EXPECT_EQ(outcome.err, u"Плата «Board 3» (USB CCCCC): не подключена. Прогон на плате не начат.\n"_s);
}

TEST_F(RunOnBoards, AllOffSwitchesEveryMappedRelayOff)
{
    // Relays switched on by someone else.
    for (const QString &serial : Serials)
        m_boards->SetRelays(serial, 0b1111);
    const clitest::Outcome outcome = clitest::RunCli({u"--all-off"_s, u"--outputs"_s, boardsFile()});
    EXPECT_EQ(outcome.status, status::Ok) << outcome.err.toStdString();
    EXPECT_EQ(m_boards->Relays(u"AAAAA"_s), 0);
    EXPECT_EQ(m_boards->TakeCommands(u"AAAAA"_s), QStringList({u"fc 00 00 00 00 00 00 00"_s}));
    EXPECT_EQ(m_boards->Relays(u"BBBBB"_s), 0b1000) << "the relay past the board's channels is not its";
    EXPECT_EQ(m_boards->Relays(u"CCCCC"_s), 0);

    m_boards->Unplug(u"CCCCC"_s);
    const clitest::Outcome lost = clitest::RunCli({u"--all-off"_s, u"--outputs"_s, boardsFile()});
    EXPECT_EQ(lost.status, status::NoBoard);
    EXPECT_EQ(lost.err, u"Плата «Board 3» (USB CCCCC): не подключена\n"_s);
}

} // namespace
