// A group's On and Off against the session alone: each channel of the group
// by the one channel's rule, the refusals a channel's command has, and the
// names handed over with the project.
#include "run/core/RunSession.h"

#include "platform/MmTimer.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Stands in for real outputs and records the switch commands that TRunSession sends, so the tests
// can tell what reached the outputs from what the session shows in its lamps. Only SwitchChannel
// is recorded; All off and the images followed in a run leave no trace. The fixture sets up five
// channels and three groups, and each test then commands a group or changes the names and checks
// the refusal, the lamps or this record.
class RecordingOutputs final : public TChannelOutputs {
public:
    std::vector<std::pair<int, bool>> switched;
    TOutputsDescription Description() const override { return {u"test"_s, {}, {}, true}; }
    QString Reach() override { return {}; }
    QString NoBoardMessage() override { return {}; }
    void SwitchChannel(int channel, bool on) override { switched.emplace_back(channel, on); }
    void AllOff() override { }
    void BeginFollowing(const TOutputImage &) override { }
    void Follow(const TOutputImage &) override { }
    void EndFollowing() override { }
    bool SwitchOffAndWait(std::chrono::milliseconds) override { return true; }
};

class GroupCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The clock is set for mmtimer as a whole, not for this session, so TearDown has to put
        // the real one back.
        mmtimer::useManualClock();
        // Five channels, channel 4 inactive.
        session.SetChannelCount(5);
        for (int n = 1; n <= 5; ++n)
            session.SetLamp(n, n == 4 ? csInactive : csOff);
        // The groups overlap the project to different degrees: the first has two usable channels
        // and the inactive 4, the second has 4 and a channel past the fifth, the third only
        // channels past it.
        session.SetNames(TChannelNames {{u"Насос 1"_s, u""_s, u""_s, u""_s, u""_s},
            {{u"Насосы"_s, {1, 2, 4}}, {u"Дальние"_s, {4, 50}}, {u"Чужие"_s, {60, 61}}}});
    }
    void TearDown() override
    {
        // Ends a run a test left going while the manual clock is still in place.
        session.Stop();
        mmtimer::useRealClock();
    }
    // Declared before the session, which is built on it and so must be destroyed first.
    RecordingOutputs outputs;
    TRunSession session {outputs};
};

TEST_F(GroupCommandsTest, SwitchesTheChannelsOfTheGroupThatMayBeSwitched)
{
    // Lower case on purpose: the group is found whatever the case of its name. The inactive
    // channel 4 is skipped without making the command a refusal.
    EXPECT_TRUE(session.PerformGroup(u"насосы"_s, true).Allowed());
    EXPECT_EQ(outputs.switched, (std::vector<std::pair<int, bool>> {{1, true}, {2, true}}));
    EXPECT_EQ(session.Lamps()[1], csOn);
    EXPECT_EQ(session.Lamps()[2], csOn);
    EXPECT_EQ(session.Lamps()[4], csInactive);
    EXPECT_TRUE(session.PerformGroup(u"Насосы"_s, false).Allowed());
    EXPECT_EQ(session.Lamps()[1], csOff);
}

// With 4 inactive and 50 outside the project, the refusal speaks of channel 4, the one the project
// has.
TEST_F(GroupCommandsTest, RefusesAsAChannelIsRefusedWhenNoneMayBeSwitched)
{
    const struct {
        const char16_t *group;
        TRunRefusal code;
        const char16_t *text;
    } cases[] = {
        {u"Дальние", TRunRefusal::InactiveChannel, u"Канал 4 неактивен."},
        {u"Чужие", TRunRefusal::NoChannel, u"В группе «Чужие» нет каналов проекта."},
        {u"Свет", TRunRefusal::NoGroup, u"Нет группы «Свет»."},
    };
    for (const auto &c : cases) {
        const TWhyNot why = session.PerformGroup(QString::fromUtf16(c.group), true);
        EXPECT_EQ(why.Code, c.code) << QString::fromUtf16(c.group).toStdString();
        EXPECT_EQ(why.Text, QString::fromUtf16(c.text));
    }
    EXPECT_TRUE(outputs.switched.empty());
}

TEST_F(GroupCommandsTest, RefusesDuringARun)
{
    session.SetTimetable({{1, 0, 5, 5}}, true);
    session.Start();
    // Forgets whatever the start itself may have switched, so the check below sees the group's
    // command alone.
    outputs.switched.clear();
    const TWhyNot why = session.PerformGroup(u"Насосы"_s, true);
    EXPECT_EQ(why.Code, TRunRefusal::SwitchDuringRun);
    EXPECT_TRUE(outputs.switched.empty());
}

TEST_F(GroupCommandsTest, NamesComeWithTheSnapshotAndTheirChangeIsTold)
{
    EXPECT_EQ(session.Snapshot().Names.Name(1), u"Насос 1"_s);
    int changed = 0;
    QObject::connect(&session, &TRunSession::ProjectChanged, [&] { ++changed; });
    // Equal names are not a change, so ProjectChanged stays silent; the empty set below does raise
    // it.
    session.SetNames(session.Names());
    EXPECT_EQ(changed, 0) << "the same names again";
    session.SetNames({});
    EXPECT_EQ(changed, 1);
    EXPECT_FALSE(session.Snapshot().Names.HasNames());
}

} // namespace
