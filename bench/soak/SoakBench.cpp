// Soak: a 104-channel cycling timetable played for a day of run time on a
// driven clock (no real waiting), through the real window offscreen. Prints
// the process's memory at start and end and whether every pass ended at the
// second it should.
//
//   bench_soak [hours=24]
#include "app/Lpt.h"
#include "app/Program.h"
#include "platform/DynamicLibrary.h"
#include "platform/MmTimer.h"
#include "platform/Sleep.h"
#include "platform/widgets/MessageBox.h"
#include "platform/widgets/TListView.h"
#include "support/HeadlessSeams.h"

#include <QAction>
#include <QApplication>
#include <QFile>

#include <chrono>
#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

long statusKiB(const char *field)
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(static_cast<qsizetype>(std::strlen(field))).trimmed().split(' ').first().toLong();
    return -1;
}

// A tree of chains: every channel starts after channel (n - 1) / 2, with its
// own duration and delay, so a pass exercises many starts and finishes.
void makeProject(TMainForm &form)
{
    form.ChannelCount = TMainForm::MaxChannels;
    for (int n = 1; n <= TMainForm::MaxChannels; ++n)
        form.AddChannelRow(n, 1 + n % 7, (n - 1) / 2, n % 3, 1);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const double hours = argc > 1 ? std::atof(argv[1]) : 24.0;
    const long ticks = static_cast<long>(hours * 3600.0);

    headless::UseHeadlessSeams();
    mmtimer::useManualClock();

    TProgramForms forms = CreateForms({});
    TMainForm &form = *forms.MainForm;
    form.show();
    makeProject(form);
    form.ButBuildClick();
    std::int64_t lastFinish = 0;
    for (int i = 0; i < form.ListView2->Count(); ++i)
        lastFinish = std::max<std::int64_t>(lastFinish, form.ListView2->SubItem(i, 1).toLongLong());
    form.ButCycle->setChecked(true);
    form.ButCycleClick();

    const auto wallStart = std::chrono::steady_clock::now();
    const long rssStart = statusKiB("VmRSS:");
    form.ButRunClick();
    QCoreApplication::processEvents();
    const long peakStart = statusKiB("VmHWM:");

    // The first pass ends at its last finish second; each later pass one
    // second later than its length, since a restart handles second 0 anew.
    long passes = 0;
    long misplaced = 0;
    long passStartTick = 0;
    for (long tick = 1; tick <= ticks; ++tick) {
        mmtimer::advance(std::chrono::milliseconds(1000));
        QCoreApplication::sendPostedEvents();
        if (form.Session.Second() == 0) {
            const long length = tick - passStartTick;
            const long expected = passes == 0 ? lastFinish : lastFinish + 1;
            if (length != expected)
                ++misplaced;
            ++passes;
            passStartTick = tick;
        }
        if (tick % 600 == 0)
            QCoreApplication::processEvents();
    }
    const bool stillRunning = form.Session.Running();
    form.ButStopClick();
    const long rssEnd = statusKiB("VmRSS:");
    const long peakEnd = statusKiB("VmHWM:");
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();

    std::printf("soak: %.1f h of run time (%ld ticks) in %.1f s of wall time\n", hours, ticks, wall);
    std::printf("timetable: %d rows, pass length %lld s (first), %lld s (later)\n", form.ListView2->Count(),
        static_cast<long long>(lastFinish), static_cast<long long>(lastFinish + 1));
    std::printf("passes ended: %ld, ended at the wrong second: %ld, still running before Stop: %s\n", passes, misplaced,
        stillRunning ? "yes" : "no");
    std::printf(
        "memory: RSS %ld KiB at start, %ld KiB at end; peak %ld KiB at start, %ld KiB at end (growth %ld KiB)\n",
        rssStart, rssEnd, peakStart, peakEnd, peakEnd - peakStart);
    return misplaced == 0 && stillRunning ? 0 : 1;
}
