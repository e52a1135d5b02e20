// The timeline window's behaviour: the hint and the line under the chart,
// zooming by buttons, keys and Ctrl+wheel within its limits, scrolling,
// tool tips, choosing a bar by mouse and keys, and what a screen reader reads.
#include "TimelineViewFixture.h"

#include "platform/widgets/AccessibleEvents.h"

#include <QAccessible>
#include <QAction>
#include <QHelpEvent>
#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QToolTip>
#include <QWheelEvent>

using namespace Qt::StringLiterals;
using timeline::Lamp;

namespace {

// Sends one vertical wheel turn straight to the target, by-passing the window system. The position
// is in the target's own coordinates and is mapped to the screen for the global one. The delta is
// Qt's angle delta in eighths of a degree, so 120 is one notch, positive away from the user.
void wheel(QWidget *target, QPoint at, int delta, Qt::KeyboardModifiers modifiers)
{
    QWheelEvent event(QPointF(at), QPointF(target->mapToGlobal(at)), QPoint(), QPoint(0, delta), Qt::NoButton,
        modifiers, Qt::NoScrollPhase, false);
    // sendEvent delivers synchronously, so the caller can check scale and scroll offset on the
    // next line without running the event loop.
    QCoreApplication::sendEvent(target, &event);
}

// Takes one window through three states in turn: no timetable yet, a timetable, an empty one. The
// last step matters because the chart page, the footer and the legend must be undone, not merely
// never shown.
TEST_F(TimelineViewTest, AHintStandsUntilATimetableComesAndAgainWhenItIsEmpty)
{
    auto *pages = window().findChild<QStackedWidget *>();
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(window().windowTitle(), u"Временная диаграмма"_s);
    EXPECT_EQ(pages->currentWidget(), window().Hint);
    EXPECT_FALSE(window().Hint->text().isEmpty());
    EXPECT_FALSE(window().Footer->isVisible());
    EXPECT_FALSE(window().Legend->isVisible());
    EXPECT_FALSE(window().ExportVisibleAction->isEnabled());

    show(timelinecases::ZeroDurations());
    EXPECT_EQ(pages->currentWidget(), &view());
    EXPECT_TRUE(window().Footer->isVisible());
    EXPECT_TRUE(window().Legend->isVisible());
    EXPECT_EQ(window().Footer->text(), u"Каналов вне расписания (неактивных или недостижимых): 1"_s);
    EXPECT_TRUE(window().ExportWholeAction->isEnabled());

    window().ShowTimetable({});
    EXPECT_EQ(pages->currentWidget(), window().Hint);
    EXPECT_FALSE(window().Footer->isVisible());
    EXPECT_FALSE(window().Legend->isVisible());
    // The layout is emptied too, so no rows of the former timetable linger behind the hint.
    EXPECT_EQ(view().CurrentLayout().rowCount(), 0);
}

// The legend under the chart: each colour a bar can have, drawn as a bar
// (its fill inside, its edge around), and what it means, in the order of a
// run: the plan, on, finished, not yet on.
TEST_F(TimelineViewTest, TheLegendTellsWhatEachColourOfABarMeans)
{
    show(timelinecases::TwoRows());
    const struct {
        Lamp lamp;
        QString meaning;
    } entries[] = {{Lamp::Plan, u"план, без прогона"_s}, {Lamp::On, u"включён"_s}, {Lamp::Finished, u"отработал"_s},
        {Lamp::NotYetOn, u"ещё не включался"_s}};
    QList<QLabel *> texts;
    // The swatches are labels as well, but carry a pixmap and no text. Skipping empty texts leaves
    // the meanings alone, in child order, which is the order the entries are compared in.
    for (QLabel *label : window().Legend->findChildren<QLabel *>())
        if (!label->text().isEmpty())
            texts << label;
    ASSERT_EQ(texts.size(), static_cast<qsizetype>(std::size(entries)));
    for (std::size_t i = 0; i < std::size(entries); ++i) {
        SCOPED_TRACE(entries[i].meaning.toStdString());
        EXPECT_EQ(texts[static_cast<qsizetype>(i)]->text(), entries[i].meaning);
        // The buddy link is what ties a meaning to its swatch; without it the two could be shown
        // side by side and still be mismatched here unnoticed.
        auto *swatch = qobject_cast<QLabel *>(texts[static_cast<qsizetype>(i)]->buddy());
        ASSERT_NE(swatch, nullptr);
        EXPECT_EQ(swatch->accessibleName(), entries[i].meaning);
        const QImage bar = swatch->pixmap().toImage();
        ASSERT_FALSE(bar.isNull());
        const QPoint middle(bar.width() / 2, bar.height() / 2);
        // The centre pixel samples the fill, and column 0 at half height samples the outline.
        // name() gives #rrggbb, so alpha takes no part in the comparison.
        EXPECT_EQ(bar.pixelColor(middle).name(), timeline::BarColor(entries[i].lamp).name());
        EXPECT_EQ(bar.pixelColor(0, middle.y()).name(), timeline::BarOutlineColor(entries[i].lamp).name());
        EXPECT_TRUE(swatch->isVisible());
    }
    // Every colour tells its meaning apart from the others.
    for (std::size_t i = 0; i < std::size(entries); ++i)
        for (std::size_t j = i + 1; j < std::size(entries); ++j)
            EXPECT_NE(std::pair(timeline::BarColor(entries[i].lamp), timeline::BarOutlineColor(entries[i].lamp)),
                std::pair(timeline::BarColor(entries[j].lamp), timeline::BarOutlineColor(entries[j].lamp)));
}

// The scale is in pixels per second. Its lower limit is the scale at which the whole timetable
// fits, so "fitted" and "zoomed out as far as possible" are the same state here.
TEST_F(TimelineViewTest, ZoomGoesByHalvesBetweenFitAllAndTheClosestAndTheButtonsFollow)
{
    show(timelinecases::LongestChain());
    const timeline::ZoomLimits limits = view().Limits();
    EXPECT_TRUE(view().Fitted());
    EXPECT_DOUBLE_EQ(view().PixelsPerSecond(), limits.minimum);
    EXPECT_DOUBLE_EQ(limits.maximum, timeline::MaxPixelsPerSecond);
    // The whole timetable fits: nothing to scroll sideways.
    EXPECT_EQ(view().horizontalScrollBar()->maximum(), 0);
    EXPECT_FALSE(window().ZoomOutAction->isEnabled());
    EXPECT_FALSE(window().FitAction->isEnabled());

    window().ZoomInAction->trigger();
    // One step multiplies the scale by 1.5, and a single step is enough to leave the fitted state
    // and make the chart wider than its area.
    EXPECT_DOUBLE_EQ(view().PixelsPerSecond(), limits.minimum * 1.5);
    EXPECT_FALSE(view().Fitted());
    EXPECT_TRUE(window().ZoomOutAction->isEnabled());
    EXPECT_TRUE(window().FitAction->isEnabled());
    EXPECT_GT(view().horizontalScrollBar()->maximum(), 0);

    // Unlimited, sixty steps would multiply the scale by 1.5^60, about 3.7e10. The exact equality
    // below shows that the last step is cut to the maximum rather than refused or overshot.
    for (int i = 0; i < 60; ++i)
        view().ZoomIn();
    EXPECT_DOUBLE_EQ(view().PixelsPerSecond(), limits.maximum);
    EXPECT_FALSE(window().ZoomInAction->isEnabled());

    window().FitAction->trigger();
    EXPECT_DOUBLE_EQ(view().PixelsPerSecond(), limits.minimum);
    EXPECT_TRUE(view().Fitted());
    // A step out at the lower limit must leave the scale where it is.
    view().ZoomOut();
    EXPECT_DOUBLE_EQ(view().PixelsPerSecond(), limits.minimum);
}

TEST_F(TimelineViewTest, PlusMinusAndCtrlZeroZoomFromTheKeyboard)
{
    show(timelinecases::LongestChain());
    view().setFocus();
    const double fit = view().PixelsPerSecond();
    QTest::keyClick(&view(), Qt::Key_Plus);
    EXPECT_DOUBLE_EQ(view().PixelsPerSecond(), fit * 1.5);
    // Equal counts as plus because on many keyboards they share a key, and plus would need Shift.
    // Two steps in give 1.5 * 1.5 = 2.25 times the fitted scale, and one minus returns to 1.5.
    QTest::keyClick(&view(), Qt::Key_Equal);
    EXPECT_DOUBLE_EQ(view().PixelsPerSecond(), fit * 1.5 * 1.5);
    QTest::keyClick(&view(), Qt::Key_Minus);
    EXPECT_DOUBLE_EQ(view().PixelsPerSecond(), fit * 1.5);
    QTest::keyClick(&view(), Qt::Key_0, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(view().PixelsPerSecond(), fit);
    EXPECT_TRUE(view().Fitted());
}

TEST_F(TimelineViewTest, CtrlWheelZoomsAboutThePointerAndTheWheelScrollsBothWays)
{
    show(timelinecases::LongestChain());
    QWidget *chart = view().viewport();
    // The point lies 200 pixels into the chart area, to the right of the row labels, in viewport
    // coordinates.
    const QPoint at(static_cast<int>(view().ChartArea().left()) + 200, 100);
    // Turns the fixed pointer position into a time: take off the chart area's left edge, add the
    // horizontal scroll, and let the layout convert that distance to seconds. It reads the view
    // afresh at each call, so it can be compared before and after a zoom.
    auto secondUnder = [&] {
        return view().CurrentLayout().secondAt(at.x() - view().ChartArea().left() + view().ScrollOffset().x());
    };
    for (int i = 0; i < 8; ++i)
        wheel(chart, at, 120, Qt::ControlModifier);
    // Eight notches make about 25.6 times the fitted scale. The tolerance is there because eight
    // multiplications and one pow() may round differently.
    EXPECT_NEAR(view().PixelsPerSecond(), view().Limits().minimum * std::pow(1.5, 8), 1e-12);
    const double second = secondUnder();
    wheel(chart, at, 120, Qt::ControlModifier);
    // The second under the pointer stays there, to a pixel.
    EXPECT_NEAR(secondUnder(), second, 1 / view().PixelsPerSecond());
    // Half notches add up.
    const double before = view().PixelsPerSecond();
    // A half notch of -60 must change nothing by itself; the second one completes -120 and gives
    // exactly one step out. Fine-grained wheels and touchpads send such small deltas.
    wheel(chart, at, -60, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(view().PixelsPerSecond(), before);
    wheel(chart, at, -60, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(view().PixelsPerSecond(), before / 1.5);

    const QPointF scroll = view().ScrollOffset();
    // Without a modifier a turn towards the user scrolls down and leaves the horizontal offset
    // alone, so the same saved offset still serves for the Shift check below.
    wheel(chart, at, -120, Qt::NoModifier);
    EXPECT_GT(view().ScrollOffset().y(), scroll.y());
    EXPECT_EQ(view().ScrollOffset().x(), scroll.x());
    wheel(chart, at, -120, Qt::ShiftModifier);
    EXPECT_GT(view().ScrollOffset().x(), scroll.x());
}

// A fitted view follows the window's width, while a view the user has zoomed keeps its scale.
TEST_F(TimelineViewTest, AResizedViewKeepsShowingEverythingUntilZoomed)
{
    show(timelinecases::TwoRows());
    const double narrow = view().PixelsPerSecond();
    window().resize(1000, 420);
    settle();
    EXPECT_GT(view().PixelsPerSecond(), narrow);
    // The scale has not just grown: it equals the new lower limit, so the view is still fitted at
    // the new width.
    EXPECT_DOUBLE_EQ(view().PixelsPerSecond(), view().Limits().minimum);

    show(timelinecases::LongestChain());
    view().ZoomIn();
    const double zoomed = view().PixelsPerSecond();
    // The window is made narrower on purpose. That lowers the fitted scale, so the zoomed scale
    // stays above the lower limit and nothing forces it to change.
    window().resize(700, 420);
    settle();
    EXPECT_DOUBLE_EQ(view().PixelsPerSecond(), zoomed);
}

TEST_F(TimelineViewTest, PointingAtABarTellsItsTimesAndItsPlaceInTheTable)
{
    show(timelinecases::TreeWithSiblings());
    // Rows count from 0 in display order and are not channel numbers: row 3 holds channel 4. The
    // assertion below pins that down before the text is compared.
    const timeline::Row &channel4 = view().CurrentLayout().row(3);
    ASSERT_EQ(channel4.channel, 4);
    // The start is derived: channel 1 finishes at 6 s, and a delay of 5 s gives 11 s; a duration
    // of 1 s gives the finish at 12 s.
    const QString expected = u"Канал 4\nСтарт: 11 с\nФиниш: 12 с\nДлительность: 1 с\nПосле канала: 1\nЗадержка: 5 с"_s;
    EXPECT_EQ(view().ToolTipAt(barCentre(3)), expected);
    // Its row label says the same; empty chart says nothing.
    EXPECT_EQ(view().ToolTipAt(QPoint(5, barCentre(3).y())), expected);
    EXPECT_EQ(view().ToolTipAt(QPoint(barCentre(3).x(), barCentre(3).y() + 200)), QString());

    // Goes through the real tool tip event as well, since ToolTipAt() alone would not show that
    // the view answers it. QToolTip's text is shared by the whole application, so it is hidden
    // again afterwards.
    QHelpEvent help(QEvent::ToolTip, barCentre(3), view().viewport()->mapToGlobal(barCentre(3)));
    QCoreApplication::sendEvent(view().viewport(), &help);
    EXPECT_EQ(QToolTip::text(), expected);
    QToolTip::hideText();
}

TEST_F(TimelineViewTest, ClickingABarOrItsLabelOrEnterOnTheChosenBarActivatesItsChannel)
{
    show(timelinecases::TreeWithSiblings());
    // The spy must exist before the first click, as it records only signals sent after it is made.
    QSignalSpy activated(&window(), &TTimelineWindow::ChannelActivated);
    QTest::mouseClick(view().viewport(), Qt::LeftButton, {}, barCentre(2));
    QTest::mouseClick(view().viewport(), Qt::LeftButton, {}, QPoint(5, barCentre(4).y()));
    // Beside a bar nothing is activated.
    QTest::mouseClick(view().viewport(), Qt::LeftButton, {}, QPoint(barCentre(3).x() + 150, barCentre(3).y()));
    ASSERT_EQ(activated.size(), 2);
    EXPECT_EQ(activated[0][0].toInt(), 2);
    EXPECT_EQ(activated[1][0].toInt(), 5);
    // Row 4 is still current, so the click beside the bar of row 3 did not move the choice either.
    EXPECT_EQ(view().CurrentRow(), 4);

    // Home goes to row 0 and Down to row 1, which is channel 3; End goes to row 4, channel 5.
    // Moving activates nothing: only Return and Space add to the count, from two to four.
    QTest::keyClick(&view(), Qt::Key_Home);
    QTest::keyClick(&view(), Qt::Key_Down);
    QTest::keyClick(&view(), Qt::Key_Return);
    QTest::keyClick(&view(), Qt::Key_End);
    QTest::keyClick(&view(), Qt::Key_Down); // stays on the last
    QTest::keyClick(&view(), Qt::Key_Space);
    ASSERT_EQ(activated.size(), 4);
    EXPECT_EQ(activated[2][0].toInt(), 3);
    EXPECT_EQ(activated[3][0].toInt(), 5);
}

TEST_F(TimelineViewTest, ChoosingABarScrollsItIntoView)
{
    show(timelinecases::LongestChain());
    // At 0.05 pixels per second the last bar, 6000 s long, is 300 pixels wide and starts 62100
    // pixels into the chart. Row 103 therefore needs scrolling both sideways and down.
    view().ZoomTo(0.05, view().ChartArea().left());
    view().SetCurrentRow(103);
    const QRectF bar = view().BarRectInViewport(103);
    EXPECT_TRUE(view().ChartArea().contains(bar)) << bar.x() << "," << bar.y();
    view().SetCurrentRow(0);
    EXPECT_TRUE(view().ChartArea().contains(view().BarRectInViewport(0)));
}

TEST_F(TimelineViewTest, AScreenReaderReadsEveryBarByNameWhereItIs)
{
    show(timelinecases::TreeWithSiblings());
    // The chart's interface belongs to the viewport, where the bars are drawn, and not to the
    // scroll area around it.
    QAccessibleInterface *chart = QAccessible::queryAccessibleInterface(view().viewport());
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->role(), QAccessible::Chart);
    EXPECT_EQ(chart->text(QAccessible::Name), u"Временная диаграмма"_s);
    // The chart is reached from the window down.
    QAccessibleInterface *scrollArea = QAccessible::queryAccessibleInterface(&view());
    ASSERT_NE(scrollArea, nullptr);
    EXPECT_GE(scrollArea->indexOfChild(chart), 0);

    // The names follow the rows, which are sorted neither by channel nor by start: channel 3
    // starts first, at 0 s, yet stands second.
    const QStringList names {
        u"Канал 1: 2–6 с"_s, u"Канал 3: 0–10 с"_s, u"Канал 2: 6–9 с"_s, u"Канал 4: 11–12 с"_s, u"Канал 5: 11–13 с"_s};
    ASSERT_EQ(chart->childCount(), names.size());
    for (int i = 0; i < chart->childCount(); ++i) {
        QAccessibleInterface *bar = chart->child(i);
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->text(QAccessible::Name), names[i]);
        EXPECT_EQ(bar->role(), QAccessible::ListItem);
        // Interfaces are compared by pointer here and below, so the chart must hand out the same
        // object for a row each time it is asked.
        EXPECT_EQ(bar->parent(), chart);
        EXPECT_EQ(chart->indexOfChild(bar), i);
        // Accessible rectangles are in screen coordinates, so the bar's viewport rectangle is
        // mapped before comparing. Its centre must lead back to the same bar through childAt().
        const QRect rect = bar->rect();
        EXPECT_EQ(
            rect.topLeft(), view().viewport()->mapToGlobal(view().BarRectInViewport(i).toAlignedRect().topLeft()));
        EXPECT_EQ(chart->childAt(rect.center().x(), rect.center().y()), bar);
        EXPECT_FALSE(bar->state().offscreen);
        // Without a run there is no lamp state to tell, so the description stays empty.
        EXPECT_EQ(bar->text(QAccessible::Description), QString());
    }

    view().SetCurrentRow(2);
    EXPECT_TRUE(chart->child(2)->state().selected);
    EXPECT_FALSE(chart->child(1)->state().selected);
    // The selection stands without focus, but focusChild() is asked only once the view has the
    // keyboard focus.
    view().setFocus();
    EXPECT_EQ(chart->focusChild(), chart->child(2));

    // Lamps are listed by row, and fit second 7: channel 1 (2–6 s) has finished, channels 3 (0–10
    // s) and 2 (6–9 s) are on, channels 4 and 5 wait for second 11.
    view().SetRun(timeline::RunState {true, 7, {Lamp::Finished, Lamp::On, Lamp::On, Lamp::NotYetOn, Lamp::NotYetOn}});
    EXPECT_EQ(chart->text(QAccessible::Description), u"Прогон: секунда 7"_s);
    EXPECT_EQ(chart->child(0)->text(QAccessible::Description), u"отработал"_s);
    EXPECT_EQ(chart->child(1)->text(QAccessible::Description), u"включён"_s);
    EXPECT_EQ(chart->child(3)->text(QAccessible::Description), u"ещё не включался"_s);
}

TEST_F(TimelineViewTest, BarsScrolledOutOfSightAreOffscreenForTheReader)
{
    show(timelinecases::LongestChain());
    QAccessibleInterface *chart = QAccessible::queryAccessibleInterface(view().viewport());
    ASSERT_EQ(chart->childCount(), 104);
    EXPECT_EQ(chart->child(103)->text(QAccessible::Name), u"Канал 104: 1242000–1248000 с"_s);
    // The fitted chart has nothing to scroll sideways, so only the vertical position decides which
    // of the 104 bars are in sight.
    EXPECT_FALSE(chart->child(0)->state().offscreen);
    EXPECT_TRUE(chart->child(103)->state().offscreen);
    view().SetCurrentRow(103);
    EXPECT_TRUE(chart->child(0)->state().offscreen);
    EXPECT_FALSE(chart->child(103)->state().offscreen);
}

TEST_F(TimelineViewTest, TheReaderIsToldOfANewTimetableOfLampsThatChangeAndOfTheChosenBar)
{
    std::vector<std::pair<QAccessible::Event, int>> events;
    // The sink refers to the local list, so it has to be cleared before the test returns. Events
    // of other widgets in the window are dropped.
    AccessibleEvents::setSink([&](QAccessibleEvent &event) {
        if (event.object() == view().viewport())
            events.emplace_back(event.type(), event.child());
    });
    show(timelinecases::TwoRows());
    // Child -1 stands for the chart itself, other numbers for rows. A new timetable is told once,
    // as a reorder of the whole chart, not bar by bar.
    EXPECT_EQ(events, (std::vector<std::pair<QAccessible::Event, int>> {{QAccessible::ObjectReorder, -1}}));

    events.clear();
    view().SetRun(timeline::RunState {true, 0, {Lamp::On, Lamp::NotYetOn}});
    view().SetRun(timeline::RunState {true, 1, {Lamp::On, Lamp::NotYetOn}});
    view().SetRun(timeline::RunState {true, 5, {Lamp::Finished, Lamp::On}});
    view().SetRun(timeline::RunState {true, 5, {Lamp::Finished, Lamp::On}}); // no change, no word
    // Seven events from four calls. The first gives the chart and both bars, which had no lamps
    // before; the second gives the chart alone, as only the second moved on; the third gives all
    // three again; the fourth gives none.
    EXPECT_EQ(events,
        (std::vector<std::pair<QAccessible::Event, int>> {{QAccessible::DescriptionChanged, -1},
            {QAccessible::DescriptionChanged, 0}, {QAccessible::DescriptionChanged, 1},
            {QAccessible::DescriptionChanged, -1}, {QAccessible::DescriptionChanged, -1},
            {QAccessible::DescriptionChanged, 0}, {QAccessible::DescriptionChanged, 1}}));

    events.clear();
    // Focus is taken away first so that the choice is expected as a selection event and nothing
    // else.
    view().clearFocus();
    view().SetCurrentRow(1);
    EXPECT_EQ(events, (std::vector<std::pair<QAccessible::Event, int>> {{QAccessible::Selection, 1}}));
    AccessibleEvents::setSink({});
}

} // namespace
