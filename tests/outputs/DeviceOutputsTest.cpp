// The rules every kind driven from threads of its own shares: wishes that
// come faster than a device takes them are coalesced, the newest wins; a
// run's wishes end with it; the endings' waits are bounded whatever bound
// they are given; a failure span is told once, and told again when a run
// follows. The kind here is a recording one whose devices the test plays.
#include "outputs/DeviceOutputs.h"
#include "outputs/FailureSpan.h"
#include "outputs/OutputsTestSupport.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using outputstest::ImageOf;

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

TDeviceTimings shortTimings()
{
    TDeviceTimings timings;
    timings.SwitchOffBound = 30ms;
    return timings;
}

// A kind whose devices write only when the test says so; a device that
// hangs never confirms.
class TRecordingKind final : public TDeviceOutputs {
public:
    explicit TRecordingKind(std::size_t devices)
        : TDeviceOutputs(m_wishes, shortTimings(), nullptr), m_wishes(devices), m_written(devices, 0)
    { }

    QStringList Calls; // the kicks and the spans told again, in order
    std::vector<std::pair<std::size_t, TOutputImage>> Writes;
    std::vector<bool> Hanging = std::vector<bool>(8, false);

    QString Reach() override { return {}; }
    TOutputsDescription Description() const override { return {}; }

    // Device `device` takes the newest wish if one stands, as its thread
    // would; true when it wrote one.
    bool Take(std::size_t device)
    {
        return m_wishes.SendNewest(m_written[device], [&](const TOutputImage &image, std::uint64_t serial) {
            Writes.emplace_back(device, image);
            m_written[device] = serial;
            return true;
        });
    }
    outputs::TOutputWishes &Wishes() { return m_wishes; }

private:
    void Kick() override { Calls.append(u"kick"_s); }
    void TellFailuresAgain() override { Calls.append(u"tell again"_s); }
    bool WaitWrittenUntil(TClock::time_point deadline, std::optional<QString> *unanswered) override
    {
        outputs::TOutputWaiter waiter(m_written.size());
        QStringList names;
        for (std::size_t i = 0; i < m_written.size(); ++i) {
            if (!Hanging[i] && (Take(i) || !m_wishes.Wanted(m_written[i])))
                waiter.Answer(i, {});
            else
                names.append(u"device %1"_s.arg(i + 1));
        }
        const bool confirmed = waiter.WaitUntil(deadline);
        if (unanswered)
            *unanswered = names.join(u"; "_s);
        return confirmed;
    }

    outputs::TOutputWishes m_wishes;
    std::vector<std::uint64_t> m_written;
};

TEST(DeviceOutputs, WishesFasterThanADeviceAreCoalescedAndTheNewestWins)
{
    TRecordingKind kind(2);
    kind.BeginFollowing(ImageOf({1}));
    kind.Follow(ImageOf({2}));
    kind.Follow(ImageOf({3, 4}));
    EXPECT_EQ(kind.Calls, (QStringList {u"tell again"_s, u"kick"_s, u"kick"_s, u"kick"_s}));

    ASSERT_TRUE(kind.Take(0));
    EXPECT_FALSE(kind.Take(0)) << "the device holds the newest wish already";
    ASSERT_TRUE(kind.Take(1));
    ASSERT_EQ(kind.Writes.size(), 2U);
    EXPECT_EQ(kind.Writes[0].second, ImageOf({3, 4}));
    EXPECT_EQ(kind.Writes[1].second, ImageOf({3, 4}));
}

TEST(DeviceOutputs, ARunsWishesEndWithItAndFollowOutsideARunIsIgnored)
{
    TRecordingKind kind(1);
    kind.Follow(ImageOf({5}));
    EXPECT_TRUE(kind.Calls.isEmpty()) << "no run follows: nothing is kicked";
    EXPECT_FALSE(kind.Take(0));

    kind.BeginFollowing(ImageOf({1}));
    kind.EndFollowing();
    EXPECT_FALSE(kind.Take(0)) << "no write of the run comes after its end";
    kind.Follow(ImageOf({2}));
    EXPECT_FALSE(kind.Take(0));

    // Outside a run All off and a switch are wishes at once; a channel out
    // of range is none.
    kind.AllOff();
    ASSERT_TRUE(kind.Take(0));
    EXPECT_EQ(kind.Writes.back().second, TOutputImage {});
    kind.Calls.clear();
    kind.SwitchChannel(0, true);
    kind.SwitchChannel(MaxChannelNumber + 1, true);
    EXPECT_TRUE(kind.Calls.isEmpty());
    kind.SwitchChannel(7, true);
    ASSERT_TRUE(kind.Take(0));
    EXPECT_EQ(kind.Writes.back().second, ImageOf({7}));
}

TEST(DeviceOutputs, TheSwitchOffIsBoundedAndNamesTheDevicesThatDidNotConfirm)
{
    TRecordingKind kind(3);
    kind.BeginFollowing(ImageOf({1, 2}));
    kind.Hanging[1] = true;
    QElapsedTimer clock;
    clock.start();
    // However long the ending may wait, the kind waits no longer than its own bound.
    EXPECT_FALSE(kind.SwitchOffAndWait(10s));
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(kind.UnconfirmedMessage(), u"device 2"_s);
    EXPECT_FALSE(kind.Take(0)) << "device 1 wrote every output off, the newest wish";
    EXPECT_EQ(kind.Writes.back().second, TOutputImage {});

    kind.Hanging[1] = false;
    EXPECT_TRUE(kind.SwitchOffAndWait(10s));
    EXPECT_EQ(kind.UnconfirmedMessage(), QString());
}

TEST(DeviceOutputs, TheFaultsAreNamedTogetherAndOnlyThoseThatStand)
{
    TRecordingKind kind(3);
    EXPECT_EQ(kind.NoBoardMessage(), QString());
    kind.Wishes().SetFailure(0, u"Модуль «A»: не отвечает"_s);
    kind.Wishes().SetFailure(2, u"Модуль «C»: отказ"_s);
    EXPECT_EQ(kind.NoBoardMessage(), u"Модуль «A»: не отвечает; Модуль «C»: отказ"_s);
    // A kind that does not name the unconfirmed devices says its faults.
    kind.Wishes().SetFailure(0, {});
    EXPECT_EQ(kind.UnconfirmedMessage(), u"Модуль «C»: отказ"_s);
}

// One device's span, step by step on a driven clock: what each step does to
// whether the span is due, and whether telling it counts.
TEST(FailureSpan, IsToldOnceUntilAGoodWriteAndToldAgainWhenARunFollows)
{
    using TClock = outputs::TFailureSpan::TClock;
    const TClock::time_point t0 {};
    const auto span = 3000ms;
    outputs::TFailureSpan failure;

    EXPECT_FALSE(failure.Due(t0 + 10s, span)) << "no wish stands: no span";
    failure.Start(t0);
    failure.Start(t0 + 2s); // a span that runs is not restarted
    EXPECT_FALSE(failure.Due(t0 + 2999ms, span));
    ASSERT_TRUE(failure.Due(t0 + 3s, span));
    EXPECT_TRUE(failure.Tell());
    EXPECT_FALSE(failure.Due(t0 + 9s, span)) << "told once";
    EXPECT_FALSE(failure.Tell());

    // A run begins to follow: what was told between runs is told again.
    EXPECT_TRUE(failure.TellAgain());
    EXPECT_TRUE(failure.Due(t0 + 9s, span));
    EXPECT_TRUE(failure.Tell());
    EXPECT_FALSE(failure.TellAgain() && failure.TellAgain()) << "told again once a run";

    // A good write ends the run of failures; one with a newer wish standing
    // starts the next span from the write.
    failure.Written(t0 + 10s, true);
    EXPECT_FALSE(failure.Told());
    EXPECT_FALSE(failure.Due(t0 + 12s, span));
    EXPECT_TRUE(failure.Due(t0 + 13s, span));
    failure.Written(t0 + 13s, false);
    EXPECT_FALSE(failure.Due(t0 + 20s, span));

    // No wish waits any more: the span is dropped; a new wish starts its own.
    failure.Start(t0 + 20s);
    failure.Drop();
    EXPECT_FALSE(failure.Due(t0 + 30s, span));
    failure.Start(t0 + 30s);
    EXPECT_TRUE(failure.Due(t0 + 33s, span));
}

} // namespace
