// The GPIO outputs on recording chips (FakeGpioChips): which line each
// channel drives and at which level, ActiveLow, one SET_VALUES a section,
// every ending inactive before the release, a line another program holds,
// a chip that goes and comes back. Timings are shortened so that a fault
// shows within a fraction of a second; the waits are bounded.
#include "outputs/gpio/GpioOutputs.h"
#include "app/OutputsTexts.h"
#include "outputs/FakeGpioChips.h"
#include "outputs/OutputsTestSupport.h"
#include "outputs/gpio/GpioLines.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using gpiotest::TFakeGpioChips;
using outputstest::ImageOf;

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// Goes through the reader of outputs files, so the tests give sections as a user would write them.
// The check is an EXPECT because the ASSERT macros return without a value and cannot be used in a
// function that returns one.
std::vector<outputs::TOutputModule> sectionsOf(const QByteArray &bytes)
{
    const outputs::TOutputsFile file = outputs::ReadOutputsBytes(u"lines.ini"_s, bytes);
    EXPECT_EQ(file.Outcome, outputs::TOutputsReadOutcome::Loaded) << file.Message.toStdString();
    return file.Modules;
}

class GpioOutputs : public testing::Test {
protected:
    // Each test gets fresh chips, known both by name and by label: Chip=gpiochip1 and
    // Chip=cp2112_gpio mean the same one.
    GpioOutputs()
    {
        m_chips->Add(u"gpiochip0"_s, u"pinctrl-bcm2711"_s, 28);
        m_chips->Add(u"gpiochip1"_s, u"cp2112_gpio"_s, 8);
    }

    // The chips are shared with the outputs rather than handed over, so a test can still read
    // levels and events once the outputs are destroyed.
    std::unique_ptr<TGpioOutputs> open(const QByteArray &bytes)
    {
        return std::make_unique<TGpioOutputs>(sectionsOf(bytes), m_chips, gpiotest::ShortTimings());
    }

    std::shared_ptr<TFakeGpioChips> m_chips = std::make_shared<TFakeGpioChips>();
};

// One section, the lamps, and the levels of the chip's lines they give:
// the mapping of channels to the lines as named, and ActiveLow.
struct MappingCase {
    // Also becomes the test's name, so only letters, digits and underscores will do.
    const char *Name;
    QByteArray Section; // on the 8-line chip gpiochip1 unless it says otherwise
    // Channels counted from 1. Some cases add one the section does not map, such as 9 beside
    // channels 1-8, which must move no line.
    std::vector<int> Lamps;
    QString Chip;
    QString Inactive; // the levels once the lines are held, and after every ending
    QString On; // the levels for the lamps
};

void PrintTo(const MappingCase &c, std::ostream *os)
{
    *os << c.Name;
}

// Channels count from 1 and the image's bits from 0: channel 104 sets bit 103.
TOutputImage imageOf(const std::vector<int> &lamps)
{
    TOutputImage image;
    for (const int channel : lamps)
        image.set(static_cast<std::size_t>(channel - 1));
    return image;
}

class LineMapping : public GpioOutputs, public testing::WithParamInterface<MappingCase> { };

// Takes one case through both endings: a switch-off with the outputs still alive, then their
// destruction with the lamps on again. The inner scope destroys the outputs, so the events read
// after it end with what the destructor did.
TEST_P(LineMapping, DrivesEachChannelsLineAtItsLevel)
{
    const MappingCase &c = GetParam();
    {
        auto outputs = open(c.Section);
        ASSERT_EQ(outputs->Reach(), QString());
        // Reach alone already holds the lines, at their inactive levels, before any image is
        // given.
        EXPECT_EQ(m_chips->Levels(c.Chip), c.Inactive);
        outputs->BeginFollowing(imageOf(c.Lamps));
        ASSERT_TRUE(outputs->WaitWritten(2s));
        EXPECT_EQ(m_chips->Levels(c.Chip), c.On);
        EXPECT_TRUE(outputs->SwitchOffAndWait(1s));
        EXPECT_EQ(m_chips->Levels(c.Chip), c.Inactive);
        outputs->BeginFollowing(imageOf(c.Lamps));
        ASSERT_TRUE(outputs->WaitWritten(2s));
        // Ended with lines on: the end sets them inactive before the release.
    }
    const QStringList events = m_chips->TakeEvents(c.Chip);
    // A request, a set and a release are the least there can be. It is an ASSERT because the
    // checks below index the list from its end.
    ASSERT_GE(events.size(), 3);
    EXPECT_TRUE(events.front().startsWith(u"request "_s)) << events.front().toStdString();
    // The request itself carries the inactive levels; otherwise an ActiveLow relay could pull in
    // between the request and the first set.
    EXPECT_TRUE(events.front().endsWith(c.Inactive)) << events.front().toStdString();
    EXPECT_EQ(events.last(), u"release "_s + c.Inactive);
    EXPECT_EQ(events[events.size() - 2], u"set "_s + c.Inactive);
    // A free line has an empty holder, so the joined text is empty only if no line is held.
    EXPECT_EQ(m_chips->Holders(c.Chip).join(QString()), QString()) << "every line released";
}

INSTANTIATE_TEST_SUITE_P(GpioOutputs, LineMapping,
    testing::Values(MappingCase {"RangeActiveHigh", "[HAT]\nKind=gpio\nChip=gpiochip1\nLines=0-7\nChannels=1-8\n",
                        {1, 3, 8, 9}, u"gpiochip1"_s, u"00000000"_s, u"10100001"_s},
        MappingCase {"RangeActiveLow", "[HAT]\nKind=gpio\nChip=gpiochip1\nLines=0-7\nActiveLow=1\nChannels=1-8\n",
            {1, 3, 8, 9}, u"gpiochip1"_s, u"11111111"_s, u"01011110"_s},
        MappingCase {"ListInItsOwnOrder", "[HAT]\nKind=gpio\nChip=cp2112_gpio\nLines=6,1,4\nChannels=20-22\n",
            {20, 22, 23}, u"gpiochip1"_s, u"-0--0-0-"_s, u"-0--1-1-"_s},
        MappingCase {"ListActiveLowByPath",
            "[HAT]\nKind=gpio\nChip=/dev/gpiochip1\nLines=7,0\nActiveLow=1\nChannels=1-2\n", {}, u"gpiochip1"_s,
            u"1------1"_s, u"1------1"_s},
        MappingCase {"ListActiveLowLastChannels",
            "[HAT]\nKind=gpio\nChip=gpiochip1\nLines=7,0\nActiveLow=1\nChannels=103-104\n", {104}, u"gpiochip1"_s,
            u"1------1"_s, u"0------1"_s},
        MappingCase {"PinsOfABoardByLabel", "[Pi]\nKind=gpio\nChip=pinctrl-bcm2711\nLines=17,27,22\nChannels=9-11\n",
            {9, 11}, u"gpiochip0"_s, u"-----------------0----0----0"_s, u"-----------------1----1----0"_s}),
    [](const testing::TestParamInfo<MappingCase> &info) { return std::string(info.param.Name); });

// The bits follow a line's place in Lines, not its number. Channels 10 to 13 are bits 0 to 3, so
// lamps 10 and 12 give 0b0101, while 9 and 14 lie just outside the section and must leave no
// trace.
TEST(GpioLineValues, TakeTheSectionsChannelsInOrderAndMaskEveryLine)
{
    const auto sections = sectionsOf("[A]\nKind=gpio\nChip=c\nLines=5,3,9,0\nChannels=10-13\n");
    const gpio::TLineValues values = gpio::LineValuesOf(ImageOf({9, 10, 12, 14}), sections.front());
    EXPECT_EQ(values.Mask, 0b1111U);
    EXPECT_EQ(values.Active, 0b0101U);
}

// Each Follow is one SET_VALUES of all the section's lines, changed or not,
// so that a chip that lost its levels is set again within the second.
TEST_F(GpioOutputs, EveryFollowSetsAllLinesInOneCall)
{
    auto outputs = open("[A]\nKind=gpio\nChip=gpiochip1\nLines=0-3\nChannels=1-4\n"
                        "[B]\nKind=gpio\nChip=gpiochip1\nLines=4-7\nChannels=5-8\n");
    outputs->BeginFollowing(ImageOf({1}));
    ASSERT_TRUE(outputs->WaitWritten(2s));
    // Counted from here, so that sets made by the opening and the first image stay out of the sum.
    const int before = m_chips->Sets(u"gpiochip1"_s);
    for (int second = 0; second < 3; ++second) {
        outputs->Follow(ImageOf({1, 6}));
        // Waiting inside the loop lets each image be written before the next one comes, so the
        // count does not depend on the writer's speed. Three images for two sections make 6,
        // though the second and third change nothing.
        ASSERT_TRUE(outputs->WaitWritten(2s));
    }
    EXPECT_EQ(m_chips->Sets(u"gpiochip1"_s) - before, 6) << "one set a section a second";
    EXPECT_EQ(m_chips->Levels(u"gpiochip1"_s), u"10000100"_s);
    EXPECT_EQ(m_chips->Holders(u"gpiochip1"_s).join(u','), QStringList(8, u"lpt-channels"_s).join(u','));
}

TEST_F(GpioOutputs, ALineAnotherProgramHoldsIsRefusedNamingChipAndLine)
{
    m_chips->Hold(u"gpiochip1"_s, 5, u"gpioset"_s);
    auto outputs = open("[HAT]\nKind=gpio\nChip=gpiochip1\nLines=0-7\nChannels=1-8\n");
    EXPECT_EQ(outputs->Reach(),
        u"Раздел GPIO «HAT» (gpiochip1 линии 0-7): линию 5 микросхемы gpiochip1 держит другая программа "
        u"(«gpioset»)"_s);
    // One held line refuses the whole section: the seven free ones are not taken either.
    EXPECT_EQ(m_chips->Levels(u"gpiochip1"_s), u"--------"_s) << "no line driven";
}

struct ReachCase {
    const char *Name;
    QByteArray Section;
    // The whole message, section and chip included, as both Reach and NoBoardMessage must give it.
    QString Reason;
};

void PrintTo(const ReachCase &c, std::ostream *os)
{
    *os << c.Name;
}

class ReachFaults : public GpioOutputs, public testing::WithParamInterface<ReachCase> { };

TEST_P(ReachFaults, NameTheSectionAndTheChip)
{
    // Matters to the NoAccess case alone; the other two name different chips.
    m_chips->Deny(u"gpiochip0"_s);
    auto outputs = open(GetParam().Section);
    EXPECT_EQ(outputs->Reach(), GetParam().Reason);
    EXPECT_EQ(outputs->NoBoardMessage(), GetParam().Reason);
}

INSTANTIATE_TEST_SUITE_P(GpioOutputs, ReachFaults,
    testing::Values(ReachCase {"NoSuchChip", "[G]\nKind=gpio\nChip=gpiochip7\nLines=0\nChannels=1\n",
                        u"Раздел GPIO «G» (gpiochip7 линии 0): нет микросхемы GPIO gpiochip7"_s},
        ReachCase {"NoSuchLine", "[G]\nKind=gpio\nChip=gpiochip1\nLines=6-8\nChannels=1-3\n",
            u"Раздел GPIO «G» (gpiochip1 линии 6-8): у микросхемы gpiochip1 нет линии 8"_s},
        ReachCase {"NoAccess", "[G]\nKind=gpio\nChip=gpiochip0\nLines=4\nChannels=1\n",
            u"Раздел GPIO «G» (gpiochip0 линии 4): нет доступа к gpiochip0 (группа gpio или группа устройства "
            u"/dev/gpiochip*)"_s}),
    [](const testing::TestParamInfo<ReachCase> &info) { return std::string(info.param.Name); });

// A USB bridge unplugged: the run ends after the failure span naming the
// section; plugged back, its lines are requested again and set at once.
TEST_F(GpioOutputs, AChipThatGoesEndsTheRunAndIsSetAgainWhenBack)
{
    auto outputs = open("[Bridge]\nKind=gpio\nChip=cp2112_gpio\nLines=0-7\nChannels=1-8\n");
    outputstest::TFailureLog failures(*outputs);
    outputs->BeginFollowing(ImageOf({2}));
    // One good write first, so that the failure below can only come from the chip's removal.
    ASSERT_TRUE(outputs->WaitWritten(2s));
    m_chips->Remove(u"gpiochip1"_s);
    // Gives the outputs something to write while the chip is away. The wait of 2 s leaves ample
    // room for the failure span of 0.3 s.
    outputs->Follow(ImageOf({2, 3}));
    ASSERT_TRUE(outputstest::WaitFor([&] { return !failures.Messages().isEmpty(); }, 2s));
    EXPECT_EQ(failures.Messages(),
        QStringList {u"Раздел GPIO «Bridge» (cp2112_gpio линии 0-7) не принимает записи уже 0.3 с: нет микросхемы "
                     u"GPIO cp2112_gpio."_s});
    m_chips->Restore(u"gpiochip1"_s);
    outputs->Follow(ImageOf({3}));
    ASSERT_TRUE(outputs->WaitWritten(2s));
    EXPECT_EQ(m_chips->Levels(u"gpiochip1"_s), u"00100000"_s);
    EXPECT_EQ(outputs->NoBoardMessage(), QString());
}

// Neither outputs object calls Reach here, so the texts have to come from the sections alone. The
// total adds the sections up, 8 + 2 = 10 lines, and only the section with ActiveLow=1 mentions its
// active level.
TEST_F(GpioOutputs, DescribeThemselvesByTheirLines)
{
    auto outputs = open("[HAT]\nKind=gpio\nChip=gpiochip1\nLines=0-7\nActiveLow=1\nChannels=1-8\n"
                        "[Pi]\nKind=gpio\nChip=gpiochip0\nLines=17,27\nChannels=9-10\n");
    const TOutputsDescription description = outputs->Description();
    EXPECT_EQ(windowtext::RunPanelText(description), u"GPIO: 10 линий"_s);
    EXPECT_EQ(windowtext::OutputsAboutText(description),
        u"Выходы: GPIO, 10 линий: HAT (gpiochip1 линии 0-7), Pi (gpiochip0 линии 17,27)"_s);
    EXPECT_EQ(description.Summary, u"GPIO, 10 линий, каналы 1-8, 9-10"_s);
    EXPECT_EQ(windowtext::OutputsDetails(description),
        u"HAT: gpiochip1 линии 0-7, активный уровень низкий, каналы 1-8\nPi: gpiochip0 линии 17,27, каналы 9-10"_s);
    auto eight = open("[HAT]\nKind=gpio\nChip=gpiochip1\nLines=0-7\nChannels=1-8\n");
    EXPECT_EQ(windowtext::RunPanelText(eight->Description()), u"GPIO: 8 линий"_s);
}

} // namespace
