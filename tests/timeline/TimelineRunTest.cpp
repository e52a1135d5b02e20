// The timeline follows a run tick by tick on the driven clock: the playhead
// at the second handled last, each bar in its lamp's colour, the playhead
// back at 0 when Cycle restarts the pass, and the plan again after Stop or
// the end of the run. Checked on the view's state and on its pixels.
#include "mainform/RunFixture.h"

#include "app/Artwork.h"

#include "app/timetable/TimelinePainter.h"
#include "app/timetable/TimelineView.h"
#include "app/timetable/TimelineWindow.h"

#include <QImage>

#include <optional>

using timeline::Lamp;

namespace {

// What the timeline shows: no playhead (nullopt) and plan colours when no run goes.
struct Shown {
    std::optional<std::int64_t> playhead;
    std::vector<Lamp> lamps;
    friend bool operator==(const Shown &, const Shown &) = default;
};

void PrintTo(const Shown &s, std::ostream *os)
{
    *os << "{playhead " << (s.playhead ? std::to_string(*s.playhead) : std::string("none")) << ", lamps";
    for (Lamp lamp : s.lamps)
        *os << ' ' << static_cast<int>(lamp);
    *os << '}';
}

const Shown Plan {std::nullopt, {Lamp::Plan, Lamp::Plan}};

struct Step {
    int seconds; // driven-clock seconds before looking
    Shown expected;
};

class TimelineRunTest : public RunTest {
protected:
    void SetUp() override
    {
        RunTest::SetUp();
        createAndBuild(twoRowExample());
        form().ItemTimeline->trigger();
        form().Timeline->resize(600, 300);
        processEvents();
    }

    TTimelineView &view() { return *form().Timeline->View; }

    // The state the view holds, and the same read back from its pixels.
    Shown shown()
    {
        const timeline::RunState &run = view().Run();
        Shown fromState {run.running ? std::optional(run.playhead) : std::nullopt, {}};
        for (int row = 0; row < 2; ++row)
            fromState.lamps.push_back(run.running ? run.lamps[static_cast<std::size_t>(row)] : Lamp::Plan);

        const QImage image = view().viewport()->grab().toImage();
        Shown fromPixels {std::nullopt, {}};
        for (int row = 0; row < 2; ++row) {
            const QColor c = image.pixelColor(view().BarRectInViewport(row).center().toPoint());
            std::optional<Lamp> lamp;
            for (Lamp l : {Lamp::Plan, Lamp::NotYetOn, Lamp::On, Lamp::Finished})
                if (timeline::BarColor(l) == c)
                    lamp = l;
            fromPixels.lamps.push_back(lamp.value_or(Lamp::Plan));
            EXPECT_TRUE(lamp.has_value()) << "row " << row << " shows " << c.name().toStdString();
        }
        // The playhead, looked for in the axis's lower part over every second of the timetable.
        const timeline::Layout &layout = view().CurrentLayout();
        const int y = static_cast<int>(view().ChartArea().top()) - 4;
        const double left = view().ChartArea().left() - view().ScrollOffset().x();
        for (std::int64_t second = 0; second <= layout.lastSecond(); ++second) {
            const int x = static_cast<int>(std::lround(left + layout.x(second)));
            if (image.pixelColor(x, y) == timeline::PlayheadColor()
                && image.pixelColor(x - 1, y) == timeline::PlayheadColor())
                fromPixels.playhead = second;
        }
        // A run that cannot end goes on past the timetable's last second, off the chart.
        Shown onChart = fromState;
        if (onChart.playhead && *onChart.playhead > layout.lastSecond())
            onChart.playhead.reset();
        EXPECT_EQ(fromPixels, onChart) << "the pixels differ from the state";
        return fromState;
    }

    void play(const std::vector<Step> &steps)
    {
        int elapsed = 0;
        for (const Step &step : steps) {
            second(step.seconds);
            elapsed += step.seconds;
            EXPECT_EQ(shown(), step.expected) << "after " << elapsed << " s";
        }
    }
};

TEST_F(TimelineRunTest, ThePlayheadAndTheLampsFollowEveryTickToTheEndOfTheRun)
{
    EXPECT_EQ(shown(), Plan);
    form().ItemRunClick();
    EXPECT_EQ(shown(), (Shown {0, {Lamp::On, Lamp::NotYetOn}}));
    // Channel 1: 0..5, channel 2: 5..8.
    const std::vector<Step> steps {
        {1, {1, {Lamp::On, Lamp::NotYetOn}}},
        {1, {2, {Lamp::On, Lamp::NotYetOn}}},
        {2, {4, {Lamp::On, Lamp::NotYetOn}}},
        {1, {5, {Lamp::Finished, Lamp::On}}},
        {2, {7, {Lamp::Finished, Lamp::On}}},
        {1, Plan}, // second 8: the run ends
        {2, Plan},
    };
    play(steps);
    EXPECT_FALSE(form().Session.Running());
}

// Each bar says in its colours what its channel's lamp in the state grid says
// at that second: the lamp's colour is the bar's fill or its edge, and no bar
// of an active channel wears the grey of an inactive lamp.
TEST_F(TimelineRunTest, EachBarSaysWhatItsChannelsLampSays)
{
    form().ItemRunClick();
    for (int elapsed = 0; elapsed < 8; ++elapsed) {
        const QImage image = view().viewport()->grab().toImage();
        for (int row = 0; row < 2; ++row) {
            const int channel = view().Timetable().rows[static_cast<std::size_t>(row)].channel;
            const std::int32_t state = form().Session.Lamps()[static_cast<std::size_t>(channel)];
            ASSERT_NE(state, csInactive);
            const QColor lamp = LampColor(state == csOn ? LampLook::Lit : LampLook::Dark);
            const QRect bar = view().BarRectInViewport(row).toRect();
            const QColor fill = image.pixelColor(bar.center());
            const QColor edge = image.pixelColor(bar.left(), bar.center().y());
            SCOPED_TRACE(testing::Message() << "second " << elapsed << ", channel " << channel);
            EXPECT_TRUE(fill == lamp || edge == lamp) << fill.name().toStdString() << ' ' << edge.name().toStdString();
            const std::string grey = LampColor(LampLook::Unlit).name().toStdString();
            EXPECT_NE(fill.name().toStdString(), grey);
            EXPECT_NE(edge.name().toStdString(), grey);
        }
        second(1);
    }
}

TEST_F(TimelineRunTest, ACycleRestartSendsThePlayheadBackToTheStart)
{
    form().ItemCycleClick();
    form().ItemRunClick();
    const std::vector<Step> steps {
        {7, {7, {Lamp::Finished, Lamp::On}}},
        // The tick of second 8 ends the pass: nothing of the next pass has begun.
        {1, {0, {Lamp::NotYetOn, Lamp::NotYetOn}}},
        {1, {0, {Lamp::On, Lamp::NotYetOn}}},
        {1, {1, {Lamp::On, Lamp::NotYetOn}}},
        // A later pass lasts a second longer: second 6 is handled 15 s after Start.
        {5, {6, {Lamp::Finished, Lamp::On}}},
    };
    play(steps);
    EXPECT_TRUE(form().Session.Running());
}

TEST_F(TimelineRunTest, PauseHoldsThePlayheadAndStopReturnsToThePlan)
{
    form().ItemRunClick();
    second(3);
    form().ItemPauseClick();
    second(4); // no tick while paused
    EXPECT_EQ(shown(), (Shown {3, {Lamp::On, Lamp::NotYetOn}}));
    form().ItemRunClick();
    second(3);
    EXPECT_EQ(shown(), (Shown {6, {Lamp::Finished, Lamp::On}}));
    form().ItemStopClick();
    EXPECT_EQ(shown(), Plan);
    // A new run starts from second 0 again.
    form().ItemRunClick();
    EXPECT_EQ(shown(), (Shown {0, {Lamp::On, Lamp::NotYetOn}}));
}

TEST_F(TimelineRunTest, AllOffDuringARunShowsTheOnChannelsFinishedAtOnce)
{
    form().ItemRunClick();
    second(2);
    ASSERT_EQ(shown(), (Shown {2, {Lamp::On, Lamp::NotYetOn}}));
    form().N6->trigger();
    EXPECT_EQ(shown(), (Shown {2, {Lamp::Finished, Lamp::NotYetOn}}));
    second(1);
    // Channel 1 went off early; it is never counted, so the run goes on past second 8.
    EXPECT_EQ(shown(), (Shown {3, {Lamp::Finished, Lamp::NotYetOn}}));
    second(6);
    EXPECT_EQ(shown(), (Shown {9, {Lamp::Finished, Lamp::Finished}}));
    EXPECT_TRUE(form().Session.Running());
}

} // namespace
