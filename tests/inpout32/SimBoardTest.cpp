// The simulated board decodes the latch protocol exactly as the relay board
// is driven: data + pulse on control bit 0, latch number + pulse on bit 1.
#include "SimBoard.h"
#include "PortBackend.h"
#include "SimBackend.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace inpout32 {
namespace {

using Write = std::pair<int, int>; // (address, value) as passed to Out32
using Writes = std::vector<Write>;

// The eight-step latch write the program performs (pauses aside).
Writes latchWrite(int latch, int value)
{
    // Bit 0 going high copies the data lines into the holding register; bit 1 going high copies
    // that register into the latch whose number is then on the data lines. Both bits are back at 0
    // at the end, so a following sequence starts from low lines.
    return {{888, value}, {890, 1}, {890, 0}, {888, latch}, {890, 2}, {890, 0}};
}

Writes operator+(Writes a, const Writes &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Starts from zeros, so a case names just the latches it expects to differ. Keys are latch numbers
// 0 to 12; the index is not checked here.
LatchValues latchesWith(const std::map<std::size_t, std::uint8_t> &set)
{
    LatchValues values {};
    for (const auto &[latch, value] : set)
        values[latch] = value;
    return values;
}

struct DecodeCase {
    const char *name;
    Writes writes;
    std::map<std::size_t, std::uint8_t> latches; // the others stay 0
    // What the holding register contains at the end, which can differ from the latches: a write to
    // latch 200 leaves 9 here while no latch takes it.
    std::uint8_t holding;
};

void PrintTo(const DecodeCase &c, std::ostream *os)
{
    *os << c.name;
}

class SimDecode : public ::testing::TestWithParam<DecodeCase> { };

TEST_P(SimDecode, LatchesAndHoldingRegister)
{
    const DecodeCase &c = GetParam();
    SimBackend sim;
    // Going through routeWrite rather than the board's own methods puts the address decoding under
    // test too.
    for (const auto &[address, value] : c.writes)
        routeWrite(sim, address, value);
    EXPECT_EQ(sim.board().latches(), latchesWith(c.latches));
    EXPECT_EQ(sim.board().holding(), c.holding);
}

// Eight channels share a latch, the lowest in the lowest bit: channel 10 is 1 * 8 + 2, so latch 1,
// value 2; channel 104 is 12 * 8 + 8, so latch 12, value 128. In DataSampledAtRisingEdgeOnly 9 is
// held at the first rise, the 3 put out while bit 0 stays high is ignored, and latch 2 takes the
// 9. When both bits rise in one write the register fills first, so data 5 ends up as value 5 in
// latch 5.
const DecodeCase kDecodeCases[] = {
    {"ChannelTenOnIsLatchOneValueTwo", {{888, 2}, {890, 1}, {890, 0}, {888, 1}, {890, 2}, {890, 0}}, {{1, 2}}, 2},
    {"ChannelOneOn", latchWrite(0, 1), {{0, 1}}, 1},
    {"ChannelEightThenOneGives129", latchWrite(0, 128) + latchWrite(0, 129), {{0, 129}}, 129},
    {"ChannelHundredFourOn", latchWrite(12, 128), {{12, 128}}, 128},
    {"LaterWriteReplacesLatch", latchWrite(3, 0xFF) + latchWrite(3, 0x10), {{3, 0x10}}, 0x10},
    {"AllOffClearsEveryLatch",
        latchWrite(0, 9) + latchWrite(7, 3) + latchWrite(12, 1) +
            [] {
                // Zeroes the 13 latches in turn, which wipes the 9, 3 and 1 written before and
                // leaves the holding register at 0 too.
                Writes w;
                for (int l = 0; l < 13; ++l)
                    w = w + latchWrite(l, 0);
                return w;
            }(),
        {}, 0},
    {"LatchNumberThirteenIgnored", latchWrite(13, 77), {}, 77},
    {"LatchNumber255Ignored", latchWrite(255, 5), {}, 5},
    {"OutOfRangeLeavesOtherLatchesAlone", latchWrite(4, 6) + latchWrite(200, 9), {{4, 6}}, 9},
    {"DataWithoutPulseDoesNotLatch", {{888, 5}, {888, 1}, {890, 2}, {890, 0}}, {}, 0},
    {"DataWithoutAnyControlStoresNothing", {{888, 5}, {888, 1}}, {}, 0},
    {"LatchPulseReusesHoldingRegister", latchWrite(3, 7) + Writes {{888, 4}, {890, 2}, {890, 0}}, {{3, 7}, {4, 7}}, 7},
    {"HoldPulseAloneTouchesNoLatch", {{888, 9}, {890, 1}, {890, 0}}, {}, 9},
    {"DataSampledAtRisingEdgeOnly",
        {{888, 9}, {890, 1}, {888, 3}, {890, 1}, {890, 0}, {888, 2}, {890, 2}, {888, 5}, {890, 0}}, {{2, 9}}, 9},
    {"BitHeldHighIsNoNewEdge", {{888, 6}, {890, 1}, {890, 0}, {888, 1}, {890, 2}, {888, 2}, {890, 2}, {890, 0}},
        {{1, 6}}, 6},
    {"LatchBitRisingWhileHoldBitHigh", {{888, 8}, {890, 1}, {888, 0}, {890, 3}}, {{0, 8}}, 8},
    {"BothBitsAtOnceHoldFirst", {{888, 5}, {890, 3}, {890, 0}}, {{5, 5}}, 5},
    {"ControlBitsTwoAndThreeDoNothing", {{888, 4}, {890, 4}, {890, 8}, {890, 12}, {890, 0}}, {}, 0},
    {"ControlAboveFourBitsIgnored", {{888, 7}, {890, 0x10}, {890, 0x11}, {890, 0}, {888, 2}, {890, 0x22}, {890, 0}},
        {{2, 7}}, 7},
    {"DataAboveLowByteIgnored", {{888, 0x1FF}, {890, 1}, {890, 0}, {888, 0x102}, {890, 2}, {890, 0}}, {{2, 0xFF}},
        0xFF},
    {"NegativeDataIsItsLowByte", {{888, -1}, {890, 1}, {890, 0}, {888, 6}, {890, 2}, {890, 0}}, {{6, 0xFF}}, 0xFF},
    {"OtherAddressesIgnored",
        {{888, 3}, {889, 1}, {891, 2}, {0x278, 5}, {0x27A, 1}, {0x37B, 2}, {890, 1}, {890, 0}, {888, 0}, {890, 2}},
        {{0, 3}}, 3},
};

INSTANTIATE_TEST_SUITE_P(Inpout32, SimDecode, ::testing::ValuesIn(kDecodeCases),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Inpout32SimBoard, EveryLatchZeroToTwelveIsAddressable)
{
    SimBackend sim;
    // Carried over from one round to the next, so filling a latch must also leave the earlier ones
    // as they were. The values run from 64 to 76, different for each latch, which exposes a
    // mix-up.
    LatchValues expected {};
    for (int latch = 0; latch < 13; ++latch) {
        for (const auto &[address, value] : latchWrite(latch, 0x40 + latch))
            routeWrite(sim, address, value);
        expected[static_cast<std::size_t>(latch)] = static_cast<std::uint8_t>(0x40 + latch);
        ASSERT_EQ(sim.board().latches(), expected) << "after latch " << latch;
    }
}

TEST(Inpout32SimBoard, ReportsWhichLatchAControlWriteFilled)
{
    // Drives the board directly, because the return value of writeControl is what counts here: the
    // latch filled by a rise of bit 1, or nullopt when none was filled.
    SimBoard board;
    board.writeData(1);
    EXPECT_EQ(board.writeControl(1), std::nullopt);
    EXPECT_EQ(board.writeControl(0), std::nullopt);
    board.writeData(12);
    EXPECT_EQ(board.writeControl(2), std::optional<std::size_t>(12));
    EXPECT_EQ(board.writeControl(2), std::nullopt); // no edge
    EXPECT_EQ(board.writeControl(0), std::nullopt);
    board.writeData(13);
    EXPECT_EQ(board.writeControl(2), std::nullopt); // out of range
}

TEST(Inpout32SimBoard, RouteWriteAcceptsOnlyTheTwoRegisters)
{
    SimBackend sim;
    // 889 and 891 are neighbours of the two registers, and 0x378 + 0x400 is 1912, which shares its
    // low ten bits with 888. The address must match as a whole.
    const std::pair<int, bool> cases[] = {{888, true}, {890, true}, {889, false}, {891, false}, {0, false}, {-1, false},
        {632, false}, {0x378 + 0x400, false}};
    for (const auto &[address, routed] : cases)
        EXPECT_EQ(routeWrite(sim, address, 1).routed, routed) << address;
}

TEST(Inpout32SimBoard, LatchValuesFormatIsOneLineOfThirteenNumbers)
{
    EXPECT_EQ(formatLatchValues(LatchValues {}), "0 0 0 0 0 0 0 0 0 0 0 0 0\n");
    EXPECT_EQ(formatLatchValues(latchesWith({{0, 1}, {1, 2}, {12, 255}})), "1 2 0 0 0 0 0 0 0 0 0 0 255\n");
}

TEST(Inpout32SimBackendState, FileFollowsEveryLatchWriteAndOnlyThose)
{
    test::TempDir dir;
    const auto state = dir.path() / "board";
    SimBackend sim(state.native());

    const auto apply = [&](const Writes &writes) {
        for (const auto &[address, value] : writes)
            routeWrite(sim, address, value);
    };

    // Filling the holding register and putting out a latch number change no latch, so no file may
    // appear until bit 1 rises in the next step.
    apply({{888, 2}, {890, 1}, {890, 0}, {888, 1}});
    EXPECT_FALSE(std::filesystem::exists(state)) << "no latch written yet";

    apply({{890, 2}});
    EXPECT_EQ(test::readFile(state), "0 2 0 0 0 0 0 0 0 0 0 0 0\n");

    apply(latchWrite(12, 128));
    EXPECT_EQ(test::readFile(state), "0 2 0 0 0 0 0 0 0 0 0 0 128\n");

    // Rewritten even when the value is unchanged: the file mirrors writes.
    std::filesystem::remove(state);
    // With the file removed, it can come back just by being written again, although latch 12 holds
    // 128 already.
    apply(latchWrite(12, 128));
    EXPECT_EQ(test::readFile(state), "0 2 0 0 0 0 0 0 0 0 0 0 128\n");

    EXPECT_FALSE(std::filesystem::exists(dir.path() / "board.tmp"));
}

TEST(Inpout32SimBackendState, UnwritableFileIsReportedNotFatal)
{
    test::TempDir dir;
    // The folder "missing" is not created, so the state file cannot be opened.
    SimBackend sim((dir.path() / "missing" / "board").native());
    const std::string error = sim.publishState();
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
    for (const auto &[address, value] : latchWrite(0, 1))
        routeWrite(sim, address, value);
    EXPECT_EQ(sim.board().latches()[0], 1);
}

// Links planted where a temporary used to go, or at the state file itself,
// lead nowhere: their targets keep their bytes.
TEST(Inpout32SimBackendState, PlantedLinksAreNeverFollowed)
{
    test::TempDir dir;
    const auto state = dir.path() / "board";
    const auto victim = dir.write("victim", "precious\n");
    const auto other = dir.write("other", "also precious\n");
    std::filesystem::create_symlink(victim, dir.path() / "board.tmp");
    std::filesystem::create_symlink(other, state);

    EXPECT_EQ(replaceFileContents(state.native(), "1 2 3\n"), "");
    EXPECT_EQ(test::readFile(victim), "precious\n");
    EXPECT_EQ(test::readFile(other), "also precious\n");
    EXPECT_FALSE(std::filesystem::is_symlink(state));
    EXPECT_EQ(test::readFile(state), "1 2 3\n");
}

// Two programs on one state file, and someone reading it all the while: every
// read finds one of the two whole files, never an empty or partial one, and
// no temporary is left behind.
TEST(Inpout32SimBackendState, TwoWritersAndAReaderSeeOnlyWholeFiles)
{
    test::TempDir dir;
    const std::string state = (dir.path() / "board").native();
    const std::string first = formatLatchValues(latchesWith({{0, 1}, {12, 255}}));
    const std::string second = formatLatchValues(latchesWith({{5, 128}}));
    ASSERT_EQ(replaceFileContents(state, first), "");

    std::atomic<int> writersLeft {2};
    std::vector<std::string> errors[2];
    const auto writer = [&](int which, const std::string &text) {
        for (int i = 0; i < 3000; ++i) {
            if (std::string error = replaceFileContents(state, text); !error.empty())
                errors[which].push_back(std::move(error));
        }
        --writersLeft;
    };
    std::thread a(writer, 0, first);
    std::thread b(writer, 1, second);
    std::map<std::string, int> seen;
    int reads = 0;
    while (writersLeft > 0 || reads == 0) {
        ++seen[test::readFile(state)];
        ++reads;
    }
    a.join();
    b.join();

    EXPECT_TRUE(errors[0].empty()) << errors[0].front();
    EXPECT_TRUE(errors[1].empty()) << errors[1].front();
    for (const auto &[text, count] : seen)
        EXPECT_TRUE(text == first || text == second) << count << " reads found \"" << text << "\"";
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().native());
    EXPECT_EQ(names, std::vector<std::string> {"board"});
}

} // namespace
} // namespace inpout32
