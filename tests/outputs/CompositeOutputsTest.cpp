// Outputs of several kinds at once: every image, switch and ending reaches
// each kind; their texts and faults are told together; the switch-off's
// bound is the whole wait's. The kinds are recording stand-ins.
#include "outputs/CompositeOutputs.h"
#include "app/OutputsTexts.h"
#include "outputs/OutputsTestSupport.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <ostream>
#include <thread>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using outputstest::ImageOf;

// Google Test finds this printer by argument-dependent lookup, so it must stand in QString's own,
// global namespace and not in the unnamed one below; a failed comparison then shows the text in
// quotes.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// A kind that records what it was told and answers as it is set to.
class TRecordingKind final : public TChannelOutputs {
public:
    TOutputsDescription Described;
    QString Fault; // what Reach and NoBoardMessage say
    std::chrono::milliseconds SwitchOffTakes {0}; // how long its switch-off waits, up to the bound
    QStringList Calls;
    TOutputImage Image;
    // Stays at -1 until SwitchOffAndWait is called, so that a bound of zero can be told from no
    // call.
    std::chrono::milliseconds BoundGiven {-1};

    TOutputsDescription Description() const override { return Described; }
    QString Reach() override { return Fault; }
    QString NoBoardMessage() override { return Fault; }
    void SwitchChannel(int channel, bool on) override
    {
        Calls.append(u"switch %1 %2"_s.arg(channel).arg(on));
        // Channels count from 1 and the image's places from 0: channel 3 sets place 2. Nothing
        // checks the range here, and channel 0 would wrap to a huge index.
        Image.set(static_cast<std::size_t>(channel - 1), on);
    }
    void AllOff() override
    {
        Calls.append(u"all off"_s);
        Image.reset();
    }
    void BeginFollowing(const TOutputImage &image) override
    {
        Calls.append(u"begin"_s);
        Image = image;
    }
    void Follow(const TOutputImage &image) override
    {
        Calls.append(u"follow"_s);
        Image = image;
    }
    void EndFollowing() override { Calls.append(u"end"_s); }
    bool SwitchOffAndWait(std::chrono::milliseconds bound) override
    {
        Calls.append(u"switch off"_s);
        BoundGiven = bound;
        // Sleeps for the shorter of the two times, so the bound is kept even by a kind that would
        // take longer: with 10 s needed and 50 ms given it sleeps 50 ms and answers false. With
        // the default of zero it confirms at once.
        std::this_thread::sleep_for(std::min(bound, SwitchOffTakes));
        return SwitchOffTakes <= bound;
    }
};

// A kind of `devices` named "name (address)", the first with a detail.
TOutputsDescription described(
    const TKindNames &names, const std::vector<std::pair<QString, QString>> &devices, bool simulated = false)
{
    TOutputsKind kind;
    // Assigns only the names, which are the base part of the kind; the list of devices is filled
    // below.
    static_cast<TKindNames &>(kind) = names;
    TOutputsDescription d;
    d.Kind = kind.Kind;
    // The number is a fixed 1 whatever `devices` holds, which is why a test below expects "USB
    // HID, 1" of a kind with two boards.
    d.Summary = kind.Kind + u", 1"_s;
    for (const auto &[name, address] : devices)
        kind.Devices.push_back({name, address, u"1-8"_s, kind.Devices.empty() ? kind.Kind + u" details"_s : QString()});
    // The kind is moved away here, so everything read from it, such as its name and summary, has
    // to be taken before.
    d.Kinds.push_back(std::move(kind));
    d.Simulated = simulated;
    return d;
}

// Outputs owns both kinds; First and Second only point into it, so they are good for as long as
// Outputs lives.
struct Kinds {
    TRecordingKind *First;
    TRecordingKind *Second;
    std::unique_ptr<outputs::TCompositeOutputs> Outputs;
};

Kinds twoKinds()
{
    auto first = std::make_unique<TRecordingKind>();
    auto second = std::make_unique<TRecordingKind>();
    // The plain pointers are taken before the kinds are moved into the list; afterwards `first`
    // and `second` are null.
    Kinds kinds {first.get(), second.get(), nullptr};
    first->Described
        = described({u"Modbus TCP"_s, u"Modbus"_s, u"модуль"_s, u"модуля"_s, u"модулей"_s}, {{u"M"_s, u"h:502"_s}});
    second->Described = described({u"USB HID"_s, u"USB"_s, u"плата"_s, u"платы"_s, u"плат"_s},
        {{u"A"_s, u"USB AAAAA"_s}, {u"B"_s, u"USB BBBBB"_s}});
    // Filled by push_back, since an initializer list would have to copy the unique_ptrs.
    std::vector<std::unique_ptr<TChannelOutputs>> all;
    all.push_back(std::move(first));
    all.push_back(std::move(second));
    kinds.Outputs = std::make_unique<outputs::TCompositeOutputs>(std::move(all));
    return kinds;
}

// "all off" is expected twice: once from AllOff itself and once from SwitchOffAndWait, which tells
// the kinds to switch off before it waits for them. The images are compared before AllOff, which
// clears them.
TEST(CompositeOutputs, HandsEveryKindEverything)
{
    Kinds kinds = twoKinds();
    kinds.Outputs->SwitchChannel(3, true);
    kinds.Outputs->BeginFollowing(ImageOf({1, 9}));
    kinds.Outputs->Follow(ImageOf({2}));
    EXPECT_EQ(kinds.First->Image, ImageOf({2}));
    EXPECT_EQ(kinds.Second->Image, ImageOf({2}));
    kinds.Outputs->EndFollowing();
    kinds.Outputs->AllOff();
    EXPECT_TRUE(kinds.Outputs->SwitchOffAndWait(1000ms));
    const QStringList expected {
        u"switch 3 1"_s, u"begin"_s, u"follow"_s, u"end"_s, u"all off"_s, u"all off"_s, u"switch off"_s};
    EXPECT_EQ(kinds.First->Calls, expected);
    EXPECT_EQ(kinds.Second->Calls, expected);
}

TEST(CompositeOutputs, TellsTheKindsTogether)
{
    Kinds kinds = twoKinds();
    const TOutputsDescription d = kinds.Outputs->Description();
    EXPECT_EQ(d.Kind, u"Modbus TCP + USB HID"_s);
    // The count picks the word's form from the names given in twoKinds: 1 takes "модуль", 2 takes
    // "платы".
    EXPECT_EQ(windowtext::RunPanelText(d), u"Modbus: 1 модуль, USB: 2 платы"_s);
    EXPECT_EQ(windowtext::OutputsAboutText(d),
        u"Выходы: Modbus TCP, 1 модуль: M (h:502); USB HID, 2 платы: A (USB AAAAA), B (USB BBBBB)"_s);
    EXPECT_EQ(d.Summary, u"Modbus TCP, 1; USB HID, 1"_s);
    EXPECT_EQ(windowtext::OutputsDetails(d), u"Modbus TCP details\nUSB HID details"_s);
    EXPECT_EQ(windowtext::OutputsCaption(d), u"Управление каналами"_s);
    EXPECT_FALSE(d.Simulated);

    EXPECT_EQ(kinds.Outputs->Reach(), QString());
    // Only the second kind has a fault so far, so the joined text must be that fault alone, with
    // no separator left by the first kind's empty answer.
    kinds.Second->Fault = u"Плата «B» (USB BBBBB): не подключена"_s;
    EXPECT_EQ(kinds.Outputs->Reach(), kinds.Second->Fault);
    kinds.First->Fault = u"Модуль «M» (h:502): нет соединения"_s;
    EXPECT_EQ(kinds.Outputs->NoBoardMessage(), kinds.First->Fault + u"; "_s + kinds.Second->Fault);

    QStringList failed;
    QObject::connect(kinds.Outputs.get(), &TChannelOutputs::Failed, [&](const QString &m) { failed.append(m); });
    // Emitted by a kind, heard from the composite: the message must be passed on unchanged and
    // before emit returns, as no event loop runs here.
    emit kinds.Second->Failed(u"lost"_s);
    EXPECT_EQ(failed, QStringList({u"lost"_s}));
}

TEST(CompositeOutputs, ASimulatedKindIsShown)
{
    Kinds kinds = twoKinds();
    // Replaced after the composite was built, so this holds only while Description asks the kinds
    // at each call. One simulated kind of the two is enough to mark the whole.
    kinds.First->Described = described({u"LPT"_s, {}, {}, {}, {}}, {{u"LPT 1"_s, u"0x378"_s}}, true);
    const TOutputsDescription d = kinds.Outputs->Description();
    EXPECT_TRUE(d.Simulated);
    EXPECT_EQ(windowtext::OutputsCaption(d), u"Управление каналами — имитация платы"_s);
}

// Every kind is already switching off while the first is waited for: a
// kind that takes long leaves the next its share of the same bound.
TEST(CompositeOutputs, TheSwitchOffsBoundIsTheWholeWaits)
{
    Kinds kinds = twoKinds();
    kinds.First->SwitchOffTakes = 10s;
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_FALSE(kinds.Outputs->SwitchOffAndWait(200ms));
    // The first kind sleeps the full 200 ms; the other 150 ms are slack for a busy machine.
    EXPECT_LT(elapsed.elapsed(), 200 + 150);
    EXPECT_TRUE(kinds.Second->Calls.contains(u"all off"_s)) << "told before the first was waited for";
    // The first kind has used up the 200 ms, so about nothing is left; a composite that handed
    // each kind the whole bound would give 200 ms here and fail.
    EXPECT_LE(kinds.Second->BoundGiven, 50ms) << "what is left of the bound";
}

// Only the kinds that did not confirm are named; a kind that confirmed
// says nothing of itself, whatever fault it knows.
TEST(CompositeOutputs, OnlyTheKindsThatDidNotConfirmAreNamed)
{
    Kinds kinds = twoKinds();
    kinds.First->Fault = u"Модуль «A»: нет соединения"_s;
    kinds.Second->Fault = u"Плата «B»: не подключена"_s;
    kinds.Second->SwitchOffTakes = 10s;
    // The first kind confirms at once, the second sleeps out what is left of the 50 ms and answers
    // false. UnconfirmedMessage is asked after this wait because it tells of its result.
    EXPECT_FALSE(kinds.Outputs->SwitchOffAndWait(50ms));
    EXPECT_EQ(kinds.Outputs->UnconfirmedMessage(), u"Плата «B»: не подключена"_s);
}

} // namespace
