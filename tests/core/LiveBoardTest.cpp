// The live board's writer: which latches it writes and in which order, how it
// takes up a newer image in the middle of a pass, All off, Stop, and that its
// writes never interleave with anyone else's. The port is the recording
// Out32, which checks every latch write against the protocol; a gate on the
// pulses' pauses holds the writer in the middle of a latch where a test needs it.
#include "outputs/latch/LiveBoard.h"

#include "platform/Sleep.h"
#include "support/PortRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <random>
#include <thread>

namespace {

using Image = TLatchPort::TImage;
using LatchWrites = std::vector<std::pair<int, int>>;

// The pulses' pauses, recorded and numbered from 1 since the test began;
// the gate can hold the writer at one of them.
class PauseGate {
public:
    void Pause(unsigned milliseconds)
    {
        RecordingPause(milliseconds);
        std::unique_lock lock(m_mutex);
        const int number = ++m_reached;
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return m_open || number < m_holdAt; });
    }
    // The pauses before `number` go through; that one waits.
    void HoldAt(int number)
    {
        const std::lock_guard lock(m_mutex);
        m_open = false;
        m_holdAt = number;
        m_changed.notify_all();
    }
    void Open()
    {
        const std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    // Until the writer has come to pause `number`.
    void WaitReached(int number)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_reached >= number; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = true;
    int m_holdAt = 0;
    int m_reached = 0;
};

// Each latch write has two pauses: the number of the first pause of latch
// write k (from 0), after `before` pauses.
constexpr int FirstPauseOf(int write, int before = 0)
{
    return before + 2 * write + 1;
}

Image Filled(std::uint8_t value)
{
    Image image {};
    image.fill(value);
    return image;
}

LatchWrites InOrder(const Image &image, const Image &before = {})
{
    LatchWrites writes;
    for (int latch = 0; latch < TLatchPort::LatchCount; ++latch) {
        const auto i = static_cast<std::size_t>(latch);
        if (image[i] != before[i])
            writes.emplace_back(latch, image[i]);
    }
    return writes;
}

LatchWrites Concat(LatchWrites a, const LatchWrites &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

LatchWrites AllOffWrites()
{
    return PortRecorder::allOffLatches();
}

class LiveBoardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PortRecorder::reset();
        port.Bind(&RecordingOut32);
        sleeper::setSleepFunction([this](unsigned ms) { gate.Pause(ms); });
    }
    void TearDown() override
    {
        gate.Open();
        board.Stop();
        sleeper::resetSleepFunction();
        for (const std::string &violation : PortRecorder::violations())
            ADD_FAILURE() << "port protocol: " << violation;
    }

    static LatchWrites Written() { return PortRecorder::latchWrites(PortRecorder::writesOnly()); }
    std::array<int, 13> Decoded() const { return PortRecorder::decodeLatches(PortRecorder::writesOnly()); }
    static std::array<int, 13> Widened(const Image &image)
    {
        std::array<int, 13> latches {};
        std::copy(image.begin(), image.end(), latches.begin());
        return latches;
    }

    PauseGate gate;
    TLatchPort port;
    TLiveBoard board {port};
};

// --- what the writer writes ---------------------------------------------------

TEST_F(LiveBoardTest, StartWritesOnlyTheLatchesThatDifferFromThePortsImage)
{
    port.WriteLatchImage(2, 5);
    port.WriteLatchImage(7, 9);
    PortRecorder::clear();
    board.Start({1, 0, 5, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0});
    board.WaitIdle();
    EXPECT_EQ(Written(), (LatchWrites {{0, 1}, {7, 3}}));
    EXPECT_EQ(port.Image(), (Image {1, 0, 5, 0, 0, 0, 0, 3}));
}

TEST_F(LiveBoardTest, EachImageWritesEveryChangedLatchOnceInLatchOrder)
{
    board.Start({});
    board.WaitIdle();
    EXPECT_TRUE(PortRecorder::log().empty());
    const Image first {0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 128};
    const Image second {1, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 6, 0};
    for (const auto &[image, before] : {std::pair {first, Image {}}, {first, first}, {second, first}}) {
        PortRecorder::clear();
        board.Follow(image);
        board.WaitIdle();
        EXPECT_EQ(Written(), InOrder(image, before));
    }
    EXPECT_EQ(port.Image(), second);
}

// An image handed over in the middle of a pass: the rest of the pass writes
// the newest bytes, then the latches before it follow.
struct MidPassCase {
    const char *name;
    Image first;
    int heldInWrite; // the latch write (from 0) during which the next image comes
    Image second;
    LatchWrites expected;
};

void PrintTo(const MidPassCase &c, std::ostream *os)
{
    *os << c.name;
}

class MidPassTest : public LiveBoardTest, public ::testing::WithParamInterface<MidPassCase> { };

TEST_P(MidPassTest, EveryLatchEndsAtTheNewestByte)
{
    const MidPassCase &c = GetParam();
    gate.HoldAt(FirstPauseOf(c.heldInWrite));
    board.Start(c.first);
    gate.WaitReached(FirstPauseOf(c.heldInWrite));
    board.Follow(c.second);
    gate.Open();
    board.WaitIdle();
    EXPECT_EQ(Written(), c.expected);
    EXPECT_EQ(port.Image(), c.second);
}

INSTANTIATE_TEST_SUITE_P(Images, MidPassTest,
    ::testing::Values(MidPassCase {"EveryLatchChangesTwice", Filled(1), 3, Filled(2),
                          {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 2}, {5, 2}, {6, 2}, {7, 2}, {8, 2}, {9, 2}, {10, 2},
                              {11, 2}, {12, 2}, {0, 2}, {1, 2}, {2, 2}, {3, 2}}},
        // Latches the newer image puts back are not written at all.
        MidPassCase {"TheNewerImageTakesBackWhatIsNotYetWritten", Filled(1), 0, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7},
            {{0, 1}, {12, 7}}},
        // A latch already written with the older byte is written again.
        MidPassCase {"ALatchWrittenAlreadyIsWrittenAgain", {1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1,
            {2, 1, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {{0, 1}, {1, 1}, {2, 3}, {0, 2}}}),
    [](const auto &info) { return std::string(info.param.name); });

// Images that come faster than the latches can follow, each changing every
// latch: the writer goes round the latches, one after the other, and every
// write carries the newest byte of its latch.
TEST_F(LiveBoardTest, ImagesFasterThanThePortAreFollowedRoundTheLatches)
{
    gate.HoldAt(FirstPauseOf(0));
    board.Start(Filled(1));
    std::vector<Image> handed {Filled(1)};
    for (int write = 0; write < 30; ++write) {
        gate.WaitReached(FirstPauseOf(write));
        handed.push_back(Filled(static_cast<std::uint8_t>(write + 2)));
        board.Follow(handed.back());
        gate.HoldAt(FirstPauseOf(write + 1));
    }
    gate.Open();
    board.WaitIdle();

    // Write k was chosen once image k had been handed over; the last image
    // then takes every latch but the one written last with it.
    const LatchWrites writes = Written();
    ASSERT_EQ(writes.size(), handed.size() + TLatchPort::LatchCount - 1);
    for (std::size_t k = 0; k < writes.size(); ++k) {
        const Image &newest = handed[std::min(k, handed.size() - 1)];
        const int latch = static_cast<int>(k) % TLatchPort::LatchCount;
        EXPECT_EQ(writes[k], (std::pair<int, int> {latch, newest[static_cast<std::size_t>(latch)]})) << "write " << k;
    }
    EXPECT_EQ(port.Image(), handed.back());
    EXPECT_EQ(Decoded(), Widened(handed.back()));
}

// --- All off ------------------------------------------------------------------

TEST_F(LiveBoardTest, AllOffWritesEveryLatchWithZeroInOrderAlsoWhenAlreadyOff)
{
    board.Start({});
    board.AllOff();
    board.WaitIdle();
    EXPECT_EQ(Written(), AllOffWrites());
}

// Images that arrive during All off wait for its 13 writes, then the board
// follows the newest of them from latch 0.
TEST_F(LiveBoardTest, AllOffIsWrittenWholeBeforeTheNextImage)
{
    board.Start(Filled(3));
    board.WaitIdle();
    PortRecorder::clear();
    const int heldAt = FirstPauseOf(1, 2 * 13); // the start's 13 latches, then All off's second
    gate.HoldAt(heldAt);
    board.AllOff();
    gate.WaitReached(heldAt);
    const Image newer {0, 0, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 1};
    board.Follow(Filled(5));
    board.Follow(newer);
    gate.Open();
    board.WaitIdle();
    EXPECT_EQ(Written(), Concat(AllOffWrites(), InOrder(newer)));
    EXPECT_EQ(port.Image(), newer);
}

TEST_F(LiveBoardTest, TwoAllOffsWriteTwoWholeSequences)
{
    board.Start(Filled(1));
    board.WaitIdle();
    PortRecorder::clear();
    const int heldAt = FirstPauseOf(4, 2 * 13);
    gate.HoldAt(heldAt);
    board.AllOff();
    gate.WaitReached(heldAt);
    board.AllOff();
    gate.Open();
    board.WaitIdle();
    EXPECT_EQ(Written(), Concat(AllOffWrites(), AllOffWrites()));
}

// --- Stop -----------------------------------------------------------------------

TEST_F(LiveBoardTest, StopFinishesTheLatchUnderWayAndWritesNothingAfter)
{
    gate.HoldAt(FirstPauseOf(2));
    board.Start(Filled(1));
    gate.WaitReached(FirstPauseOf(2));
    std::thread stopper([this] { board.Stop(); });
    // Stop waits for the latch under way and the writer picks no other. Stop
    // needs microseconds to say so; the writer is let go well after that.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    gate.Open();
    stopper.join();
    EXPECT_FALSE(board.Started());
    EXPECT_EQ(Written(), (LatchWrites {{0, 1}, {1, 1}, {2, 1}}));
    const std::size_t written = PortRecorder::log().size();
    board.Follow(Filled(2));
    board.AllOff();
    board.WaitIdle();
    EXPECT_EQ(PortRecorder::log().size(), written);
}

TEST_F(LiveBoardTest, StopIsSafeUnstartedAndTwiceAndStartGoesAgainAfterIt)
{
    board.WaitIdle(); // not started: nothing to wait for
    board.Stop();
    board.Start(Filled(1));
    board.Stop();
    board.Stop();
    board.Start(Filled(2));
    board.WaitIdle();
    EXPECT_TRUE(board.Started());
    EXPECT_EQ(port.Image(), Filled(2));
    EXPECT_EQ(Decoded(), Widened(Filled(2)));
}

TEST_F(LiveBoardTest, ABoardThatGoesAwayStopsItsWriter)
{
    {
        TLiveBoard shortLived(port);
        shortLived.Start(Filled(1));
        shortLived.Follow(Filled(2));
    }
    const std::size_t written = PortRecorder::log().size();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(PortRecorder::log().size(), written);
}

// --- sharing the port -------------------------------------------------------------

// On, Off and All off on one thread while the writer follows images on its
// own: the checking Out32 sees every latch write whole, never two at once.
// The pauses take a little real time, so that an overlap would show.
TEST_F(LiveBoardTest, ManualSwitchingRacingTheWriterNeverInterleaves)
{
    sleeper::setSleepFunction([](unsigned ms) {
        RecordingPause(ms);
        std::this_thread::sleep_for(std::chrono::microseconds(30));
    });
    board.Start(Filled(0x0f));
    std::thread manual([this] {
        std::mt19937 random(7);
        for (int i = 0; i < 150; ++i) {
            if (i % 50 == 49)
                port.AllChannelsOff();
            else
                port.WriteChannel(static_cast<int>(random() % 104), random() % 2 == 0);
        }
    });
    std::mt19937 random(3);
    for (int i = 0; i < 150; ++i) {
        Image image {};
        for (auto &byte : image)
            byte = static_cast<std::uint8_t>(random());
        if (i % 40 == 39)
            board.AllOff();
        else
            board.Follow(image);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    manual.join();
    board.WaitIdle();
    board.Stop();
    EXPECT_EQ(Decoded(), Widened(port.Image()));
    EXPECT_GT(Written().size(), 150u);
}

} // namespace
