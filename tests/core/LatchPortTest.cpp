/*
 * Runs a TLatchPort against a recording output function and compares the exact run of port writes
 * and pauses with the expected one. The output function and the sleep hook append to one shared
 * trace, so the order between writes and pauses is checked as well. SetUp empties the trace, and
 * tests interested only in a later call empty it again. The port's image carries over between
 * calls within a test, which is how the bits of earlier channels show up in later writes.
 */
#include "outputs/latch/LatchPort.h"
#include "platform/Sleep.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Writes and pauses in call order; a pause is address -1 with its length.
std::vector<std::pair<int, int>> trace;

void recordOut32(short address, short value)
{
    // Widening to int keeps the sign of the short, so an address above 0x7FFF is recorded as a
    // negative number.
    trace.emplace_back(address, value);
}

class LatchPortTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        trace.clear();
        sleeper::setSleepFunction([](unsigned ms) { trace.emplace_back(-1, static_cast<int>(ms)); });
        port.Bind(&recordOut32);
    }
    // The hook stays set after the fixture is gone unless it is reset here, and later tests would
    // then record pauses instead of sleeping.
    void TearDown() override { sleeper::resetSleepFunction(); }

    static std::vector<std::pair<int, int>> latchSequence(int latch, int value)
    {
        // One latch write is eight entries: the value goes to 888 and is strobed by 1 on 890 for
        // 10 ms, then the latch number goes to 888 and is strobed by 2. Each strobe drops to 0
        // before 888 changes again.
        return {{888, value}, {890, 1}, {-1, 10}, {890, 0}, {888, latch}, {890, 2}, {-1, 10}, {890, 0}};
    }

    TLatchPort port;
};

TEST_F(LatchPortTest, WorkedExampleChannelTenOn)
{
    port.WriteChannel(9, true);
    // Index 9 is latch 9 / 8 = 1 and bit 9 % 8 = 1, hence the value 2.
    EXPECT_EQ(port.Image()[1], 2);
    EXPECT_EQ(trace, latchSequence(1, 2));
}

struct ChannelCase {
    const char *name;
    std::vector<std::pair<int, bool>> steps; // channel index, on
    int latch; // latch of the last step
    int value; // value written by the last step
};

void PrintTo(const ChannelCase &c, std::ostream *os)
{
    *os << c.name;
}

class LatchPortCases : public LatchPortTest, public ::testing::WithParamInterface<ChannelCase> { };

TEST_P(LatchPortCases, LastWriteCarriesTheWholeLatchByte)
{
    const ChannelCase &c = GetParam();
    for (auto [channel, on] : c.steps) {
        // Only the last step's writes stay in the trace, while the image keeps what the earlier
        // steps set.
        trace.clear();
        port.WriteChannel(channel, on);
    }
    EXPECT_EQ(trace, latchSequence(c.latch, c.value));
    // No other latch changed.
    for (int latch = 0; latch < TLatchPort::LatchCount; ++latch) {
        // The steps of a case must all stay in one latch, as a bit left in another would fail
        // here.
        if (latch != c.latch) {
            EXPECT_EQ(port.Image()[static_cast<std::size_t>(latch)], 0) << latch;
        }
    }
}

// Values are sums of bits: channel indices 7 and 0 give 128 + 1 = 129, and 2 and 4 give 4 + 16 =
// 20, of which 16 is left once 2 goes off.
INSTANTIATE_TEST_SUITE_P(Channels, LatchPortCases,
    ::testing::Values(ChannelCase {"Channel1On", {{0, true}}, 0, 1},
        ChannelCase {"Channel8ThenChannel1", {{7, true}, {0, true}}, 0, 129},
        ChannelCase {"Channel104On", {{103, true}}, 12, 128},
        ChannelCase {"OffWhenAlreadyOffStillWrites", {{4, false}}, 0, 0},
        ChannelCase {"Channel3Then5", {{2, true}, {4, true}}, 0, 20},
        ChannelCase {"Channel3OffAfter3And5", {{2, true}, {4, true}, {2, false}}, 0, 16},
        ChannelCase {"Channel9On", {{8, true}}, 1, 1}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(LatchPortTest, AllChannelsOffWritesEveryLatchInOrder)
{
    // Indices 20 and 100 put bits in latches 2 and 12, so the zero image at the end shows real
    // clearing.
    port.WriteChannel(20, true);
    port.WriteChannel(100, true);
    trace.clear();
    port.AllChannelsOff();
    std::vector<std::pair<int, int>> expected;
    for (int latch = 0; latch < 13; ++latch) {
        const auto one = latchSequence(latch, 0);
        expected.insert(expected.end(), one.begin(), one.end());
    }
    EXPECT_EQ(trace, expected);
    EXPECT_EQ(port.Image(), (std::array<std::uint8_t, 13> {}));
}

TEST_F(LatchPortTest, AllChannelsOffWritesAlsoWhenAlreadyOff)
{
    port.AllChannelsOff();
    port.AllChannelsOff();
    EXPECT_EQ(trace.size(), 2u * 13u * 8u);
}

TEST_F(LatchPortTest, EveryChannelIsOneBitOfItsLatch)
{
    for (int c = 0; c < TLatchPort::ChannelCount; ++c) {
        trace.clear();
        port.WriteChannel(c, true);
        // The expected value comes from the port's own image, so this proves only that output and
        // image agree; the next check proves that the right bit is set.
        EXPECT_EQ(trace, latchSequence(c / 8, port.Image()[static_cast<std::size_t>(c / 8)])) << c;
        EXPECT_EQ(port.Image()[static_cast<std::size_t>(c / 8)] & (1 << (c % 8)), 1 << (c % 8)) << c;
    }
    EXPECT_EQ(
        port.Image(), (std::array<std::uint8_t, 13> {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255}));
    for (int c = TLatchPort::ChannelCount - 1; c >= 0; --c)
        port.WriteChannel(c, false);
    EXPECT_EQ(port.Image(), (std::array<std::uint8_t, 13> {}));
}

TEST_F(LatchPortTest, AnIndexOutsideTheBoardWritesNothing)
{
    // Division truncates towards zero, so -1 / 8 is latch 0 and a check of the quotient alone
    // would let it through. 104 / 8 = 13 is the first latch past the end.
    for (int c : {-1, -8, 104, 200}) {
        port.WriteChannel(c, true);
        port.WriteLatchImage(c, 1);
    }
    EXPECT_TRUE(trace.empty());
    EXPECT_EQ(port.Image(), (std::array<std::uint8_t, 13> {}));
}

TEST_F(LatchPortTest, FollowsPortBase)
{
    TLatchPort other {&recordOut32, 0xD100};
    other.WriteLatchImage(3, 7);
    ASSERT_EQ(trace.size(), 8u);
    // 0xD100 as a short is -12032, and the trace holds that form. The control address follows the
    // base at a distance of 2.
    EXPECT_EQ(trace[0], (std::pair<int, int> {static_cast<short>(0xD100), 7}));
    EXPECT_EQ(trace[1], (std::pair<int, int> {static_cast<short>(0xD102), 1}));
}

} // namespace
