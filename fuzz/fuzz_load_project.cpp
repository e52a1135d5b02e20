// Any bytes as a project file, loaded by the main window exactly as Open
// loads it: the outcome is a normal load or one of the load's messages,
// never a crash, a hang or a table that disagrees with its fields.
#include "app/Lpt.h"
#include "app/Program.h"
#include "platform/DynamicLibrary.h"
#include "platform/Sleep.h"
#include "platform/widgets/MessageBox.h"
#include "platform/widgets/TListView.h"
#include "support/HeadlessSeams.h"

#include <QApplication>
#include <QFile>

#include <cstdint>
#include <cstdlib>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

struct Harness {
    std::unique_ptr<QApplication> app;
    TProgramForms forms;
    QString path;
};

Harness *harness = nullptr;

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "fuzz_load_project: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    harness = new Harness;
    harness->app = std::make_unique<QApplication>(*argc, *argv);
    headless::UseHeadlessSeams();
    harness->forms = CreateForms({});
    harness->path = u"/dev/shm/fuzz_load_project-"_s + QString::number(QCoreApplication::applicationPid()) + u".lpt"_s;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    {
        QFile file(harness->path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size));
    }
    TMainForm &form = *harness->forms.MainForm;
    form.LoadProject(harness->path);
    const QList<MessageBox::Shown> shown = MessageBox::takeShown();

    if (shown.size() > 1)
        fail("more than one message for one load");
    if (form.ChannelCount < 0 || form.ChannelCount > TMainForm::MaxChannels)
        fail("channel count out of range");
    if (form.ChannelCount != form.ListView1->Count())
        fail("channel count differs from the table's rows");
    if (!form.UndoJournal.Empty())
        fail("undo journal not emptied");
    for (int row = 0; row < form.ListView1->Count(); ++row) {
        if (form.ListView1->Caption(row) != QString::number(row + 1))
            fail("row caption is not its channel number");
        if ((form.ActiveFlags[static_cast<std::size_t>(row)] != 0) != form.ListView1->Checked(row))
            fail("active flag differs from the check box");
    }
    if (shown.isEmpty() && form.ListView1->Selected() != 0)
        fail("a normal load leaves the top row selected");
    return 0;
}
