#include "platform/widgets/Application.h"

#include "platform/widgets/MessageBox.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace {
QString applicationTitle;
bool terminated = false;
int terminateExitCode = 0;
} // namespace

namespace Application {

void SetTitle(const QString &title)
{
    applicationTitle = title;
    QCoreApplication::setApplicationName(title);
}

QString Title()
{
    return applicationTitle;
}

void Terminate(int exitCode)
{
    if (!terminated)
        terminateExitCode = exitCode;
    terminated = true;
    if (QCoreApplication *app = QCoreApplication::instance())
        // exit(), not quit(): quit() closes every window first, which would run
        // the main window's close steps that the end by Exit skips.
        QMetaObject::invokeMethod(
            app, [exitCode] { QCoreApplication::exit(exitCode); }, Qt::QueuedConnection);
}

bool Terminated()
{
    return terminated;
}

int TerminateExitCode()
{
    return terminateExitCode;
}

void ResetTerminated()
{
    terminated = false;
    terminateExitCode = 0;
}

void ShowException(const QString &message)
{
    MessageBox::Show(nullptr, MessageBox::AppError, Title(), message, {MessageBox::Ok});
}

void ShowException(const std::exception &error)
{
    // Our exceptions carry their message as UTF-8.
    ShowException(QString::fromUtf8(error.what()));
}

} // namespace Application
