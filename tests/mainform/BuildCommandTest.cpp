// The Build command through the real window: its two messages, what the result
// list holds after each outcome, the page brought to the front, Start, and the
// hourglass; the result rows read back from ListView2 as the user sees them.
#include "BuildGridSelectionSupport.h"
#include "support/MainFormFixture.h"

#include "platform/MmTimer.h"
#include "platform/widgets/MessageBox.h"

#include <QAction>
#include <QEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QImage>
#include <QScreen>
#include <QTabWidget>
#include <QToolBar>

#include <functional>
#include <optional>
#include <string>

using namespace Qt::StringLiterals;
using namespace build_grid_selection;

namespace {

// A check box changed and taken over, as a click in the table takes it over.
void setActive(TMainForm &f, int row, bool active)
{
    f.ListView1->SetChecked(row, active);
    f.ListView1Click();
}

// Fields are duration, channel to start after, delay and active flag. Channel 1 starts at 0 and
// runs 5, so it ends at 5; channel 2 waits 1 more and runs from 6 to 9; channel 3 follows at once,
// from 9 to 11. The text rows give channel, start, finish and duration.
const std::vector<ProjectRow> chain = {{5, 0, 0, 1}, {3, 1, 1, 1}, {2, 2, 0, 1}};
const std::vector<TextRow> chainRows
    = {textRow("1", "0", "5", "5"), textRow("2", "6", "9", "3"), textRow("3", "9", "11", "2")};

const char *const allOff = "Все каналы выключены.";
const char *const noneAfterZero = "Хотя бы один канал должен запускаться после 0 канала.";

// One run of Build: the project, what happens before the command, and what the window must show
// afterwards.
struct OutcomeCase {
    std::string name;
    std::vector<ProjectRow> rows;
    bool buildFirst; // an earlier build, then back to the editing page
    std::function<void(TMainForm &)> edit; // what the user changes before this Build
    const char *message; // nullptr: no message
    // The complete contents of the result list after Build, including rows kept from an earlier
    // one.
    std::vector<TextRow> resultRows;
    bool resultPage;
    // A Build that ends in a message leaves Start as it was, so this is true after an earlier
    // build even where the result list is expected to be empty.
    bool startEnabled;
};

void PrintTo(const OutcomeCase &c, std::ostream *os)
{
    *os << c.name;
}

class BuildOutcomeTest : public MainFormTest, public ::testing::WithParamInterface<OutcomeCase> { };

TEST_P(BuildOutcomeTest, MessageRowsPageAndStart)
{
    const OutcomeCase &c = GetParam();
    createForms();
    loadRows(c.rows);
    TMainForm &f = form();
    if (c.buildFirst) {
        f.ButBuildClick();
        ASSERT_EQ(f.ListView2->Count(), 3);
        f.PageControl1->setCurrentWidget(f.TabSheet1);
    }
    if (c.edit)
        c.edit(f);
    const bool saveBefore = f.ButSave->isEnabled();
    const auto statesBefore = f.Session.Lamps();
    const auto flagsBefore = f.ActiveFlags;
    MessageBox::takeShown();

    f.ButBuildClick();

    const QList<MessageBox::Shown> boxes = MessageBox::takeShown();
    if (c.message) {
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes[0].kind, MessageBox::Information);
        EXPECT_EQ(boxes[0].text, QString::fromUtf8(c.message));
        EXPECT_EQ(boxes[0].buttons, (QList<MessageBox::Button> {MessageBox::Yes}));
    } else {
        EXPECT_TRUE(boxes.isEmpty());
    }
    EXPECT_EQ(textRows(f.ListView2), c.resultRows);
    EXPECT_EQ(f.PageControl1->currentWidget(), c.resultPage ? f.TabSheet2 : f.TabSheet1);
    // The page's own handler ran when the result page came to the front.
    EXPECT_EQ(f.StatusText(1), c.resultPage ? u"Просмотр результатов"_s : u"Редактирование"_s);
    EXPECT_EQ(f.ToolBar3->isEnabled(), !c.resultPage);
    EXPECT_EQ(f.DrawGrid1->isEnabled(), !c.resultPage);
    EXPECT_EQ(f.ButRun->isEnabled(), c.startEnabled);
    EXPECT_EQ(f.ItemRun->isEnabled(), c.startEnabled);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    // Build changes nothing but the result list, the page and Start.
    EXPECT_EQ(f.ButSave->isEnabled(), saveBefore);
    EXPECT_EQ(f.Session.Lamps(), statesBefore);
    EXPECT_EQ(f.ActiveFlags, flagsBefore);
    EXPECT_TRUE(f.ButBuild->isEnabled());
}

// The two failures treat the list differently: with no active channel the earlier rows stay, but
// with no active channel starting after 0 the list is emptied. An inactive channel after 0 does
// not count as a start. In SecondBuildTakesTheEdits channel 1 now runs 7, so it ends at 7, channel
// 2 runs from 7 + 1 = 8 to 11, and channel 3 is gone because it was switched off.
INSTANTIATE_TEST_SUITE_P(Outcomes, BuildOutcomeTest,
    ::testing::Values(OutcomeCase {"AllInactiveKeepsTheEarlierBuild", chain, true,
                          [](TMainForm &f) {
                              for (int row = 0; row < 3; ++row)
                                  setActive(f, row, false);
                          },
                          allOff, chainRows, false, true},
        OutcomeCase {
            "AllInactiveWithoutABuild", {{1, 0, 0, 0}, {1, 1, 0, 0}}, false, nullptr, allOff, {}, false, false},
        OutcomeCase {"NoneAfterZeroEmptiesTheEarlierBuild", chain, true,
            // Channel 1 now starts after 2: a ring of 1 and 2, and 3 after 2.
            [](TMainForm &f) { f.ListView1->SetSubItem(0, 1, u"2"_s); }, noneAfterZero, {}, false, true},
        OutcomeCase {"NoneAfterZeroWithoutABuild", {{1, 0, 0, 0}, {1, 1, 0, 1}, {1, 7, 0, 1}}, false, nullptr,
            noneAfterZero, {}, false, false},
        OutcomeCase {"SuccessFromTheEditingPage", chain, false, nullptr, nullptr, chainRows, true, true},
        OutcomeCase {"SecondBuildReplacesTheFirst", chain, true, nullptr, nullptr, chainRows, true, true},
        OutcomeCase {"SecondBuildTakesTheEdits", chain, true,
            [](TMainForm &f) {
                // Column 0 of the sub-items is the duration, 1 the channel to start after and 2
                // the delay, in the same order as the project rows.
                f.ListView1->SetSubItem(0, 0, u"7"_s);
                setActive(f, 2, false);
            },
            nullptr, {textRow("1", "0", "7", "7"), textRow("2", "8", "11", "3")}, true, true}),
    [](const auto &info) { return info.param.name; });

TEST_F(BuildOutcomeTest, BuildOnTheResultPageStaysThere)
{
    createForms();
    loadRows(chain);
    TMainForm &f = form();
    f.ButBuildClick();
    ASSERT_EQ(f.PageControl1->currentWidget(), f.TabSheet2);
    // Uses the menu action while the result page is in front, so Build has to be usable there as
    // well.
    f.ItemBuild->trigger();
    EXPECT_EQ(f.PageControl1->currentWidget(), f.TabSheet2);
    EXPECT_EQ(textRows(f.ListView2), chainRows);
    EXPECT_TRUE(f.ButRun->isEnabled());
    EXPECT_TRUE(MessageBox::shown().isEmpty());
}

TEST_F(BuildOutcomeTest, EditingAfterABuildKeepsItsTimetable)
{
    createForms();
    loadRows(chain);
    TMainForm &f = form();
    f.ButBuildClick();
    f.PageControl1->setCurrentWidget(f.TabSheet1);
    // Changes a delay, then an active flag, then adds, undoes and adds again. The project no
    // longer matches the timetable, yet the rows and Start must stay as the build left them.
    f.ListView1->SetSubItem(1, 2, u"40"_s); // as the Change dialog writes
    setActive(f, 0, false);
    f.ButAddClick();
    f.ButUndoClick();
    f.ButAddClick();
    EXPECT_EQ(textRows(f.ListView2), chainRows);
    EXPECT_TRUE(f.ButRun->isEnabled());
    EXPECT_TRUE(f.ItemRun->isEnabled());
}

TEST_F(BuildOutcomeTest, OpeningAProjectEmptiesTheListAndDisablesStart)
{
    createForms();
    loadRows(chain);
    TMainForm &f = form();
    f.ButBuildClick();
    // The same project again: opening must empty the list even when the data are equal to what was
    // built.
    loadRows(chain);
    EXPECT_EQ(f.ListView2->Count(), 0);
    EXPECT_FALSE(f.ButRun->isEnabled());
    EXPECT_TRUE(f.ButBuild->isEnabled());
    f.ButBuildClick();
    EXPECT_EQ(textRows(f.ListView2), chainRows);
}

// The hourglass shows while the rows are written and is gone before a message
// waits for the user and after every way out.
TEST_F(BuildOutcomeTest, HourglassOnlyWhileBuilding)
{
    createForms();
    TMainForm &f = form();
    std::vector<Qt::CursorShape> whileAppending;
    // The signal is emitted while the row is being appended, so the cursor is read in the middle
    // of the build. No override cursor is recorded as an arrow, which would make the comparison
    // fail.
    QObject::connect(f.ListView2->model(), &QAbstractItemModel::rowsInserted, &f, [&] {
        const QCursor *cursor = QGuiApplication::overrideCursor();
        whileAppending.push_back(cursor ? cursor->shape() : Qt::ArrowCursor);
    });
    std::vector<bool> cursorAtMessage;
    // Notes for each message whether the hourglass was already gone when it came up.
    MessageBox::setOnShow(
        [&](const MessageBox::Shown &) { cursorAtMessage.push_back(QGuiApplication::overrideCursor() == nullptr); });

    // One project for each way out: a success with three rows, no active channel, and no channel
    // starting after 0. That gives three cursor readings while appending and two at messages.
    for (const std::vector<Row> &rows : {chain, std::vector<Row> {{1, 0, 0, 0}}, std::vector<Row> {{1, 1, 0, 1}}}) {
        loadRows(rows);
        f.ButBuildClick();
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
    // The callback refers to a local vector, so it must be removed before the test ends.
    MessageBox::setOnShow(nullptr);
    EXPECT_EQ(whileAppending, std::vector<Qt::CursorShape>(3, Qt::WaitCursor));
    EXPECT_EQ(cursorAtMessage, (std::vector<bool> {true, true}));
}

// With the result page in front the list fills visibly: a paint per row.
TEST_F(BuildOutcomeTest, ResultListIsRepaintedAfterEveryRow)
{
    createForms();
    TMainForm &f = form();
    // Paints depend on the window really being on screen, so the test stops here if it cannot be
    // shown.
    ASSERT_TRUE(showActive(f));
    loadRows(chain);
    f.PageControl1->setCurrentWidget(f.TabSheet2);
    // Lets the paints caused by showing and switching pages finish before counting starts.
    processEvents();

    struct PaintCounter : QObject {
        std::vector<int> rowsAtPaint;
        const TListView *list = nullptr;
        bool eventFilter(QObject *, QEvent *event) override
        {
            // Records how many rows the list had at the moment of painting, which links a paint to
            // a row; a bare count of paints could not show that.
            if (event->type() == QEvent::Paint)
                rowsAtPaint.push_back(list->Count());
            // False passes the event on, so the list still paints normally.
            return false;
        }
    } counter;
    counter.list = f.ListView2;
    // A scrolling view paints on its viewport, so that is where the paint events arrive, not at
    // the list itself.
    f.ListView2->viewport()->installEventFilter(&counter);
    f.ButBuildClick();
    f.ListView2->viewport()->removeEventFilter(&counter);
    // Each row was on screen before the next one was appended.
    for (int rows = 1; rows <= 3; ++rows)
        EXPECT_NE(std::find(counter.rowsAtPaint.begin(), counter.rowsAtPaint.end(), rows), counter.rowsAtPaint.end())
            << rows;
}

// What the build's own repaints leave on screen is what a repaint of the whole
// list shows, also when the list holds more rows than fit and an earlier,
// different timetable was on screen before.
TEST_F(BuildOutcomeTest, ScreenAfterTheBuildShowsTheWholeNewTimetable)
{
    // One unbroken chain: channel i + 1 starts after channel i, the first after 0. Durations grow
    // by 1 per row and delays cycle through 0, 1 and 2, so the rows differ from each other.
    const auto project = [](int count, int duration) {
        std::vector<Row> rows;
        for (int i = 0; i < count; ++i)
            rows.push_back({duration + i, i, i % 3, 1});
        return rows;
    };
    // 40 rows are more than fit in the list; 5 rows are fewer than were there before, so leftovers
    // of the old timetable below them would show.
    for (int count : {40, 5}) {
        SCOPED_TRACE(count);
        createForms();
        TMainForm &f = form();
        ASSERT_TRUE(showActive(f));
        loadRows(project(40, 1));
        f.ButBuildClick();
        // Puts the first timetable on screen for real; without it there would be no old picture
        // that could remain.
        processEvents();
        loadRows(project(count, 700)); // empties the list; Build below fills it anew
        f.PageControl1->setCurrentWidget(f.TabSheet2);
        ASSERT_EQ(f.ListView2->Count(), 0);

        f.ButBuildClick(); // no events processed: only its own repaints reach the screen
        QWidget *viewport = f.ListView2->viewport();
        const QPoint at = viewport->mapTo(&f, QPoint(0, 0));
        // Reads the pixels now on screen, from the viewport's rectangle within the window, whereas
        // grab below renders the viewport afresh.
        const QImage screen
            = f.screen()->grabWindow(f.winId(), at.x(), at.y(), viewport->width(), viewport->height()).toImage();
        const QImage full = viewport->grab().toImage();
        ASSERT_EQ(f.ListView2->Count(), count);
        ASSERT_EQ(screen.size(), full.size());
        // Both images are brought to the same format first, so that the comparison depends on
        // colours and not on how they are stored.
        EXPECT_TRUE(screen.convertToFormat(QImage::Format_RGB32) == full.convertToFormat(QImage::Format_RGB32));
    }
}

struct RowsCase {
    std::string name;
    std::vector<ProjectRow> rows;
    // In the order Build appends them, which is not sorted by channel number.
    std::vector<TextRow> expected;
};

void PrintTo(const RowsCase &c, std::ostream *os)
{
    *os << c.name;
}

class BuildRowsTest : public MainFormTest, public ::testing::WithParamInterface<RowsCase> { };

TEST_P(BuildRowsTest, ResultListShowsTheTimetableAsText)
{
    const RowsCase &c = GetParam();
    createForms();
    loadRows(c.rows);
    form().ButBuildClick();
    EXPECT_TRUE(MessageBox::shown().isEmpty());
    EXPECT_EQ(textRows(form().ListView2), c.expected);
}

std::vector<ProjectRow> sharedLeadingDigits()
{
    // Active are channels 10, 1 and 12, chained in that order: 0 to 5, 5 to 7, 7 to 8. Their
    // numbers begin with the same digit, so taking "1" for "10" or "12" when looking up who
    // follows whom would give wrong rows.
    std::vector<ProjectRow> rows(12, {1, 0, 0, 0});
    rows[9] = {5, 0, 0, 1}; // channel 10 after 0
    rows[0] = {2, 10, 0, 1}; // channel 1 after 10
    rows[11] = {1, 1, 0, 1}; // channel 12 after 1
    return rows;
}

std::vector<ProjectRow> startAfterMissingChannel()
{
    std::vector<ProjectRow> rows(10, {1, 0, 0, 0});
    rows[0] = {3, 0, 0, 1};
    // Channel 2 waits for channel 104 in a project of ten. That channel does not run, so channel 2
    // gets no row, and the build still succeeds through channel 1.
    rows[1] = {4, 104, 0, 1};
    return rows;
}

// Channels 1 and 3 start after 0 and run from 2 to 6 and from 0 to 10. After 1 come channel 2 at 6
// and channel 4 at 6 + 5 = 11; after 3 comes channel 5 at 10 + 1 = 11. The rows appear level by
// level: first those after 0, then their followers.
const std::vector<ProjectRow> branching = {{4, 0, 2, 1}, {3, 1, 0, 1}, {10, 0, 0, 1}, {1, 1, 5, 1}, {2, 3, 1, 1}};

std::vector<ProjectRow> branchingWithout1()
{
    auto rows = branching;
    // With channel 1 off, channels 2 and 4 drop out as well although they are active, since
    // nothing leads to them any more.
    rows[0].active = 0;
    return rows;
}

// In Ring channels 1 and 2 wait for each other and are not reached from 0, so just channel 3 has a
// row. Negative values are added like others: start -3 with duration -5 ends at -8, and channel 2
// runs from there to -8 + 4 = -4.
INSTANTIATE_TEST_SUITE_P(Timetables, BuildRowsTest,
    ::testing::Values(RowsCase {"Chain", chain, chainRows},
        RowsCase {"Branching", branching,
            {textRow("1", "2", "6", "4"), textRow("3", "0", "10", "10"), textRow("2", "6", "9", "3"),
                textRow("4", "11", "12", "1"), textRow("5", "11", "13", "2")}},
        RowsCase {"BranchingWithChannel1Inactive", branchingWithout1(),
            {textRow("3", "0", "10", "10"), textRow("5", "11", "13", "2")}},
        RowsCase {"SharedLeadingDigits", sharedLeadingDigits(),
            {textRow("10", "0", "5", "5"), textRow("1", "5", "7", "2"), textRow("12", "7", "8", "1")}},
        RowsCase {"Ring", {{1, 2, 0, 1}, {1, 1, 0, 1}, {4, 0, 0, 1}}, {textRow("3", "0", "4", "4")}},
        RowsCase {"StartAfterAMissingChannel", startAfterMissingChannel(), {textRow("1", "0", "3", "3")}},
        RowsCase {"NegativeHandEditedValues", {{-5, 0, -3, 1}, {4, 1, 0, 1}},
            {textRow("1", "-3", "-8", "-5"), textRow("2", "-8", "-4", "4")}}),
    [](const auto &info) { return info.param.name; });

// The largest values a hand-edited file can hold add up exactly, and Start
// reads the sums back whole: no 32-bit reading turns 6442450941 into 0.
TEST_F(BuildRowsTest, HandEditedMaximaGiveExact64BitSums)
{
    createForms();
    loadRows({{2147483647, 0, 2147483647, 1}, {2147483647, 1, 2147483647, 1}, {2147483647, 2, 2147483647, 1},
        {2147483647, 0, 0, 1}});
    TMainForm &f = form();
    f.ButBuildClick();
    EXPECT_EQ(textRows(f.ListView2),
        (std::vector<TextRow> {textRow("1", "2147483647", "4294967294", "2147483647"),
            textRow("4", "0", "2147483647", "2147483647"), textRow("2", "6442450941", "8589934588", "2147483647"),
            textRow("3", "10737418235", "12884901882", "2147483647")}));
    f.ButRunClick();
    EXPECT_EQ(f.Session.Lamps()[1], csOff);
    EXPECT_EQ(f.Session.Lamps()[2], csOff);
    EXPECT_EQ(f.Session.Lamps()[3], csOff);
    EXPECT_EQ(f.Session.Lamps()[4], csOn);
    f.ButStopClick();
}

// The tick reads the finish whole too: a channel that ends past the 32-bit
// range stays on once it has started.
TEST_F(BuildRowsTest, TickReadsFinishesPastThe32BitRange)
{
    createForms();
    loadRows({{2147483647, 0, 3, 1}});
    TMainForm &f = form();
    f.ButBuildClick();
    ASSERT_EQ(textRows(f.ListView2), (std::vector<TextRow> {textRow("1", "3", "2147483650", "2147483647")}));
    f.ButRunClick();
    for (int second = 1; second <= 5; ++second) {
        mmtimer::advance(std::chrono::milliseconds(1000));
        processEvents();
    }
    EXPECT_EQ(f.Session.Lamps()[1], csOn);
    EXPECT_EQ(f.Session.Lamps()[0], 1);
    EXPECT_TRUE(f.Session.Running());
    f.ButStopClick();
}

class ResultListTest : public MainFormTest { };

TEST_F(ResultListTest, FourReadOnlyColumnsAtLeast40Wide)
{
    createForms();
    TMainForm &f = form();
    TListView *list = f.ListView2;
    struct Column {
        const char *caption;
        Qt::Alignment alignment;
        // The width when the window is created; the next field is the limit for the user's
        // resizing.
        int width;
        int maxWidth;
    };
    const Column columns[] = {{"Канал", Qt::AlignLeft, 50, 80}, {"Старт", Qt::AlignHCenter, 55, 100},
        {"Финиш", Qt::AlignHCenter, 55, 100}, {"Длительность", Qt::AlignHCenter, 90, 100}};
    ASSERT_EQ(list->columnCount(), 4);
    QHeaderView *header = list->horizontalHeader();
    for (int i = 0; i < 4; ++i) {
        const Column &c = columns[i];
        SCOPED_TRACE(c.caption);
        EXPECT_EQ(list->horizontalHeaderItem(i)->text(), QString::fromUtf8(c.caption));
        EXPECT_EQ(header->sectionSize(i), c.width);
        // Asks for less than the minimum and then for more than the maximum; both requests must be
        // cut to the limit.
        header->resizeSection(i, 10);
        EXPECT_EQ(header->sectionSize(i), 40);
        header->resizeSection(i, 500);
        EXPECT_EQ(header->sectionSize(i), c.maxWidth);
    }
    // Adds a row first, because alignment and flags belong to the cells and an empty list has
    // none.
    const int row = list->AddItem();
    for (int i = 0; i < 4; ++i) {
        const QTableWidgetItem *item = list->item(row, i);
        // The mask leaves out the vertical part, which the table does not specify.
        EXPECT_EQ(item->textAlignment() & Qt::AlignHorizontal_Mask, int(columns[i].alignment));
        EXPECT_FALSE(item->flags() & Qt::ItemIsUserCheckable);
        EXPECT_FALSE(item->flags() & Qt::ItemIsEditable);
        // A cell without a check state gets no box drawn, so this goes beyond the flag that
        // forbids ticking it.
        EXPECT_FALSE(item->data(Qt::CheckStateRole).isValid());
    }
    EXPECT_FALSE(list->CheckBoxes());
    EXPECT_EQ(list->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_FALSE(list->isSortingEnabled());
    EXPECT_FALSE(header->sectionsClickable());
    EXPECT_TRUE(list->showGrid());
    EXPECT_EQ(list->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(f.PageControl1->indexOf(f.TabSheet2), 1);
    EXPECT_EQ(f.PageControl1->tabText(1), u"Результат"_s);
    EXPECT_EQ(list->parentWidget(), f.TabSheet2);
}

} // namespace
