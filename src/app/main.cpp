#include "app/Program.h"
#include "cli/CommandLine.h"
#include "cli/ExitStatus.h"
#include "cli/Runner.h"
#include "cli/StandardError.h"
#include "cli/devices/Devices.h"
#include "platform/FileNames.h"

#include <QApplication>
#include <QCoreApplication>

#include <csignal>
#include <mutex>
#include <utility>
#include <vector>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

QtMessageHandler g_qtMessages = nullptr;
cli::TStandardError *g_standardError = nullptr;

// Qt's lines while the application object is being made, held back: if no
// platform plugin starts, Qt's advice ("Reinstalling the application may fix
// this problem.") is no help here, and only our reason is said.
struct THeldMessage {
    QtMsgType Type;
    const char *Category; // Qt's categories are string literals
    QString Text;
};
// Qt's own threads (the display connection's reader) may say something too.
std::mutex g_heldLock;
std::vector<THeldMessage> g_held;

// Qt ends the program with abort() when no platform plugin starts (no
// display, a display that refuses us): a core dump and status 134, which a
// unit would take for a crash. While the application object is being made,
// such an end is ours instead: the reason in Russian and a status that says it.
void onQtMessageWhileStarting(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtFatalMsg) {
        const std::lock_guard lock(g_heldLock);
        g_held.push_back({type, context.category, message});
        return;
    }
    g_standardError->Output().Write(
        u"lpt-channels: окно не открывается: нет дисплея, или графический модуль Qt не запускается. "
        u"Без окна работают команды --check, --build, --run, --all-off и --check-outputs (lpt-channels --help)."_s);
    g_standardError->Finish(cli::TQueuedOutput::DefaultDrainTime);
    ::_exit(cli::status::NoDisplay);
}

// The window started: what Qt said meanwhile is said now, as it would have been.
void releaseHeldMessages()
{
    qInstallMessageHandler(g_qtMessages);
    std::vector<THeldMessage> held;
    {
        const std::lock_guard lock(g_heldLock);
        held = std::exchange(g_held, {});
    }
    for (const THeldMessage &message : held) {
        const QMessageLogContext context(nullptr, 0, nullptr, message.Category);
        if (g_qtMessages)
            g_qtMessages(message.Type, context, message.Text);
    }
}

// The runner's commands need no display: they run on a QCoreApplication, so
// no platform plugin is loaded. Everything else starts the window.
int runFrontEnd(int argc, char *argv[], cli::TStandardError &standardError)
{
    if (cli::IsRunnerCommandLine(argc, argv)) {
        QCoreApplication app(argc, argv);
        // Qt's own list of the arguments loses the bytes of a name that is
        // no UTF-8; a file of any name must open.
        cli::UseDevices();
        return cli::RunOnStandardStreams(lpt::filenames::arguments(argc, argv), standardError);
    }
    g_qtMessages = qInstallMessageHandler(&onQtMessageWhileStarting);
    QApplication app(argc, argv);
    releaseHeldMessages();
    // Read after Qt has taken its own options out of argv.
    return RunProgram(app, lpt::filenames::arguments(argc, argv));
}

} // namespace

int main(int argc, char *argv[])
{
    // A reader of standard error that goes away (a launcher, a pipe into a
    // log) must not end a live run by SIGPIPE with outputs on: the write fails.
    std::signal(SIGPIPE, SIG_IGN);
    // Every front end's messages, Qt's from the first on, go through the
    // queue: a standard error that stalls holds up no thread of ours. It is
    // never given back to Qt's own handler, which waits for the reader: the
    // messages of the program's very end (a plugin unloaded at exit) are
    // dropped once the queue has had its time.
    g_standardError = new cli::TStandardError(STDERR_FILENO);
    const int status = runFrontEnd(argc, argv, *g_standardError);
    g_standardError->Finish(cli::TQueuedOutput::DefaultDrainTime);
    return status;
}
