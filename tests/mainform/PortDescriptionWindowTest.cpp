// What the window makes of the port library's description: the caption, the
// start-up message and the About dialog's port line, for each thing the
// library can say and for a library that says nothing.
#include "support/MainFormFixture.h"

#include "app/About.h"
#include "platform/DynamicLibrary.h"
#include "platform/widgets/MessageBox.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>

#include <cstring>

using namespace Qt::StringLiterals;

namespace {

// Shared by all the tests here. FakePortDescription copies it out at each call, so a change made
// after the window exists is what the next query returns.
Inpout32Description fakeDescription {};

int FakePortDescription(Inpout32Description *description, int size)
{
    // A caller whose buffer is smaller than the struct gets -1 and nothing is written, because the
    // assignment below always fills the whole struct.
    if (size < static_cast<int>(sizeof(Inpout32Description)))
        return -1;
    *description = fakeDescription;
    return 0;
}

struct Shown {
    QString text;
    QString toolTip;
};

// The order of calls matters: describe() and registerLibrary() come before createForms(), since
// the start-up message and the first caption depend on what the library says by then.
class PortDescriptionWindowTest : public MainFormTest {
protected:
    // The port library with Out32 and, when `described`, PortDescription.
    static void registerLibrary(bool described)
    {
        std::map<std::string, FARPROC> symbols {{"Out32", reinterpret_cast<FARPROC>(&RecordingOut32)}};
        // Without this entry the library offers Out32 alone, which stands for one that cannot
        // describe its port.
        if (described)
            symbols["PortDescription"] = reinterpret_cast<FARPROC>(&FakePortDescription);
        dynlib::registerFake(u"Inpout32"_s, symbols);
    }

    static void describe(int backend, int reason, const char *device, const char *detail)
    {
        // Clears what an earlier test left in the fields not set below, such as shared and
        // writeFailures. It also zeroes the text arrays, which the copies below rely on.
        fakeDescription = {};
        fakeDescription.backend = backend;
        fakeDescription.reason = reason;
        // Copies at most one byte less than the array holds, so the last byte stays zero from the
        // reset and a longer text is cut but still terminated.
        std::strncpy(fakeDescription.device, device, sizeof fakeDescription.device - 1);
        std::strncpy(fakeDescription.detail, detail, sizeof fakeDescription.detail - 1);
    }

    // The About command, as the user sees its port line.
    Shown aboutPortLine()
    {
        Shown shown;
        // Queued before the command because ItemAboutClick() does not return until the dialog
        // closes. The timer fires inside the dialog's own event loop, reads the label and closes
        // it.
        QTimer::singleShot(0, [&shown] {
            auto *about = qobject_cast<TFormAbout *>(QApplication::activeModalWidget());
            if (!about) {
                ADD_FAILURE() << "the About dialog is not shown";
                return;
            }
            // The texts are copied out before accept() lets the command go on, so the result does
            // not depend on the dialog still existing.
            shown = {about->LabelPort->text(), about->LabelPort->toolTip()};
            about->accept();
        });
        form().ItemAboutClick();
        return shown;
    }
};

// One row of the table: what the library reports, then the texts expected from the window. With
// `described` false the fake is not registered, so backend, reason, shared and device never reach
// the window.
struct DescriptionCase {
    const char *name;
    bool described;
    int backend;
    int reason;
    int shared;
    const char *device;
    const char *caption;
    const char *message; // its first line; nullptr: no message
    const char *about;
};

// Found by GoogleTest through the argument's type, so a failure prints the row's name instead of
// the struct's raw bytes.
void PrintTo(const DescriptionCase &c, std::ostream *os)
{
    *os << c.name;
}

// Adds the parameter to the fixture in a separate class, which leaves the base usable by the plain
// TEST_F tests below.
class PortDescriptionCases : public PortDescriptionWindowTest,
                             public ::testing::WithParamInterface<DescriptionCase> { };

constexpr const char *kReal = "Управление каналами";
constexpr const char *kSimulated = "Управление каналами — имитация платы";
constexpr const char *kDetail = "what the library says";

TEST_P(PortDescriptionCases, CaptionStartupMessageAndAbout)
{
    const DescriptionCase &c = GetParam();
    describe(c.backend, c.reason, c.device, kDetail);
    // Must follow describe(), which resets the whole struct and would clear the flag.
    fakeDescription.shared = c.shared;
    registerLibrary(c.described);
    createForms();
    ASSERT_FALSE(form().StartupFailed());

    EXPECT_EQ(form().windowTitle(), QString::fromUtf8(c.caption));

    const QList<MessageBox::Shown> boxes = MessageBox::takeShown();
    if (!c.message) {
        EXPECT_TRUE(boxes.isEmpty()) << boxes.value(0).text.toStdString();
    } else {
        // Stops the test unless there is exactly one box, so the indexing below stays in range.
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes[0].kind, MessageBox::Information);
        EXPECT_EQ(boxes[0].buttons, (QList<MessageBox::Button> {MessageBox::Ok}));
        const QStringList lines = boxes[0].text.split(u'\n');
        EXPECT_EQ(lines.value(0), QString::fromUtf8(c.message));
        EXPECT_TRUE(lines.contains(u"Программа работает с имитацией платы: реле не переключаются."_s))
            << boxes[0].text.toStdString();
        // The library's own text closes the message, with the prefix that the About tool tip uses
        // too.
        EXPECT_EQ(lines.last(), u"inpout32: "_s + QString::fromUtf8(kDetail));
    }

    // Whatever the library drives, start-up switches every output off through it.
    EXPECT_EQ(PortRecorder::latchWrites(PortRecorder::writesOnly()).size(), 13u);

    const Shown about = aboutPortLine();
    EXPECT_EQ(about.text, QString::fromUtf8(c.about));
    // The tool tip carries the detail for every described row, real port or simulated, and is
    // empty when the library has no PortDescription.
    EXPECT_EQ(about.toolTip, c.described ? u"inpout32: "_s + QString::fromUtf8(kDetail) : QString());
}

constexpr int kPort = INPOUT32_BACKEND_PORT;
constexpr int kSim = INPOUT32_BACKEND_SIMULATED;

// Simulation alone brings no start-up message: INPOUT32_REASON_ASKED and INPOUT32_REASON_NO_PORT
// change only the caption and the About line, while the other simulated rows also expect a box.
// NoPortOnThisMachine passes /dev/parport0 on purpose of the check that its text does not name the
// device.
const DescriptionCase kDescriptionCases[] = {
    {"LibraryWithoutDescription", false, kPort, INPOUT32_REASON_NONE, 0, "", kReal, nullptr, "Порт: LPT 1 (0x378)"},
    {"RealPort", true, kPort, INPOUT32_REASON_NONE, 0, "/dev/parport0", kReal, nullptr, "Порт: /dev/parport0"},
    {"RealPortShared", true, kPort, INPOUT32_REASON_NONE, 1, "/dev/parport0", kReal, nullptr,
        "Порт: /dev/parport0, вместе с другим драйвером"},
    {"SimulatedAsAskedFor", true, kSim, INPOUT32_REASON_ASKED, 0, "", kSimulated, nullptr,
        "Порт: имитация платы (так задано в INPOUT32_PORT)"},
    {"NoPortOnThisMachine", true, kSim, INPOUT32_REASON_NO_PORT, 0, "/dev/parport0", kSimulated, nullptr,
        "Порт: имитация платы (параллельный порт не найден)"},
    {"DeviceMissing", true, kSim, INPOUT32_REASON_DEVICE_MISSING, 0, "/dev/parport1", kSimulated,
        "Плата недоступна: порт /dev/parport1 не найден.", "Порт: имитация платы (порт /dev/parport1 не найден)"},
    {"DeviceBusy", true, kSim, INPOUT32_REASON_DEVICE_BUSY, 0, "/dev/parport0", kSimulated,
        "Плата недоступна: порт /dev/parport0 занят другой программой.",
        "Порт: имитация платы (порт /dev/parport0 занят другой программой)"},
    {"ClaimRefused", true, kSim, INPOUT32_REASON_CLAIM_REFUSED, 0, "/dev/parport0", kSimulated,
        "Плата недоступна: система не дала занять порт /dev/parport0.",
        "Порт: имитация платы (система не дала занять порт /dev/parport0)"},
    {"NoAccess", true, kSim, INPOUT32_REASON_NO_ACCESS, 0, "/dev/parport0", kSimulated,
        "Плата недоступна: нет доступа к порту /dev/parport0.",
        "Порт: имитация платы (нет доступа к порту /dev/parport0)"},
    {"BadSetting", true, kSim, INPOUT32_REASON_BAD_SETTING, 0, "", kSimulated,
        "Плата недоступна: значение INPOUT32_PORT не распознано.",
        "Порт: имитация платы (значение INPOUT32_PORT не распознано)"},
    {"SetupFailed", true, kSim, INPOUT32_REASON_SETUP_FAILED, 0, "", kSimulated,
        "Плата недоступна: библиотека порта не смогла подготовить вывод.",
        "Порт: имитация платы (библиотека порта не смогла подготовить вывод)"},
};

// The row's name becomes the end of the test's name, as in CaptionStartupMessageAndAbout/RealPort,
// so names must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Descriptions, PortDescriptionCases, ::testing::ValuesIn(kDescriptionCases),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(PortDescriptionWindowTest, NoAccessSaysHowToGetIt)
{
    describe(INPOUT32_BACKEND_SIMULATED, INPOUT32_REASON_NO_ACCESS, "/dev/parport0", kDetail);
    registerLibrary(true);
    createForms();
    const QList<MessageBox::Shown> boxes = MessageBox::takeShown();
    ASSERT_EQ(boxes.size(), 1);
    // The table test checks the first and last lines and the simulation notice; this checks the
    // advice that the same message carries for a refused access.
    EXPECT_TRUE(boxes[0].text.contains(u"sudo usermod -aG lp $USER"_s)) << boxes[0].text.toStdString();
}

TEST_F(PortDescriptionWindowTest, WriteFailuresShowInAboutAsTheyComeUp)
{
    describe(INPOUT32_BACKEND_PORT, INPOUT32_REASON_NONE, "/dev/parport0", kDetail);
    registerLibrary(true);
    createForms();
    EXPECT_EQ(aboutPortLine().text, u"Порт: /dev/parport0"_s);

    // Changed with the window already open and nothing registered again: the next About has to ask
    // the library afresh to show the count of 3.
    fakeDescription.writeFailures = 3;
    std::strcpy(fakeDescription.writeError, "data write to /dev/parport0: Input/output error");
    const Shown about = aboutPortLine();
    EXPECT_EQ(about.text, u"Порт: /dev/parport0; ошибки записи: 3"_s);
    // Two lines, each with its own prefix: the detail first, then the last write error.
    EXPECT_EQ(
        about.toolTip, u"inpout32: what the library says\ninpout32: data write to /dev/parport0: Input/output error"_s);
    EXPECT_EQ(form().windowTitle(), QString::fromUtf8(kReal)) << "the window stays as it is";
    // No box was taken earlier in this test, so this covers start-up as well as the failures.
    EXPECT_TRUE(MessageBox::shown().isEmpty());
}

TEST_F(PortDescriptionWindowTest, ARefusedCloseBindsAgainAndTheCaptionFollows)
{
    describe(INPOUT32_BACKEND_PORT, INPOUT32_REASON_NONE, "/dev/parport0", kDetail);
    registerLibrary(true);
    createForms();
    ASSERT_EQ(form().windowTitle(), QString::fromUtf8(kReal));
    // Another program took the port while the library was let go.
    describe(INPOUT32_BACKEND_SIMULATED, INPOUT32_REASON_DEVICE_BUSY, "/dev/parport0", kDetail);
    loadRows({{1, 0, 0, 1}});
    // Makes the project count as unsaved, so that closing asks whether to save it.
    form().ButSave->setEnabled(true);
    // The directory does not exist, so the save that the Yes below asks for fails and the close is
    // refused.
    form().SaveDialog1.FileName = tempPath(u"no-such-dir/p.lpt"_s);
    MessageBox::setNextAnswer(MessageBox::Yes);
    EXPECT_FALSE(form().close());
    // The caption was the real port's before the close, so the simulated one can only come from a
    // second query after the library was bound again.
    EXPECT_EQ(form().windowTitle(), QString::fromUtf8(kSimulated));
}

} // namespace
