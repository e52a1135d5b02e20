/*
 * Checks what creating the main form does to the port and to its own fields, and what closing or
 * exiting does afterwards. The normal cases create the forms and then read the recorded port log
 * or the fields. The failure cases replace the fake Inpout32 library first, and that has to happen
 * before createForms(), because the library is looked up during creation. After such a failure the
 * form must have shown one message, terminated the application and left its later fields empty.
 */
#include "support/MainFormFixture.h"

#include "platform/DynamicLibrary.h"
#include "platform/MmTimer.h"
#include "platform/Process.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/MessageBox.h"
#include "platform/widgets/TDrawGrid.h"
#include "platform/widgets/TListView.h"

#include <QAction>
#include <QTabWidget>
#include <QToolBar>

using namespace Qt::StringLiterals;

namespace {

class StartupTest : public MainFormTest { };

TEST_F(StartupTest, SwitchesAllThirteenLatchesOffBeforeTheWindowShows)
{
    createForms();
    ASSERT_FALSE(form().StartupFailed());
    EXPECT_FALSE(form().isVisible());
    const auto latches = PortRecorder::latchWrites(PortRecorder::writesOnly());
    // ASSERT rather than EXPECT, because the loop below indexes 0 to 12 and would read past the
    // end of a shorter list.
    ASSERT_EQ(latches.size(), 13u);
    for (int latch = 0; latch < 13; ++latch)
        EXPECT_EQ(latches[static_cast<std::size_t>(latch)], (std::pair<int, int> {latch, 0}));
    // Two pauses of 10 ms per latch, none skipped.
    int pauses = 0;
    // A pause is logged as an entry with address -1 and its length in ms as the value, so 13
    // latches with 2 pauses each give 26.
    for (const PortWrite &w : PortRecorder::log())
        if (w.address == -1) {
            ++pauses;
            EXPECT_EQ(w.value, 10);
        }
    EXPECT_EQ(pauses, 26);
}

TEST_F(StartupTest, FieldsStartAsTheProgramNeedsThem)
{
    createForms();
    TMainForm &f = form();
    EXPECT_EQ(f.windowTitle(), u"Управление каналами"_s);
    EXPECT_EQ(f.size(), QSize(565, 380));
    EXPECT_EQ(f.Outputs().Port().Base(), 888);
    EXPECT_EQ(f.Outputs().Port().Image(), (std::array<std::uint8_t, 13> {}));
    EXPECT_EQ(f.ChannelCount, 0);
    EXPECT_EQ(f.DefaultDuration, 1);
    EXPECT_EQ(f.DefaultDelay, 0);
    EXPECT_EQ(f.CellImageLeft, 4);
    EXPECT_EQ(f.CellImageTop, 4);
    // The expected period is asked of the timer API here instead of being written as a number, so
    // the test holds whatever minimum is reported.
    TIMECAPS caps {};
    timeGetDevCaps(&caps, sizeof(caps));
    EXPECT_EQ(f.Session.TimerPeriodMin(), caps.wPeriodMin);
    EXPECT_TRUE(f.AppDir.endsWith(u'/'));
    EXPECT_EQ(f.HelpCommandLine, u" "_s + f.AppDir + u"help.chm"_s);
    EXPECT_EQ(f.HelpProcess().dwProcessId, 0u);
    EXPECT_EQ(f.HelpExitCode, 0u);
    EXPECT_TRUE(f.UndoJournal.Empty());
    EXPECT_EQ(f.Session.Clock().TimerId(), 0u);
    EXPECT_FALSE(f.Session.Running());
    EXPECT_FALSE(f.Session.Paused());
    EXPECT_EQ(f.ListView1->Count(), 0);
    EXPECT_EQ(f.ListView2->Count(), 0);
    EXPECT_TRUE(f.DrawGrid1->Selection().isEmpty());
    EXPECT_EQ(f.PageControl1->currentWidget(), f.TabSheet1);
    EXPECT_EQ(f.StatusText(0), QString());
    EXPECT_EQ(f.StatusText(1), u"Редактирование"_s);
    EXPECT_EQ(f.StatusText(2), QString());
    EXPECT_EQ(f.StatusText(3), QString());
    EXPECT_TRUE(f.ButStop->isChecked());
    EXPECT_FALSE(f.ButCycle->isChecked());
    EXPECT_TRUE(MessageBox::shown().isEmpty());
    EXPECT_EQ(f.FormNew, &formNew());
    EXPECT_EQ(f.FormChange, &formChange());
}

struct FailureCase {
    const char *name;
    bool libraryPresent;
    const char *message;
};

// GoogleTest finds PrintTo by argument-dependent lookup; without it a failing case would be
// printed as raw bytes.
void PrintTo(const FailureCase &c, std::ostream *os)
{
    *os << c.name;
}

class StartupFailureTest : public MainFormTest, public ::testing::WithParamInterface<FailureCase> { };

TEST_P(StartupFailureTest, ShowsItsPlainMessageAndEndsWithNothingElsePrepared)
{
    const FailureCase &c = GetParam();
    // The fixture's fakes go first, so that the registration below alone decides how the load
    // ends. A fake with an empty function table loads, but has no write function to find.
    dynlib::clearFakes();
    if (c.libraryPresent)
        dynlib::registerFake(u"Inpout32"_s, {});
    else
        dynlib::registerMissing(u"Inpout32"_s);
    // The argument names a project, so the last checks can show that a failed start neither loads
    // rows nor reports on that file.
    createForms({u"some.lpt"_s});

    EXPECT_TRUE(form().StartupFailed());
    EXPECT_TRUE(Application::Terminated());
    // Taking the messages also empties the record, so the later check sees just those that follow.
    const QList<MessageBox::Shown> boxes = MessageBox::takeShown();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].kind, MessageBox::Plain);
    EXPECT_EQ(boxes[0].caption, u"Каналы"_s);
    EXPECT_EQ(boxes[0].text, QString::fromUtf8(c.message));
    EXPECT_EQ(boxes[0].buttons, (QList<MessageBox::Button> {MessageBox::Ok}));
    // Nothing reached the port, nothing else was prepared, no project is read.
    EXPECT_TRUE(PortRecorder::log().empty());
    EXPECT_EQ(form().PortSession.Library(), nullptr);
    EXPECT_TRUE(form().AppDir.isEmpty());
    EXPECT_TRUE(form().HelpCommandLine.isEmpty());
    EXPECT_EQ(form().Session.TimerPeriodMin(), 0u);
    // A library that loaded without its function is released once; one that did not load leaves
    // nothing to release.
    EXPECT_EQ(dynlib::fakeReleaseCount(u"Inpout32"_s), c.libraryPresent ? 1 : 0);
    // Gives work queued during creation its chance to run, so a load that was merely postponed
    // would show up below.
    processEvents();
    EXPECT_TRUE(MessageBox::shown().isEmpty());
    EXPECT_EQ(form().ListView1->Count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Failures, StartupFailureTest,
    ::testing::Values(
        FailureCase {"NoLibrary", false, "Не могу загрузить input32.dll. Убедитесь в наличие этого файла."},
        FailureCase {"NoOut32", true, "Ошибка при получении указателя на функцию записи."}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(StartupTest, CloseReleasesTheLibraryAndWritesNothing)
{
    createForms();
    PortRecorder::clear();
    EXPECT_TRUE(form().close());
    EXPECT_EQ(dynlib::fakeReleaseCount(u"Inpout32"_s), 1);
    EXPECT_EQ(form().PortSession.Library(), nullptr);
    EXPECT_TRUE(PortRecorder::log().empty());
    EXPECT_TRUE(MessageBox::shown().isEmpty());
}

TEST_F(StartupTest, ExitEndsWithoutTheCloseSteps)
{
    createForms();
    form().ItemExitClick();
    EXPECT_TRUE(Application::Terminated());
    // Zero here against one in the close test: this path terminates without releasing the library.
    EXPECT_EQ(dynlib::fakeReleaseCount(u"Inpout32"_s), 0);
}

} // namespace
