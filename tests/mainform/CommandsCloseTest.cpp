// The window's close steps and Exit: what is released before the question,
// what each answer does, a close during a run, and a save refused at the close.
#include "CommandsTestSupport.h"

#include "platform/DynamicLibrary.h"
#include "platform/MmTimer.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/FileDialog.h"
#include "platform/widgets/MessageBox.h"
#include "platform/widgets/TListView.h"

#include <QAction>
#include <QTimer>

#include <chrono>

using namespace Qt::StringLiterals;
using commandstest::readBytes;

namespace {

const QString Question = u"Сохранить изменения в проекте?"_s;
const QString Library = u"Inpout32"_s;

class CloseTest : public commandstest::CommandsFixture {
protected:
    // A shown window with a built project of two channels, changed since it
    // was read (a third channel added).
    void openChangedProject()
    {
        createForms();
        form().show();
        loadRows({{5, 0, 0, 1}, {3, 1, 0, 1}});
        m_file = form().SaveDialog1.FileName;
        m_fileBytes = readBytes(m_file);
        form().ButAddClick();
        form().ButBuildClick();
        ASSERT_TRUE(form().ButSave->isEnabled());
    }

    void startRun()
    {
        form().ButRunClick();
        ASSERT_NE(form().Session.Clock().TimerId(), 0u);
        ASSERT_EQ(events(), 1);
    }

    static int periods() { return mmtimer::outstandingPeriods(); }
    static int events() { return mmtimer::liveEvents(); }

    QString m_file;
    QByteArray m_fileBytes;
};

struct Released {
    int libraryReleases = -1;
    bool libraryBound = true;
    int liveEvents = -1;
    int periods = -1;
    UINT runTimer = 1;
};

// The question comes after the timer and the library have been given up.
TEST_F(CloseTest, QuestionComesAfterTheTimerAndTheLibraryWereReleased)
{
    openChangedProject();
    startRun();
    Released atQuestion;
    MessageBox::setOnShow([&](const MessageBox::Shown &box) {
        if (box.text != Question)
            return;
        atQuestion = {dynlib::fakeReleaseCount(Library), form().PortSession.Library() != nullptr, events(), periods(),
            form().Session.Clock().TimerId()};
    });
    MessageBox::setNextAnswer(MessageBox::No);
    EXPECT_TRUE(form().close());
    EXPECT_EQ(atQuestion.libraryReleases, 1);
    EXPECT_FALSE(atQuestion.libraryBound);
    EXPECT_EQ(atQuestion.liveEvents, 0);
    EXPECT_EQ(atQuestion.periods, 0);
    EXPECT_EQ(atQuestion.runTimer, 0u);
}

// By the answer: what is written, and that the window closes in every case.
struct AnswerCase {
    const char *name;
    bool hasFileName;
    MessageBox::Button answer;
    const char *saveAsName; // for a project without file name; "" cancels
    bool written;
};

void PrintTo(const AnswerCase &c, std::ostream *os)
{
    *os << c.name;
}

class CloseAnswerTest : public CloseTest, public ::testing::WithParamInterface<AnswerCase> { };

TEST_P(CloseAnswerTest, ClosesAndSavesAsTheAnswerSays)
{
    const AnswerCase &c = GetParam();
    openChangedProject();
    if (!c.hasFileName)
        form().SaveDialog1.FileName.clear();
    MessageBox::setNextAnswer(c.answer);
    const QString saveAs = *c.saveAsName ? tempPath(QString::fromUtf8(c.saveAsName)) : QString();
    if (!c.hasFileName && c.answer == MessageBox::Yes)
        FileDialog::setNextFileName(saveAs);

    EXPECT_TRUE(form().close());
    EXPECT_FALSE(form().isVisible());

    const QList<MessageBox::Shown> boxes = MessageBox::takeShown();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].kind, MessageBox::Question);
    EXPECT_EQ(boxes[0].text, Question);
    const QList<FileDialog::Request> requests = FileDialog::takeRequests();
    EXPECT_EQ(requests.size(), (!c.hasFileName && c.answer == MessageBox::Yes) ? 1 : 0);
    const QString target = c.hasFileName ? m_file : saveAs + u".lpt"_s;
    if (c.written) {
        EXPECT_TRUE(readBytes(target).contains("Number channel=3")) << target.toStdString();
    }
    EXPECT_EQ(readBytes(m_file), c.written && c.hasFileName ? readBytes(target) : m_fileBytes);
    EXPECT_EQ(dynlib::fakeReleaseCount(Library), 1);
}

INSTANTIATE_TEST_SUITE_P(Answers, CloseAnswerTest,
    ::testing::Values(AnswerCase {"NoClosesWithoutSaving", true, MessageBox::No, "", false},
        AnswerCase {"YesSavesIntoTheFile", true, MessageBox::Yes, "", true},
        AnswerCase {"YesWithoutFileNameOpensSaveAs", false, MessageBox::Yes, "closing", true},
        AnswerCase {"YesWithoutFileNameCancelledClosesAnyway", false, MessageBox::Yes, "", false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(CloseTest, WithoutUnsavedChangesNothingIsAsked)
{
    createForms();
    loadRows({{5, 0, 0, 1}});
    EXPECT_TRUE(form().close());
    EXPECT_TRUE(MessageBox::takeShown().isEmpty());
    EXPECT_EQ(dynlib::fakeReleaseCount(Library), 1);
}

// Running or paused: the timer is given back, the outputs keep their state.
class CloseDuringRunTest : public CloseTest, public ::testing::WithParamInterface<bool> { };

TEST_P(CloseDuringRunTest, CancelsTheTimerAndWritesNothingToThePort)
{
    const bool paused = GetParam();
    createForms();
    form().show();
    loadRows({{5, 0, 0, 1}, {3, 1, 0, 1}});
    form().ButBuildClick();
    form().ButRunClick();
    if (paused)
        form().ButPauseClick();
    const auto latches = form().Outputs().Port().Image();
    PortRecorder::clear();

    EXPECT_TRUE(form().close());

    EXPECT_EQ(form().Session.Clock().TimerId(), 0u);
    EXPECT_EQ(events(), 0);
    EXPECT_EQ(periods(), 0);
    EXPECT_TRUE(PortRecorder::log().empty()) << "the relays keep their state";
    EXPECT_EQ(form().Outputs().Port().Image(), latches);
    // No tick reaches the closed window.
    mmtimer::advance(std::chrono::milliseconds(3000));
    processEvents();
    EXPECT_TRUE(PortRecorder::log().empty());
    EXPECT_EQ(form().StatusText(3), u"0"_s);
}

INSTANTIATE_TEST_SUITE_P(RunOrPause, CloseDuringRunTest, ::testing::Bool(),
    [](const auto &info) { return info.param ? "Paused" : "Running"; });

// A save refused at the close keeps the window, the table, the port and a
// live run.
TEST_F(CloseTest, RefusedSaveKeepsTheWindowOpenWithPortAndRunGivenBack)
{
    openChangedProject();
    startRun();
    const QString refused = tempPath(u"нет/p.lpt"_s);
    form().SaveDialog1.FileName = refused;
    MessageBox::setNextAnswer(MessageBox::Yes);

    EXPECT_FALSE(form().close());

    const QList<MessageBox::Shown> boxes = MessageBox::takeShown();
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[0].text, Question);
    EXPECT_EQ(boxes[1].kind, MessageBox::AppError);
    EXPECT_EQ(boxes[1].caption, u"Каналы"_s);
    EXPECT_EQ(boxes[1].text, u"Unable to write to "_s + refused);
    EXPECT_TRUE(form().isVisible());
    EXPECT_EQ(form().ListView1->Count(), 3);
    EXPECT_TRUE(form().ButSave->isEnabled());
    EXPECT_NE(form().PortSession.Library(), nullptr);

    // The run goes on with its own timer and period.
    EXPECT_TRUE(form().Session.Running());
    EXPECT_NE(form().Session.Clock().TimerId(), 0u);
    EXPECT_EQ(events(), 1);
    EXPECT_EQ(periods(), 1);
    mmtimer::advance(std::chrono::milliseconds(1000));
    processEvents();
    EXPECT_EQ(form().StatusText(3), u"2"_s);

    // The port works again: Stop's All off reaches the board, and so does On.
    PortRecorder::clear();
    form().ButStopClick();
    EXPECT_EQ(PortRecorder::latchWrites(PortRecorder::writesOnly()).size(), 13u);
    form().ListView1->SetSelected(1);
    PortRecorder::clear();
    form().ButOnClick();
    const auto latches = PortRecorder::latchWrites(PortRecorder::writesOnly());
    ASSERT_EQ(latches.size(), 1u);
    EXPECT_EQ(latches[0], (std::pair<int, int> {0, 0x02}));

    // A second close, with a save that goes through, ends it all.
    form().SaveDialog1.FileName = m_file;
    MessageBox::setNextAnswer(MessageBox::Yes);
    EXPECT_TRUE(form().close());
    EXPECT_TRUE(readBytes(m_file).contains("Number channel=3"));
    EXPECT_EQ(dynlib::fakeReleaseCount(Library), 2);
    EXPECT_EQ(events(), 0);
    EXPECT_EQ(periods(), 0);
}

TEST_F(CloseTest, RefusedSaveWhilePausedGivesThePortBackAndStartsNoTimer)
{
    openChangedProject();
    startRun();
    form().ButPauseClick();
    form().SaveDialog1.FileName = tempPath(u"нет/p.lpt"_s);
    MessageBox::setNextAnswer(MessageBox::Yes);
    EXPECT_FALSE(form().close());
    EXPECT_NE(form().PortSession.Library(), nullptr);
    EXPECT_EQ(form().Session.Clock().TimerId(), 0u);
    EXPECT_EQ(events(), 0);
    EXPECT_EQ(periods(), 0);
    form().ButRunClick(); // resumes
    EXPECT_EQ(events(), 1);
    EXPECT_EQ(periods(), 1);
}

// A window that cannot get its port library back after a refused save is not
// kept open: it could switch nothing.
TEST_F(CloseTest, RefusedSaveWithoutThePortBackStillCloses)
{
    openChangedProject();
    form().SaveDialog1.FileName = tempPath(u"нет/p.lpt"_s);
    MessageBox::setNextAnswer(MessageBox::Yes);
    // The library vanishes while the window runs.
    MessageBox::setOnShow([](const MessageBox::Shown &) { dynlib::registerMissing(Library); });

    EXPECT_TRUE(form().close());
    EXPECT_EQ(form().PortSession.Library(), nullptr);
    EXPECT_FALSE(form().Outputs().Bound());
}

// --- Exit -------------------------------------------------------------------

struct ExitCase {
    const char *name;
    bool changed;
    MessageBox::Button answer;
    bool refused;
    bool ends;
    bool written;
};

void PrintTo(const ExitCase &c, std::ostream *os)
{
    *os << c.name;
}

class ExitTest : public CloseTest, public ::testing::WithParamInterface<ExitCase> { };

TEST_P(ExitTest, AsksAsTheCloseDoesAndSkipsTheOtherCloseSteps)
{
    const ExitCase &c = GetParam();
    createForms();
    loadRows({{5, 0, 0, 1}});
    m_file = form().SaveDialog1.FileName;
    if (c.changed)
        form().ButAddClick();
    if (c.refused)
        form().SaveDialog1.FileName = tempPath(u"нет/p.lpt"_s);
    MessageBox::setNextAnswer(c.answer);

    form().ItemExit->trigger();

    const QList<MessageBox::Shown> boxes = MessageBox::takeShown();
    ASSERT_EQ(boxes.size(), c.changed ? (c.refused ? 2 : 1) : 0);
    if (c.changed) {
        EXPECT_EQ(boxes[0].text, Question);
    }
    EXPECT_EQ(Application::Terminated(), c.ends);
    EXPECT_EQ(readBytes(m_file).contains("Number channel=2"), c.written);
    // Nothing else of the close: the library stays bound until the process ends.
    EXPECT_EQ(dynlib::fakeReleaseCount(Library), 0);
    EXPECT_NE(form().PortSession.Library(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, ExitTest,
    ::testing::Values(ExitCase {"NoChangesAsksNothing", false, MessageBox::No, false, true, false},
        ExitCase {"NoDropsTheChanges", true, MessageBox::No, false, true, false},
        ExitCase {"YesSaves", true, MessageBox::Yes, false, true, true},
        ExitCase {"YesRefusedStays", true, MessageBox::Yes, true, false, false}),
    [](const auto &info) { return std::string(info.param.name); });

// Exit inside a running message loop: Qt closes the windows on its way out,
// which must neither ask again nor run the close steps.
TEST_F(CloseTest, ExitEndsTheLoopWithOneQuestionAndWithoutTheCloseSteps)
{
    openChangedProject();
    MessageBox::setNextAnswer(MessageBox::No);
    QTimer::singleShot(0, form().ItemExit, &QAction::trigger);
    QTimer guard;
    guard.setSingleShot(true);
    bool guardFired = false;
    QObject::connect(&guard, &QTimer::timeout, [&] {
        guardFired = true;
        QCoreApplication::exit(1);
    });
    guard.start(5000);
    const int result = QApplication::exec();
    EXPECT_FALSE(guardFired) << "the loop did not end";
    EXPECT_EQ(result, 0);
    const QList<MessageBox::Shown> boxes = MessageBox::takeShown();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, Question);
    EXPECT_EQ(dynlib::fakeReleaseCount(Library), 0);
    EXPECT_EQ(readBytes(m_file), m_fileBytes);
}

} // namespace
