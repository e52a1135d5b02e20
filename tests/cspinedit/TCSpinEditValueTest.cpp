// How the spin edit reads, clamps, steps and reports its value.
#include "platform/widgets/TCSpinEdit.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QStyleOptionSpinBox>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <climits>
#include <ostream>

using namespace Qt::StringLiterals;

namespace {

// Reaches the arrow buttons' places the way the style lays them out.
class ProbedSpinEdit : public TCSpinEdit {
public:
    using TCSpinEdit::TCSpinEdit;
    // Returns the middle of a button in the field's own coordinates, taken from the current size
    // and style. Call it after the field has been resized. The class derives from the spin edit
    // because initStyleOption is protected.
    QPoint centreOf(QStyle::SubControl control) const
    {
        QStyleOptionSpinBox option;
        initStyleOption(&option);
        return style()->subControlRect(QStyle::CC_SpinBox, &option, control, this).center();
    }
};

// The New project dialog's channel count field.
void setCountRange(TCSpinEdit &field)
{
    // A fresh field shows 0, so the new minimum moves it to 1. Tests that need another start value
    // set it after this call.
    field.setMaxValue(104);
    field.setMinValue(1);
}

// A text and the value it reads as in the range 1 to 104.
struct TextCase {
    const char *text;
    int value;
};

void PrintTo(const TextCase &c, std::ostream *os)
{
    *os << '"' << c.text << "\" -> " << c.value;
}

class SpinEditText : public ::testing::TestWithParam<TextCase> { };

// The value is worked out from the text and clamped, while the text stays: "200" reads as 104 and
// still shows 200.
TEST_P(SpinEditText, SetTextReadsAsClampedIntegerOrMinimum)
{
    TCSpinEdit field;
    setCountRange(field);
    field.setText(QString::fromLatin1(GetParam().text));
    EXPECT_EQ(field.Value(), GetParam().value);
    // Reading does not rewrite what stands in the field.
    EXPECT_EQ(field.text(), QString::fromLatin1(GetParam().text));
}

TEST_P(SpinEditText, TypedTextReadsTheSame)
{
    TCSpinEdit field;
    setCountRange(field);
    // Cleared first, because keys would otherwise be added to the value already shown.
    field.setText(QString());
    QTest::keyClicks(&field, QString::fromLatin1(GetParam().text));
    EXPECT_EQ(field.text(), QString::fromLatin1(GetParam().text)) << "nothing typed is refused";
    EXPECT_EQ(field.Value(), GetParam().value);
}

// Both "$10" and "0x1F" are read as hexadecimal, 16 and 31. The largest int, 2147483647, is a
// number and clamps to 104, but 2147483648 no longer fits, counts as no number and gives the
// minimum 1.
INSTANTIATE_TEST_SUITE_P(Count1To104, SpinEditText,
    ::testing::Values(TextCase {"50", 50}, TextCase {"104", 104}, TextCase {"1", 1}, TextCase {"200", 104},
        TextCase {"0", 1}, TextCase {"-3", 1}, TextCase {"abc", 1}, TextCase {"", 1}, TextCase {"+7", 7},
        TextCase {"-", 1}, TextCase {"1.5", 1}, TextCase {"12a", 1}, TextCase {"$10", 16}, TextCase {"0x1F", 31},
        TextCase {"2147483647", 104}, TextCase {"2147483648", 1}, TextCase {"-2147483648", 1}));

// Unlike setText, setValue clamps before it shows, so the text and the value agree at once.
TEST(SpinEdit, SetValueClampsAndShows)
{
    const struct {
        int put;
        int shown;
    } cases[] = {{50, 50}, {1, 1}, {104, 104}, {0, 1}, {-7, 1}, {105, 104}, {INT_MIN, 1}, {INT_MAX, 104}};
    for (const auto &c : cases) {
        TCSpinEdit field;
        setCountRange(field);
        field.setValue(c.put);
        EXPECT_EQ(field.Value(), c.shown) << c.put;
        EXPECT_EQ(field.text(), QString::number(c.shown)) << c.put;
    }
}

// Setting a bound re-reads the text and shows the value that fits the new range. "abc" reads as
// the minimum, so a new maximum of 50 turns it into "1". A bound that crosses the other one drags
// it along and leaves a range of a single value.
TEST(SpinEdit, NewRangeBringsTheShownValueIntoIt)
{
    // Selects which of the two setters gets the limit.
    enum class Bound { Min, Max };
    const struct {
        const char *text;
        Bound bound;
        int limit;
        int min, max;
        const char *shown;
    } cases[] = {
        {"100", Bound::Max, 8, 1, 8, "8"}, // the Change dialog narrows start-after first
        {"5", Bound::Max, 8, 1, 8, "5"}, {"5", Bound::Min, 10, 10, 104, "10"}, {"abc", Bound::Max, 50, 1, 50, "1"},
        {"50", Bound::Min, 200, 200, 200, "200"}, // the maximum follows a higher minimum
        {"50", Bound::Max, -5, -5, -5, "-5"}, // and the minimum a lower maximum
    };
    for (const auto &c : cases) {
        TCSpinEdit field;
        setCountRange(field);
        field.setText(QString::fromLatin1(c.text));
        if (c.bound == Bound::Min)
            field.setMinValue(c.limit);
        else
            field.setMaxValue(c.limit);
        EXPECT_EQ(field.MinValue(), c.min) << c.text << " / " << c.limit;
        EXPECT_EQ(field.MaxValue(), c.max) << c.text << " / " << c.limit;
        EXPECT_EQ(field.text(), QString::fromLatin1(c.shown)) << c.text << " / " << c.limit;
    }
}

TEST(SpinEdit, ValueChangedFollowsEveryChangeOfTheValue)
{
    TCSpinEdit field;
    setCountRange(field);
    field.setValue(50);
    // Attached after the field is at 50, so the changes made while setting it up are not recorded.
    QSignalSpy spy(&field, &TCSpinEdit::valueChanged);

    field.setValue(50); // no change
    field.setText(u"+50"_s); // the same value in other words
    field.setValue(60);
    field.setText(u"abc"_s);
    // The text "abc" reads as 1, so one step up gives 2.
    field.stepBy(1);
    field.setText(u"100"_s);
    field.setMaxValue(90);

    QList<int> seen;
    for (const QList<QVariant> &args : spy)
        seen << args.at(0).toInt();
    // The signal follows the value and not the text: 50 set again and "+50" send nothing, "abc"
    // sends 1, and the narrower maximum sends 90 without a call to setValue.
    EXPECT_EQ(seen, (QList<int> {60, 1, 2, 100, 90}));
}

// The ways to make a step: the arrow keys, the arrow buttons and a direct call. They have to give
// equal results.
enum class Driver { Keys, Buttons, StepBy };

// The start is a text and not a number, so that stepping from unreadable or out-of-range text can
// be tried as well.
struct StepCase {
    const char *start;
    int increment;
    int steps; // up when positive, down when negative
    int result;
};

void PrintTo(const StepCase &c, std::ostream *os)
{
    *os << '"' << c.start << "\" " << (c.steps > 0 ? "+" : "") << c.steps << " x " << c.increment << " -> " << c.result;
}

void PrintTo(Driver d, std::ostream *os)
{
    *os << (d == Driver::Keys ? "keys" : d == Driver::Buttons ? "buttons" : "stepBy");
}

class SpinEditStep : public ::testing::TestWithParam<std::tuple<StepCase, Driver>> { };

// Makes the steps one at a time, so a bound can be met on the way: 103 with three steps up reaches
// 104 and stays there.
TEST_P(SpinEditStep, StepsByTheIncrementAndStopsAtTheBounds)
{
    const auto &[c, driver] = GetParam();
    QWidget window;
    auto *field = new ProbedSpinEdit(&window);
    setCountRange(*field);
    field->setIncrement(c.increment);
    // The size is set before any button is located, since the buttons' places depend on it.
    field->resize(49, field->sizeHint().height());
    window.show();
    field->setText(QString::fromLatin1(c.start));

    const bool up = c.steps > 0;
    for (int i = 0; i < std::abs(c.steps); ++i) {
        switch (driver) {
        case Driver::Keys:
            QTest::keyClick(field, up ? Qt::Key_Up : Qt::Key_Down);
            break;
        case Driver::Buttons:
            QTest::mouseClick(
                field, Qt::LeftButton, {}, field->centreOf(up ? QStyle::SC_SpinBoxUp : QStyle::SC_SpinBoxDown));
            break;
        case Driver::StepBy:
            field->stepBy(up ? 1 : -1);
            break;
        }
    }
    EXPECT_EQ(field->Value(), c.result);
    // A step always leaves a plain number in the field, even when the value did not move: "abc"
    // with one step down becomes "1".
    EXPECT_EQ(field->text(), QString::number(c.result));
}

// Runs twelve step cases with each of the three drivers. A start out of range is clamped before
// the step, so "200" goes down to 103 and not 199. A step that would pass a bound stops on it: 102
// + 5 gives 104, and 3 - 5 gives 1.
INSTANTIATE_TEST_SUITE_P(Count1To104, SpinEditStep,
    ::testing::Combine(
        ::testing::Values(StepCase {"50", 1, 1, 51}, StepCase {"50", 1, -1, 49}, StepCase {"103", 1, 3, 104},
            StepCase {"104", 1, 1, 104}, StepCase {"2", 1, -3, 1}, StepCase {"1", 1, -1, 1}, StepCase {"abc", 1, 1, 2},
            StepCase {"abc", 1, -1, 1}, StepCase {"200", 1, -1, 103}, StepCase {"10", 5, 1, 15},
            StepCase {"102", 5, 1, 104}, StepCase {"3", 5, -1, 1}),
        ::testing::Values(Driver::Keys, Driver::Buttons, Driver::StepBy)));

// Qt's own spin boxes move by ten steps on these keys, while this field keeps its text.
TEST(SpinEdit, PageKeysDoNotStep)
{
    TCSpinEdit field;
    setCountRange(field);
    field.setValue(50);
    QTest::keyClick(&field, Qt::Key_PageUp);
    QTest::keyClick(&field, Qt::Key_PageDown);
    EXPECT_EQ(field.text(), u"50"_s);
}

TEST(SpinEdit, ReadOnlyFieldDoesNotStep)
{
    TCSpinEdit field;
    setCountRange(field);
    field.setValue(50);
    field.setReadOnly(true);
    QTest::keyClick(&field, Qt::Key_Up);
    EXPECT_EQ(field.Value(), 50);
}

// The width grows with the font, 49 at 8 points and twice that at 16. The height only has to be
// positive, as it depends on the font and style in use.
TEST(SpinEdit, SizeHintIs49PixelsWideAtEightPoints)
{
    const struct {
        qreal pointSize;
        int width;
    } cases[] = {{8, 49}, {16, 98}};
    for (const auto &c : cases) {
        TCSpinEdit field;
        QFont font = field.font();
        font.setPointSizeF(c.pointSize);
        field.setFont(font);
        EXPECT_EQ(field.sizeHint().width(), c.width) << c.pointSize;
        EXPECT_GT(field.sizeHint().height(), 0);
    }
}

// A field without any setup runs from 0 to 100. Its value can also be read by name through Qt's
// property system.
TEST(SpinEdit, DefaultsAreAZeroBasedFieldSteppingByOne)
{
    TCSpinEdit field;
    EXPECT_EQ(field.MinValue(), 0);
    EXPECT_EQ(field.MaxValue(), 100);
    EXPECT_EQ(field.Increment(), 1);
    EXPECT_EQ(field.text(), u"0"_s);
    EXPECT_EQ(field.property("value").toInt(), 0);
}

} // namespace
