// --run and --all-off in-process, on the driven clock, against a recording
// Out32 bound through the library registry: the lines a run prints, its end
// as Stop, Cycle, a signal mid-run, the live board, and the port's failures.
#include "CliTestSupport.h"
#include "cli/ExitStatus.h"
#include "cli/Notify.h"
#include "inpout32.h"
#include "platform/MmTimer.h"
#include "platform/PrivateProfileCodec.h"
#include "platform/Sleep.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTimer>

#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <set>

using namespace Qt::StringLiterals;
using clitest::AllOff;
using clitest::Channel;
using clitest::LatchWrites;
using clitest::ProjectBytes;

namespace {

namespace status = cli::status;
using Latches = std::vector<std::pair<int, int>>;
using Image = std::array<int, 13>;

// The two-row example: channel 1 from 0 to 5, channel 2 from 5 to 8.
const std::vector<Channel> TwoRows {{5, 0, 0, true}, {3, 1, 0, true}};
const QStringList TwoRowLines {u"Секунда 0: вкл 1"_s, u"Секунда 1"_s, u"Секунда 2"_s, u"Секунда 3"_s, u"Секунда 4"_s,
    u"Секунда 5: вкл 2; выкл 1"_s, u"Секунда 6"_s, u"Секунда 7"_s, u"Секунда 8: выкл 2"_s};

// Latch 0 as channel 1 goes on, then as channel 2 takes its place.
const Latches ChannelsOneThenTwo {{0, 1}, {0, 2}};

Latches operator+(Latches a, const Latches &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The board as the whole latch writes so far have left it.
Image boardOf(const std::vector<std::pair<int, int>> &writes)
{
    Image board {};
    for (std::size_t i = 0; i + 6 <= writes.size(); i += 6)
        if (writes[i + 3].second >= 0 && writes[i + 3].second < 13)
            board[static_cast<std::size_t>(writes[i + 3].second)] = writes[i].second;
    return board;
}

// The lamps as the printed lines tell them, as a latch image.
Image lampsOf(const QStringList &lines)
{
    std::set<int> on;
    static const QRegularExpression part(u"(вкл|выкл) ([0-9, ]+)"_s);
    for (const QString &line : lines) {
        for (auto match = part.globalMatch(line); match.hasNext();) {
            const auto m = match.next();
            for (const QString &number : m.captured(2).split(u", "_s)) {
                if (m.captured(1) == u"вкл")
                    on.insert(number.toInt());
                else
                    on.erase(number.toInt());
            }
        }
    }
    Image image {};
    for (const int channel : on)
        image[static_cast<std::size_t>((channel - 1) / 8)] |= 1 << ((channel - 1) % 8);
    return image;
}

class RunCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        mmtimer::useManualClock();
        sleeper::setSleepFunction([](unsigned) {});
        recorder().Install();
        // What the run tells a service manager, with the port writes made by then.
        cli::notify::UseSender([this](const QByteArray &message) {
            m_notified.push_back({QString::fromUtf8(message), recorder().Writes().size()});
        });
    }
    void TearDown() override
    {
        // Every run gives its timer and its period back.
        EXPECT_EQ(mmtimer::liveEvents(), 0);
        EXPECT_EQ(mmtimer::outstandingPeriods(), 0);
        recorder().Clear();
        dynlib::clearFakes();
        cli::notify::UseSender({});
        sleeper::resetSleepFunction();
        mmtimer::useRealClock();
    }

    static clitest::PortRecorder &recorder() { return clitest::PortRecorder::Instance(); }
    static QStringList lines(const QString &out) { return out.split(u'\n', Qt::SkipEmptyParts); }

    QString project(const std::vector<Channel> &channels)
    {
        return m_folder.Write(u"run.lpt"_s, ProjectBytes(channels));
    }

    // The seconds played so far: the run tells the watchdog of each.
    qsizetype playedSeconds() const
    {
        return std::count_if(
            m_notified.begin(), m_notified.end(), [](const Notified &n) { return n.message == u"WATCHDOG=1"_s; });
    }

    // Runs the command with the clock moved on one second at a time, each
    // time the second before has been played and its line printed (and, in
    // a live run, the board has come to the lamps). signalWhen may name a signal to raise instead,
    // looking at the lines printed so far.
    clitest::Outcome runDriven(const QStringList &arguments, std::function<int(const QStringList &)> signalWhen = {})
    {
        const bool live = arguments.contains(u"--live"_s);
        clitest::Outcome outcome;
        QTextStream out(&outcome.out);
        QTextStream err(&outcome.err);
        QTimer driver;
        driver.setInterval(0);
        qsizetype advanced = 0;
        QElapsedTimer sinceLastSecond;
        sinceLastSecond.start();
        const auto end = [&](int signalNumber) {
            driver.stop();
            std::raise(signalNumber);
        };
        QObject::connect(&driver, &QTimer::timeout, [&] {
            const QStringList printed = lines(outcome.out);
            const bool played
                = playedSeconds() == advanced + 1 && (!live || boardOf(recorder().Writes()) == lampsOf(printed));
            if (!played) {
                // A guard only: a run that stops moving is ended, and the test fails on what it printed.
                if (sinceLastSecond.elapsed() > 10000)
                    end(SIGTERM);
                return;
            }
            if (const int signalNumber = signalWhen ? signalWhen(printed) : 0) {
                end(signalNumber);
                return;
            }
            if (advanced == MaxSeconds) {
                end(SIGTERM);
                return;
            }
            ++advanced;
            sinceLastSecond.restart();
            mmtimer::advance(std::chrono::milliseconds(1000));
        });
        driver.start();
        outcome.status = cli::Run(QStringList {u"lpt-channels"_s} + arguments, out, err);
        return outcome;
    }

    static constexpr qsizetype MaxSeconds = 300;
    clitest::ProjectFolder m_folder;
    struct Notified {
        QString message;
        std::size_t writesBefore;
    };
    std::vector<Notified> m_notified;
};

TEST_F(RunCommand, PlaysTheTimetableAndEndsAsStop)
{
    const clitest::Outcome outcome = runDriven({u"--run"_s, project(TwoRows)});
    EXPECT_EQ(outcome.status, status::Ok);
    EXPECT_EQ(lines(outcome.out), TwoRowLines + QStringList {u"Стоп"_s});
    EXPECT_EQ(outcome.err, QString());
    // Not live: the start-up's All off and Stop's All off, nothing between.
    EXPECT_EQ(LatchWrites(recorder().Writes()), AllOff() + AllOff());
    EXPECT_EQ(dynlib::fakeReleaseCount(u"Inpout32"_s), 1);
}

struct LinesCase {
    std::string name;
    QStringList arguments; // "FILE" stands for the two-row project
    QStringList lines;
};

void PrintTo(const LinesCase &c, std::ostream *os)
{
    *os << c.name;
}

class RunLines : public RunCommand, public ::testing::WithParamInterface<LinesCase> { };

TEST_P(RunLines, EachFormPrintsItsLinesAndTheEnd)
{
    const LinesCase &c = GetParam();
    QStringList arguments = c.arguments;
    arguments.replaceInStrings(u"FILE"_s, project(TwoRows));
    const clitest::Outcome outcome = runDriven(arguments);
    EXPECT_EQ(outcome.status, status::Ok);
    EXPECT_EQ(lines(outcome.out), c.lines);
    EXPECT_EQ(outcome.err, QString());
    // However few lines, the board follows every second.
    const Latches expected
        = arguments.contains(u"--live"_s) ? AllOff() + ChannelsOneThenTwo + AllOff() : AllOff() + AllOff();
    EXPECT_EQ(LatchWrites(recorder().Writes()), expected);
}

// Channel 1 lit from second 0 to 4, channel 2 from 5 to 7.
QString jsonSecond(int second, const QString &on, const QString &off)
{
    const QString lit = second < 5 ? u"1"_s : second < 8 ? u"2"_s : QString();
    return u"{\"second\": %1, \"switched_on\": [%2], \"switched_off\": [%3], \"new_pass\": false, \"on\": [%4]}"_s
        .arg(second)
        .arg(on, off, lit);
}

QStringList twoRowJsonl()
{
    QStringList all;
    for (int second = 0; second <= 8; ++second)
        all << jsonSecond(second,
            second == 0       ? u"1"_s
                : second == 5 ? u"2"_s
                              : QString(),
            second == 5       ? u"1"_s
                : second == 8 ? u"2"_s
                              : QString());
    return all;
}

const QString JsonlFinished = u"{\"end\": true, \"reason\": \"pass_ended\", \"switched_off\": []}"_s;

INSTANTIATE_TEST_SUITE_P(Forms, RunLines,
    ::testing::Values(LinesCase {"Quiet", {u"--run"_s, u"FILE"_s, u"--quiet"_s},
                          {u"Секунда 0: вкл 1"_s, u"Секунда 5: вкл 2; выкл 1"_s, u"Секунда 8: выкл 2"_s, u"Стоп"_s}},
        LinesCase {"QuietLive", {u"--run"_s, u"FILE"_s, u"--live"_s, u"--quiet"_s},
            {u"Секунда 0: вкл 1"_s, u"Секунда 5: вкл 2; выкл 1"_s, u"Секунда 8: выкл 2"_s, u"Стоп"_s}},
        LinesCase {
            "Jsonl", {u"--run"_s, u"FILE"_s, u"--format"_s, u"jsonl"_s}, twoRowJsonl() + QStringList {JsonlFinished}},
        LinesCase {"QuietJsonl", {u"--run"_s, u"FILE"_s, u"--quiet"_s, u"--format=jsonl"_s},
            {jsonSecond(0, u"1"_s, {}), jsonSecond(5, u"2"_s, u"1"_s), jsonSecond(8, {}, u"2"_s), JsonlFinished}}),
    [](const auto &info) { return info.param.name; });

// The names of the file's Windows-1251 in the lines: after each channel's
// number in text, once before the seconds in jsonl.
TEST_F(RunCommand, ANamedProjectNamesItsChannelsInTextAndOnceInJsonl)
{
    const QString file = m_folder.Write(
        u"named.lpt"_s, ProjectBytes(TwoRows) + lpt::profile::encodeAnsi(u"Name=Насос \"левый\"\r\n"_s));
    const clitest::Outcome text = runDriven({u"--run"_s, file, u"--quiet"_s});
    EXPECT_EQ(text.status, status::Ok);
    EXPECT_EQ(lines(text.out),
        (QStringList {u"Секунда 0: вкл 1"_s, u"Секунда 5: вкл 2 «Насос \"левый\"»; выкл 1"_s,
            u"Секунда 8: выкл 2 «Насос \"левый\"»"_s, u"Стоп"_s}));
    recorder().Clear();
    m_notified.clear();
    const clitest::Outcome jsonl = runDriven({u"--run"_s, file, u"--quiet"_s, u"--format=jsonl"_s});
    EXPECT_EQ(lines(jsonl.out),
        (QStringList {u"{\"names\": {\"2\": \"Насос \\\"левый\\\"\"}}"_s, jsonSecond(0, u"1"_s, {}),
            jsonSecond(5, u"2"_s, u"1"_s), jsonSecond(8, {}, u"2"_s), JsonlFinished}));
}

TEST_F(RunCommand, TellsTheManagerReadyAfterStartupAllOffThenEverySecond)
{
    const clitest::Outcome outcome = runDriven({u"--run"_s, project(TwoRows), u"--live"_s, u"--quiet"_s});
    EXPECT_EQ(outcome.status, status::Ok);
    ASSERT_FALSE(m_notified.empty());
    EXPECT_EQ(m_notified.front().message, u"READY=1\nSTATUS=Прогон на плате"_s);
    EXPECT_EQ(m_notified.front().writesBefore, AllOff().size() * 6);
    QStringList messages;
    for (const Notified &n : m_notified)
        messages << n.message;
    // Seconds 0 to 8, each once, then the stop, once the board is off.
    EXPECT_EQ(messages.mid(1), QStringList(9, u"WATCHDOG=1"_s) + QStringList {u"STOPPING=1"_s});
    EXPECT_EQ(m_notified.back().writesBefore, recorder().Writes().size());
}

TEST_F(RunCommand, TellsTheManagerNothingWhenTheRunNeverBegins)
{
    dynlib::registerMissing(u"Inpout32"_s);
    EXPECT_EQ(runDriven({u"--run"_s, project(TwoRows), u"--live"_s}).status, status::NoPortLibrary);
    EXPECT_TRUE(m_notified.empty());
}

TEST_F(RunCommand, CycleRepeatsThePassUntilASignalStopsIt)
{
    const clitest::Outcome outcome = runDriven({u"--run"_s, project(TwoRows), u"--cycle"_s},
        [](const QStringList &printed) { return printed.size() == 12 ? SIGINT : 0; });
    EXPECT_EQ(outcome.status, 130);
    QStringList expected = TwoRowLines;
    expected.last() = u"Секунда 8: выкл 2; новый проход"_s;
    expected << u"Секунда 0: вкл 1"_s << u"Секунда 1"_s << u"Секунда 2"_s << u"Стоп: выкл 1"_s;
    EXPECT_EQ(lines(outcome.out), expected);
    EXPECT_EQ(outcome.err, u"Прогон остановлен сигналом SIGINT.\n"_s);
    EXPECT_EQ(LatchWrites(recorder().Writes()), AllOff() + AllOff());
}

TEST_F(RunCommand, LiveBoardFollowsTheLampsAndEndsAllOff)
{
    const clitest::Outcome outcome = runDriven({u"--run"_s, project(TwoRows), u"--live"_s});
    EXPECT_EQ(outcome.status, status::Ok);
    EXPECT_EQ(lines(outcome.out), TwoRowLines + QStringList {u"Стоп"_s});
    // The latch of channels 1 and 2 when each goes on; the end's own
    // change is left to Stop's All off.
    EXPECT_EQ(LatchWrites(recorder().Writes()), AllOff() + ChannelsOneThenTwo + AllOff());
}

TEST_F(RunCommand, LiveRunOfAllChannelsWritesEachChangedLatch)
{
    // A star: all 104 channels go on at second 0, channel n goes off at second n.
    std::vector<Channel> star;
    for (int n = 1; n <= 104; ++n)
        star.push_back({n, 0, 0, true});
    const clitest::Outcome outcome = runDriven({u"--run"_s, project(star), u"--live"_s});
    EXPECT_EQ(outcome.status, status::Ok);
    const QStringList printed = lines(outcome.out);
    ASSERT_EQ(printed.size(), 106);
    EXPECT_TRUE(printed.front().startsWith(u"Секунда 0: вкл 1, 2, 3, "_s));
    EXPECT_EQ(printed[104], u"Секунда 104: выкл 104"_s);
    EXPECT_EQ(printed.back(), u"Стоп"_s);

    Latches expected = AllOff();
    for (int latch = 0; latch < 13; ++latch)
        expected.emplace_back(latch, 255);
    for (int channel = 1; channel <= 103; ++channel) {
        const int latch = (channel - 1) / 8;
        expected.emplace_back(latch, (0xFF << ((channel - 1) % 8 + 1)) & 0xFF);
    }
    EXPECT_EQ(LatchWrites(recorder().Writes()), expected + AllOff());
}

struct SignalCase {
    std::string name;
    int signalNumber;
    int status;
    QString message;
};

void PrintTo(const SignalCase &c, std::ostream *os)
{
    *os << c.name;
}

class LiveSignal : public RunCommand, public ::testing::WithParamInterface<SignalCase> { };

TEST_P(LiveSignal, EndsTheRunWithAllOff)
{
    const SignalCase &c = GetParam();
    const clitest::Outcome outcome = runDriven({u"--run"_s, project(TwoRows), u"--live"_s, u"--cycle"_s},
        [&](const QStringList &printed) { return printed.size() == 7 ? c.signalNumber : 0; });
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(lines(outcome.out), TwoRowLines.mid(0, 7) + QStringList {u"Стоп: выкл 2"_s});
    EXPECT_EQ(outcome.err, c.message + u'\n');
    const Latches written = LatchWrites(recorder().Writes());
    EXPECT_EQ(written, AllOff() + ChannelsOneThenTwo + AllOff());
    EXPECT_EQ(boardOf(recorder().Writes()), Image {});
}

INSTANTIATE_TEST_SUITE_P(Signals, LiveSignal,
    ::testing::Values(SignalCase {"Interrupt", SIGINT, 130, u"Прогон остановлен сигналом SIGINT."_s},
        SignalCase {"Terminate", SIGTERM, 143, u"Прогон остановлен сигналом SIGTERM."_s},
        SignalCase {"HangUp", SIGHUP, 129, u"Прогон остановлен сигналом SIGHUP."_s},
        SignalCase {"Quit", SIGQUIT, 131, u"Прогон остановлен сигналом SIGQUIT."_s}),
    [](const auto &info) { return info.param.name; });

TEST_F(RunCommand, SignalDuringStartupAllOffEndsBeforeTheRun)
{
    recorder().OnWrite([raised = false]() mutable {
        if (!std::exchange(raised, true))
            std::raise(SIGTERM);
    });
    const clitest::Outcome outcome = runDriven({u"--run"_s, project(TwoRows), u"--live"_s});
    EXPECT_EQ(outcome.status, 143);
    EXPECT_EQ(outcome.out, QString());
    EXPECT_EQ(outcome.err, u"Прогон остановлен сигналом SIGTERM.\n"_s);
    // The latch writes are whole, the All off is done, nothing follows.
    EXPECT_EQ(LatchWrites(recorder().Writes()), AllOff());
}

// SIGTERM while the end's All off of a run that ended by itself is being
// written: the All off goes on whole, and the run ends as by the signal,
// its last line and the signal's message included. A signal that slipped
// past the run would reach the handler the test puts before it.
TEST_F(RunCommand, SignalDuringTheEndsAllOffEndsTheRunAsBySignal)
{
    static volatile std::sig_atomic_t slippedPast = 0;
    slippedPast = 0;
    struct sigaction recording { };
    recording.sa_handler = [](int) { slippedPast = 1; };
    sigemptyset(&recording.sa_mask);
    struct sigaction before { };
    ASSERT_EQ(sigaction(SIGTERM, &recording, &before), 0);
    // The recorder calls a copy of the function: the count is shared.
    const auto written = std::make_shared<std::size_t>(0);
    const std::size_t duringTheEnd = AllOff().size() * 6 + 10;
    recorder().OnWrite([written, duringTheEnd] {
        if (++*written == duringTheEnd)
            std::raise(SIGTERM);
    });
    const clitest::Outcome outcome = runDriven({u"--run"_s, project(TwoRows)});
    sigaction(SIGTERM, &before, nullptr);
    EXPECT_EQ(slippedPast, 0);
    EXPECT_EQ(outcome.status, 143);
    EXPECT_EQ(lines(outcome.out), TwoRowLines + QStringList {u"Стоп"_s});
    EXPECT_EQ(outcome.err, u"Прогон остановлен сигналом SIGTERM.\n"_s);
    EXPECT_EQ(LatchWrites(recorder().Writes()), AllOff() + AllOff());
}

TEST_F(RunCommand, AllOffSwitchesEveryOutputOff)
{
    const clitest::Outcome outcome = clitest::RunCli({u"--all-off"_s});
    EXPECT_EQ(outcome.status, status::Ok);
    EXPECT_EQ(outcome.out, QString());
    EXPECT_EQ(outcome.err, QString());
    EXPECT_EQ(LatchWrites(recorder().Writes()), AllOff());
    EXPECT_EQ(dynlib::fakeReleaseCount(u"Inpout32"_s), 1);
}

TEST_F(RunCommand, SignalDuringAllOffWaitsForTheLastLatch)
{
    recorder().OnWrite([raised = false]() mutable {
        if (!std::exchange(raised, true))
            std::raise(SIGINT);
    });
    const clitest::Outcome outcome = clitest::RunCli({u"--all-off"_s});
    EXPECT_EQ(outcome.status, 130);
    EXPECT_EQ(LatchWrites(recorder().Writes()), AllOff());
}

enum class Library { Missing, WithoutOut32 };

struct PortFailureCase {
    std::string name;
    Library library;
    QStringList arguments; // "FILE" stands for a good project
    int status;
    QString message;
};

void PrintTo(const PortFailureCase &c, std::ostream *os)
{
    *os << c.name;
}

class PortFailure : public RunCommand, public ::testing::WithParamInterface<PortFailureCase> { };

TEST_P(PortFailure, StartupTextOnStandardErrorAndItsStatus)
{
    const PortFailureCase &c = GetParam();
    if (c.library == Library::Missing)
        dynlib::registerMissing(u"Inpout32"_s);
    else
        dynlib::registerFake(u"Inpout32"_s, {});
    QStringList arguments = c.arguments;
    arguments.replaceInStrings(u"FILE"_s, project(TwoRows));
    const clitest::Outcome outcome = runDriven(arguments);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.out, QString());
    EXPECT_EQ(outcome.err, c.message + u'\n');
    // A library without the function is given back once.
    EXPECT_EQ(dynlib::fakeReleaseCount(u"Inpout32"_s), c.library == Library::WithoutOut32 ? 1 : 0);
}

const QString NoLibraryText = u"Не могу загрузить input32.dll. Убедитесь в наличие этого файла."_s;
const QString NoOut32Text = u"Ошибка при получении указателя на функцию записи."_s;

INSTANTIATE_TEST_SUITE_P(Library, PortFailure,
    ::testing::Values(PortFailureCase {"RunNoLibrary", Library::Missing, {u"--run"_s, u"FILE"_s}, status::NoPortLibrary,
                          NoLibraryText},
        PortFailureCase {"LiveRunNoOut32", Library::WithoutOut32, {u"--run"_s, u"FILE"_s, u"--live"_s}, status::NoOut32,
            NoOut32Text},
        PortFailureCase {"AllOffNoLibrary", Library::Missing, {u"--all-off"_s}, status::NoPortLibrary, NoLibraryText},
        PortFailureCase {"AllOffNoOut32", Library::WithoutOut32, {u"--all-off"_s}, status::NoOut32, NoOut32Text}),
    [](const auto &info) { return info.param.name; });

TEST_F(RunCommand, TheFileComesBeforeThePort)
{
    dynlib::registerMissing(u"Inpout32"_s);
    const clitest::Outcome damaged
        = runDriven({u"--run"_s, m_folder.Write(u"bad.lpt"_s, "[General]\r\nNumber channel=0\r\n")});
    EXPECT_EQ(damaged.status, status::NoChannels);
    EXPECT_EQ(damaged.err, u"Отсутствуют каналы.\n"_s);

    recorder().Install();
    const clitest::Outcome inactive = runDriven({u"--run"_s, project({{1, 0, 0, false}}), u"--live"_s});
    EXPECT_EQ(inactive.status, status::AllInactive);
    EXPECT_EQ(inactive.err, u"Все каналы выключены.\n"_s);
    EXPECT_TRUE(recorder().Writes().empty());
    EXPECT_EQ(dynlib::fakeReleaseCount(u"Inpout32"_s), 0);
}

// What the library says it drives: the simulated board and why, or a real
// port that refuses every write from the n-th on (a cable come loose, a
// driver gone away).
struct Board {
    int simulatedReason = INPOUT32_REASON_NONE; // NONE: a real port
    std::size_t refusedFrom = SIZE_MAX; // writes the port takes before it refuses them
};
Board g_board;

int describeBoard(Inpout32Description *description, int size)
{
    if (size < static_cast<int>(sizeof *description))
        return -1;
    *description = {};
    if (g_board.simulatedReason != INPOUT32_REASON_NONE) {
        description->backend = INPOUT32_BACKEND_SIMULATED;
        description->reason = g_board.simulatedReason;
        return 0;
    }
    description->backend = INPOUT32_BACKEND_PORT;
    const std::size_t written = clitest::PortRecorder::Instance().Writes().size();
    if (written > g_board.refusedFrom) {
        description->writeFailures = static_cast<unsigned>(written - g_board.refusedFrom);
        std::snprintf(description->writeError, sizeof description->writeError, "%s",
            "data write to /dev/parport0: Input/output error");
    }
    return 0;
}

Board simulated(int reason)
{
    return {reason};
}

Board refusingFrom(std::size_t writes)
{
    return {INPOUT32_REASON_NONE, writes};
}

struct NoBoardCase {
    std::string name;
    Board board;
    QStringList arguments; // "FILE" stands for a good project
    int status;
    QString message; // how standard error begins, or nothing on it
    Latches written;
};

void PrintTo(const NoBoardCase &c, std::ostream *os)
{
    *os << c.name;
}

class NoBoard : public RunCommand, public ::testing::WithParamInterface<NoBoardCase> { };

TEST_P(NoBoard, CommandsForTheBoardFailWhereTheBoardWasNotReached)
{
    const NoBoardCase &c = GetParam();
    g_board = c.board;
    dynlib::registerFake(u"Inpout32"_s,
        {{"Out32", reinterpret_cast<FARPROC>(&clitest::PortRecorder::Out32)},
            {"PortDescription", reinterpret_cast<FARPROC>(&describeBoard)}});
    QStringList arguments = c.arguments;
    arguments.replaceInStrings(u"FILE"_s, project(TwoRows));
    const clitest::Outcome outcome = runDriven(arguments);
    EXPECT_EQ(outcome.status, c.status);
    if (c.message.isEmpty())
        EXPECT_EQ(outcome.err, QString());
    else
        EXPECT_TRUE(outcome.err.startsWith(c.message)) << outcome.err.toStdString();
    EXPECT_EQ(LatchWrites(recorder().Writes()), c.written);
}

const QString Simulated = u"Плата недоступна: "_s;

QString refusedText(int failures)
{
    return u"Порт не принял записи: data write to /dev/parport0: Input/output error (отказов: %1). "
           u"Выходы могли остаться не в том положении.\n"_s.arg(failures);
}

// An All off is 13 latch writes of 6 Out32 calls each.
constexpr std::size_t AllOffCalls = 13 * 6;

INSTANTIATE_TEST_SUITE_P(Board, NoBoard,
    ::testing::Values(NoBoardCase {"AllOffNoPortYet", simulated(INPOUT32_REASON_NO_PORT), {u"--all-off"_s},
                          status::NoBoard, Simulated, AllOff()},
        NoBoardCase {"AllOffPortBusy", simulated(INPOUT32_REASON_DEVICE_BUSY), {u"--all-off"_s}, status::NoBoard,
            Simulated, AllOff()},
        NoBoardCase {
            "AllOffSimulationAskedFor", simulated(INPOUT32_REASON_ASKED), {u"--all-off"_s}, status::Ok, {}, AllOff()},
        NoBoardCase {"AllOffRefused", refusingFrom(0), {u"--all-off"_s}, status::NoBoard, refusedText(78), AllOff()},
        NoBoardCase {"AllOffLastLatchRefused", refusingFrom(AllOffCalls - 6), {u"--all-off"_s}, status::NoBoard,
            refusedText(6), AllOff()},
        NoBoardCase {"AllOffTaken", refusingFrom(AllOffCalls), {u"--all-off"_s}, status::Ok, {}, AllOff()},
        // A live run ends after start-up's All off, before its first second.
        NoBoardCase {"LiveRunNoPort", simulated(INPOUT32_REASON_NO_PORT), {u"--run"_s, u"FILE"_s, u"--live"_s},
            status::NoBoard, Simulated, AllOff()},
        NoBoardCase {"LiveRunRefusedAtStart", refusingFrom(0), {u"--run"_s, u"FILE"_s, u"--live"_s}, status::NoBoard,
            refusedText(78), AllOff()},
        NoBoardCase {"LiveRunSimulationAskedFor", simulated(INPOUT32_REASON_ASKED),
            {u"--run"_s, u"FILE"_s, u"--live"_s}, status::Ok, {}, AllOff() + ChannelsOneThenTwo + AllOff()},
        // One that plays to its end tells of the writes refused on the way.
        NoBoardCase {"LiveRunRefusedOnTheWay", refusingFrom(AllOffCalls), {u"--run"_s, u"FILE"_s, u"--live"_s},
            status::NoBoard, refusedText(90), AllOff() + ChannelsOneThenTwo + AllOff()},
        // A run that is not live is shown on screen only, board or not.
        NoBoardCase {"RunNotLiveNoPort", simulated(INPOUT32_REASON_NO_PORT), {u"--run"_s, u"FILE"_s}, status::Ok, {},
            AllOff() + AllOff()},
        NoBoardCase {
            "RunNotLiveRefused", refusingFrom(0), {u"--run"_s, u"FILE"_s}, status::Ok, {}, AllOff() + AllOff()}),
    [](const auto &info) { return info.param.name; });

} // namespace
