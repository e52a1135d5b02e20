// The latch board as the run's outputs, over the recording Out32 that checks
// every latch write against the protocol: the image of the lamps, a channel
// switched by number, All off at once or through a live run's writer, what
// an ending leaves, and the port session that binds, describes and releases
// the library for the window and the runner alike.
#include "outputs/latch/LatchOutputs.h"
#include "app/OutputsTexts.h"
#include "run/core/PortSession.h"

#include "platform/DynamicLibrary.h"
#include "platform/Sleep.h"
#include "support/PortRecorder.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using Image = TLatchPort::TImage;
using LatchWrites = std::vector<std::pair<int, int>>;

Image Filled(std::uint8_t value)
{
    Image image {};
    image.fill(value);
    return image;
}

LatchWrites ZeroLatches()
{
    return PortRecorder::allOffLatches();
}

// --- the image of the lamps ---------------------------------------------------

struct LampCase {
    const char *name;
    std::vector<std::pair<int, std::int32_t>> states; // channel, display state
    int channelCount;
    Image expected;
};

void PrintTo(const LampCase &c, std::ostream *os)
{
    *os << c.name;
}

class ImageOfLampsTest : public ::testing::TestWithParam<LampCase> { };

TEST_P(ImageOfLampsTest, OnlyTheLampsThatAreOnHaveTheirOutputOn)
{
    const LampCase &c = GetParam();
    TChannelStates states {};
    states[0] = 5; // the finished counter is no channel
    for (auto [channel, state] : c.states)
        states[static_cast<std::size_t>(channel)] = state;
    EXPECT_EQ(TLatchOutputs::LatchImageOf(OutputImageOfLamps(states, c.channelCount)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Lamps, ImageOfLampsTest,
    ::testing::Values(LampCase {"NoneOn", {{1, csOff}, {2, csInactive}}, 104, {}},
        LampCase {"ChannelTenIsBitOneOfLatchOne", {{10, csOn}}, 104, {0, 2}},
        LampCase {"OffAndInactiveStayOff", {{1, csOn}, {2, csOff}, {3, csInactive}, {8, csOn}}, 104, {0x81}},
        LampCase {"Channel104IsTheTopBitOfLatch12", {{104, csOn}}, 104, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 128}},
        LampCase {"ChannelsBeyondTheTableStayOff", {{3, csOn}, {4, csOn}}, 3, {0x04}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ImageOfLamps, EveryChannelOnSetsEveryBit)
{
    TChannelStates states {};
    states.fill(csOn);
    EXPECT_EQ(TLatchOutputs::LatchImageOf(OutputImageOfLamps(states, 104)), Filled(255));
}

// --- the outputs --------------------------------------------------------------

class LatchOutputsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PortRecorder::reset();
        sleeper::setSleepFunction(&RecordingPause);
        outputs.Bind(&RecordingOut32, nullptr);
    }
    void TearDown() override
    {
        outputs.EndFollowing();
        sleeper::resetSleepFunction();
        dynlib::clearFakes();
        for (const std::string &violation : PortRecorder::violations())
            ADD_FAILURE() << "port protocol: " << violation;
    }
    static LatchWrites Written()
    {
        const LatchWrites writes = PortRecorder::latchWrites(PortRecorder::writesOnly());
        PortRecorder::clear();
        return writes;
    }
    static TOutputImage Channels(std::initializer_list<int> channels)
    {
        TOutputImage image;
        for (int channel : channels)
            image.set(static_cast<std::size_t>(channel - 1));
        return image;
    }

    TLatchOutputs outputs;
};

TEST_F(LatchOutputsTest, ChannelsByNumberAndAllOffAtOnce)
{
    outputs.SwitchChannel(10, true);
    EXPECT_EQ(Written(), (LatchWrites {{1, 2}}));
    outputs.SwitchChannel(1, true);
    outputs.SwitchChannel(10, false);
    EXPECT_EQ(Written(), (LatchWrites {{0, 1}, {1, 0}}));
    for (int channel : {0, -3, 105})
        outputs.SwitchChannel(channel, true);
    EXPECT_TRUE(Written().empty()) << "a number that is no channel reaches no latch";
    outputs.AllOff();
    EXPECT_EQ(Written(), ZeroLatches());
    EXPECT_EQ(outputs.Port().Image(), Image {});
}

// A live run: the changed latches in order, All off as the command writes
// it in turn with the run's writes, and nothing after the end of following;
// the ending's All off then reaches every latch.
TEST_F(LatchOutputsTest, ALiveRunWritesTheChangedLatchesAndNothingAfterItsEnd)
{
    outputs.SwitchChannel(1, true);
    Written();
    outputs.BeginFollowing(Channels({1, 9, 104}));
    outputs.WaitIdle();
    EXPECT_EQ(Written(), (LatchWrites {{1, 1}, {12, 128}}));
    outputs.Follow(Channels({2, 104}));
    outputs.WaitIdle();
    EXPECT_EQ(Written(), (LatchWrites {{0, 2}, {1, 0}}));
    outputs.AllOff();
    outputs.WaitIdle();
    EXPECT_EQ(Written(), ZeroLatches());
    outputs.Follow(Channels({3}));
    outputs.WaitIdle();
    EXPECT_EQ(Written(), (LatchWrites {{0, 4}}));
    outputs.EndFollowing();
    outputs.Follow(Channels({4}));
    EXPECT_TRUE(Written().empty()) << "no image is taken once following ended";
    EXPECT_TRUE(outputs.SwitchOffAndWait(std::chrono::milliseconds(1000)));
    EXPECT_EQ(Written(), ZeroLatches());
}

TEST_F(LatchOutputsTest, UnboundWritesReachNothing)
{
    outputs.Unbind();
    EXPECT_FALSE(outputs.Bound());
    outputs.SwitchChannel(3, true);
    outputs.AllOff();
    EXPECT_TRUE(PortRecorder::log().empty());
}

TEST_F(LatchOutputsTest, DescribesTheRealPortAsTheWindowAndTheRunnerShowIt)
{
    const TOutputsDescription description = outputs.Description();
    EXPECT_EQ(description.Kind, u"LPT"_s);
    EXPECT_EQ(windowtext::OutputsCaption(description), u"Управление каналами"_s);
    EXPECT_EQ(windowtext::OutputsAboutText(description), u"Порт: LPT 1 (0x378)"_s);
    EXPECT_EQ(windowtext::RunPanelText(description), u"LPT 1: 0x378"_s);
    EXPECT_FALSE(description.Simulated);
    EXPECT_TRUE(outputs.NoBoardMessage().isEmpty());
    EXPECT_TRUE(outputs.Reach().isEmpty());
}

// The port session: start-up binds the library and switches every output
// off; the release lets the outputs go before the library does, once.
TEST_F(LatchOutputsTest, ThePortSessionOpensWithAllOffAndReleasesOnce)
{
    dynlib::registerFake(u"Inpout32"_s, {{"Out32", reinterpret_cast<FARPROC>(&RecordingOut32)}});
    QStringList reported;
    {
        TPortSession session;
        EXPECT_EQ(session.Open([&](const QString &message) { reported.append(message); }), TPortBindOutcome::Bound);
        EXPECT_TRUE(session.Bound());
        EXPECT_NE(session.Library(), nullptr);
        EXPECT_EQ(Written(), ZeroLatches());
        session.Outputs().SwitchChannel(5, true);
        EXPECT_EQ(Written(), (LatchWrites {{0, 16}}));
        session.Release();
        EXPECT_FALSE(session.Outputs().Bound());
        EXPECT_EQ(dynlib::fakeReleaseCount(u"Inpout32"_s), 1);
        session.Outputs().SwitchChannel(5, false);
        EXPECT_TRUE(Written().empty());
        EXPECT_EQ(session.Bind([&](const QString &message) { reported.append(message); }), TPortBindOutcome::Bound);
        EXPECT_TRUE(Written().empty()) << "binding again switches nothing";
    }
    EXPECT_EQ(dynlib::fakeReleaseCount(u"Inpout32"_s), 2);
    EXPECT_TRUE(reported.isEmpty());

    dynlib::registerMissing(u"Inpout32"_s);
    TPortSession missing;
    EXPECT_EQ(missing.Open([&](const QString &message) { reported.append(message); }), TPortBindOutcome::NoLibrary);
    EXPECT_FALSE(missing.Bound());
    EXPECT_EQ(reported, QStringList {u"Не могу загрузить input32.dll. Убедитесь в наличие этого файла."_s});
    EXPECT_TRUE(Written().empty());
}

} // namespace
