#include "app/Program.h"
#include "cli/CommandLine.h"
#include "cli/ExitStatus.h"
#include "cli/Runner.h"
#include "platform/FileNames.h"

#include <QApplication>
#include <QCoreApplication>

#include <csignal>
#include <string_view>

#include <unistd.h>

namespace {

QtMessageHandler g_qtMessages = nullptr;

// Qt ends the program with abort() when no platform plugin starts (no
// display, a display that refuses us): a core dump and status 134, which a
// unit would take for a crash. While the application object is being made,
// such an end is ours instead: Qt's own lines, then the reason in Russian
// and a status that says it.
void onQtMessageWhileStarting(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (g_qtMessages)
        g_qtMessages(type, context, message);
    if (type != QtFatalMsg)
        return;
    constexpr std::string_view text
        = "lpt-channels: окно не открывается: нет дисплея, или графический модуль Qt не запускается. "
          "Без окна работают команды --check, --build, --run и --all-off (lpt-channels --help).\n";
    (void)!::write(STDERR_FILENO, text.data(), text.size());
    ::_exit(cli::status::NoDisplay);
}

} // namespace

// The runner's commands need no display: they run on a QCoreApplication, so
// no platform plugin is loaded. Everything else starts the window.
int main(int argc, char *argv[])
{
    if (cli::IsRunnerCommandLine(argc, argv)) {
        QCoreApplication app(argc, argv);
        // Qt's own list of the arguments loses the bytes of a name that is
        // no UTF-8; a file of any name must open.
        return cli::RunOnStandardStreams(lpt::filenames::arguments(argc, argv));
    }
    // A reader of standard error that goes away (a launcher, a pipe into a
    // log) must not end a live run by SIGPIPE with outputs on: the write fails.
    std::signal(SIGPIPE, SIG_IGN);
    g_qtMessages = qInstallMessageHandler(&onQtMessageWhileStarting);
    QApplication app(argc, argv);
    qInstallMessageHandler(g_qtMessages);
    // Read after Qt has taken its own options out of argv.
    return RunProgram(app, lpt::filenames::arguments(argc, argv));
}
