#pragma once
// The application object's few duties: its title (the caption of plain
// message boxes), the request to end, and showing an error that reached the top.
#include <QString>

#include <exception>

namespace Application {
void SetTitle(const QString &title);
QString Title();
// Posts a quit request: the message loop ends at its first turn, and the
// program with exitCode.
void Terminate(int exitCode = 0);
bool Terminated();
int TerminateExitCode(); // the exitCode of the first Terminate
void ResetTerminated(); // for tests that build several windows in one process
// The application's default error display.
void ShowException(const QString &message);
void ShowException(const std::exception &error);

// Runs fn and shows any exception it throws; no exception leaves a handler.
template<typename Fn> void Guarded(Fn &&fn)
{
    try {
        fn();
    } catch (const std::exception &error) {
        ShowException(error);
    } catch (...) {
        ShowException(QStringLiteral("Unknown error"));
    }
}
} // namespace Application
