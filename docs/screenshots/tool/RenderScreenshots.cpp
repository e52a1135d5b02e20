// Draws the screenshots of the README from the program's real windows: the
// main window in each of its modes, the timeline after a Build and during a
// run, and the three dialogs. It runs offscreen
// with the port library replaced by one that drops every write, no pauses,
// a timer clock that it moves on itself and message boxes that answer
// themselves, so the pictures are the same on every machine with the same
// fonts.
//
//   render_screenshots [OUTPUT_DIR]     (default: docs/screenshots)
#include "app/About.h"
#include "app/Lpt.h"
#include "app/OutputsTexts.h"
#include "app/Program.h"
#include "app/project/Change.h"
#include "app/project/New.h"
#include "app/timetable/TimelineWindow.h"
#include "platform/DynamicLibrary.h"
#include "platform/MmTimer.h"
#include "platform/Sleep.h"
#include "platform/widgets/FileDialog.h"
#include "platform/widgets/MessageBox.h"
#include "platform/widgets/TCSpinEdit.h"
#include "platform/widgets/TListView.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

void dropWrite(short, short) { }

void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// A garden's watering plan: two chains started at once, one channel switched
// off in the project.
struct Channel {
    int duration, startAfter, delay, active;
};
const Channel ExampleProject[] = {
    {10, 0, 0, 1},
    {5, 1, 0, 1},
    {8, 1, 2, 1},
    {6, 2, 0, 1},
    {4, 3, 1, 1},
    {12, 0, 5, 1},
    {3, 6, 0, 0},
    {7, 4, 0, 1},
    {5, 5, 3, 1},
    {9, 6, 0, 1},
    {2, 8, 0, 1},
    {6, 10, 1, 1},
};

bool writeExampleProject(const QString &path)
{
    QByteArray text = "[General]\r\nNumber channel=" + QByteArray::number(std::size(ExampleProject)) + "\r\n";
    int number = 0;
    for (const Channel &c : ExampleProject) {
        text += "[Channel " + QByteArray::number(++number) + "]\r\n";
        text += "Duration=" + QByteArray::number(c.duration) + "\r\n";
        text += "Start=" + QByteArray::number(c.startAfter) + "\r\n";
        text += "Delay=" + QByteArray::number(c.delay) + "\r\n";
        text += "Active=" + QByteArray::number(c.active) + "\r\n";
    }
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

class Renderer {
public:
    explicit Renderer(QString directory) : m_directory(std::move(directory)) { }

    void save(QWidget &widget, const QString &name)
    {
        settle();
        const QString path = QDir(m_directory).filePath(name);
        if (widget.grab().save(path, "PNG")) {
            std::printf("%s\n", qPrintable(QDir::toNativeSeparators(path)));
        } else {
            std::fprintf(stderr, "render_screenshots: cannot write %s\n", qPrintable(path));
            m_failed = true;
        }
    }
    bool failed() const { return m_failed; }

private:
    QString m_directory;
    bool m_failed = false;
};

void selectRow(TMainForm &form, int row)
{
    form.ListView1->SetSelected(row);
    form.ListView1->SetItemFocused(row);
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString output = argc > 1 ? QString::fromLocal8Bit(argv[1]) : u"docs/screenshots"_s;
    if (!QDir().mkpath(output)) {
        std::fprintf(stderr, "render_screenshots: cannot create %s\n", qPrintable(output));
        return 1;
    }

    InstallRussianTranslation(app);
    InstallProgramFont(app);
    dynlib::registerFake(u"Inpout32"_s, {{"Out32", reinterpret_cast<FARPROC>(&dropWrite)}});
    sleeper::setSleepFunction([](unsigned) {});
    MessageBox::setTestMode(true);
    FileDialog::setTestMode(true);
    mmtimer::useManualClock();

    TProgramForms forms = CreateForms({});
    TMainForm &form = *forms.MainForm;
    if (form.StartupFailed())
        return 1;
    Renderer renderer(output);
    form.show();
    renderer.save(form, u"main-empty.png"_s);

    QTemporaryDir projectDir;
    const QString project = QDir(projectDir.path()).filePath(u"garden.lpt"_s);
    if (!projectDir.isValid() || !writeExampleProject(project)) {
        std::fprintf(stderr, "render_screenshots: cannot write the example project\n");
        return 1;
    }
    form.LoadProject(project);
    // Two valves opened by hand, then the user looks at channel 4.
    for (int row : {1, 5}) {
        selectRow(form, row);
        form.ButOnClick();
    }
    selectRow(form, 3);
    renderer.save(form, u"main-editing.png"_s);

    form.ButAllOffClick();
    form.ButBuildClick();
    renderer.save(form, u"main-result.png"_s);
    form.ItemTimelineClick();
    renderer.save(*form.Timeline, u"timeline-result.png"_s);
    form.activateWindow(); // the user goes back to the main window to start the run

    // Twelve seconds into the run: channel 1 has finished, 2, 3 and 6 are on.
    form.ButRunClick();
    for (int second = 0; second < 12; ++second) {
        mmtimer::advance(std::chrono::milliseconds(TRunSession::RunPeriodMilliseconds));
        settle();
    }
    renderer.save(form, u"main-running.png"_s);
    renderer.save(*form.Timeline, u"timeline-running.png"_s);
    form.ButStopClick();
    settle();

    forms.FormNew->CSpinEdit1->setValue(12);
    forms.FormNew->CSpinEdit2->setValue(10);
    forms.FormNew->CSpinEdit3->setValue(2);
    forms.FormNew->show();
    renderer.save(*forms.FormNew, u"dialog-new.png"_s);
    forms.FormNew->hide();

    form.PageControl1->setCurrentWidget(form.TabSheet1);
    selectRow(form, 4);
    forms.FormChange->show(); // its show fills the fields from the selected row
    renderer.save(*forms.FormChange, u"dialog-change.png"_s);
    forms.FormChange->hide();

    TFormAbout about;
    const TOutputsDescription outputs = form.Outputs().Description();
    about.ShowPort(windowtext::OutputsAboutText(outputs), windowtext::OutputsDetails(outputs));
    about.show();
    renderer.save(about, u"about.png"_s);
    about.hide();

    return renderer.failed() ? 1 : 0;
}
