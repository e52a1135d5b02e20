// Reading the port library's description: when, how often, and what a
// library that refuses or says nothing is taken for.
#include "run/core/PortDescription.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// What the stub library below hands out. It is called through a plain function pointer that
// carries no object, so its state lives in these globals.
Inpout32Description answer {};
int refusal = 0; // returned instead of the description when not 0
int calls = 0;
int sizeAsked = 0;

int describe(Inpout32Description *description, int size)
{
    // Counted before the refusal is looked at, so a refused call counts too. A refusal leaves the
    // caller's description untouched.
    ++calls;
    sizeAsked = size;
    if (refusal)
        return refusal;
    *description = answer;
    return 0;
}

class PortDescriptionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The globals outlast each test, so a backend or failure count set by one would otherwise
        // leak into the next.
        answer = {};
        std::strcpy(answer.device, "/dev/parport0");
        std::strcpy(answer.detail, "INPOUT32_PORT unset; base 0x378 is parport0");
        refusal = 0;
        calls = 0;
    }
};

TEST_F(PortDescriptionTest, ALibraryWithoutItIsARealPort)
{
    TPortDescription port;
    // With no function to ask, the getters must answer from their defaults: not simulated, no
    // reason and no texts to show.
    port.Bind(nullptr);
    EXPECT_FALSE(port.Described());
    EXPECT_FALSE(port.Simulated());
    EXPECT_EQ(port.Reason(), INPOUT32_REASON_NONE);
    EXPECT_EQ(port.Caption(), QStringLiteral("Управление каналами"));
    EXPECT_TRUE(port.StartupMessage().isEmpty());
    EXPECT_TRUE(port.Details().isEmpty());
}

TEST_F(PortDescriptionTest, ReadsOnBindAndOnEveryRefreshUntilUnbound)
{
    TPortDescription port;
    port.Bind(&describe);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(sizeAsked, static_cast<int>(sizeof(Inpout32Description)));
    EXPECT_TRUE(port.Described());
    EXPECT_EQ(port.Device(), QStringLiteral("/dev/parport0"));
    EXPECT_EQ(port.WriteFailures(), 0u);

    answer.writeFailures = 4;
    port.Refresh();
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(port.WriteFailures(), 4u);

    port.Unbind();
    // Changed after Unbind so that a stray read would show up as 9 instead of 4.
    answer.writeFailures = 9;
    port.Refresh();
    EXPECT_EQ(calls, 2) << "a released library is not called";
    EXPECT_EQ(port.WriteFailures(), 4u) << "what was read stays";
}

TEST_F(PortDescriptionTest, ARefusalKeepsWhatWasRead)
{
    TPortDescription port;
    // The first read is refused, so there is no earlier description to fall back on and the
    // defaults must hold.
    refusal = -1;
    port.Bind(&describe);
    EXPECT_FALSE(port.Described()) << "nothing read: taken as a real port";
    refusal = 0;
    port.Refresh();
    EXPECT_TRUE(port.Described());
    // The library would now answer simulated, but the refused refresh must not let that through:
    // the description from the previous successful read stays in force.
    answer.backend = INPOUT32_BACKEND_SIMULATED;
    refusal = -1;
    port.Refresh();
    EXPECT_FALSE(port.Simulated());
}

TEST_F(PortDescriptionTest, TextsWithoutTheirEndAreCut)
{
    // Filling the whole array leaves no terminating zero, so a plain C string read would run on
    // into the next field. The reader has to end the text itself, which costs the last character:
    // an array of n bytes gives n - 1 characters.
    std::memset(answer.device, 'd', sizeof answer.device);
    std::memset(answer.detail, 'e', sizeof answer.detail);
    std::memset(answer.writeError, 'w', sizeof answer.writeError);
    TPortDescription port;
    port.Bind(&describe);
    EXPECT_EQ(port.Device().size(), static_cast<qsizetype>(sizeof answer.device - 1));
    EXPECT_TRUE(port.Details().endsWith(QString(static_cast<qsizetype>(sizeof answer.writeError - 1), u'w')));
}

TEST_F(PortDescriptionTest, ABindForgetsTheLibraryBefore)
{
    TPortDescription port;
    answer.backend = INPOUT32_BACKEND_SIMULATED;
    answer.reason = INPOUT32_REASON_DEVICE_BUSY;
    port.Bind(&describe);
    // Without this the checks after the second bind could pass simply because the first one had
    // read nothing.
    ASSERT_TRUE(port.Simulated());
    port.Bind(nullptr);
    EXPECT_FALSE(port.Simulated());
    EXPECT_EQ(port.Caption(), QStringLiteral("Управление каналами"));
}

} // namespace
