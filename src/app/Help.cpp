// Help: the program's compiled help file in the system's help viewer. The
// main window remembers the last viewer it started so that its close ends it.
#include "app/Lpt.h"

#include "platform/HelpViewer.h"
#include "platform/widgets/MessageBox.h"

using namespace Qt::StringLiterals;

void TMainForm::ItemHelpClick()
{
    const QString viewer = HelpViewerProgram();
    PROCESS_INFORMATION started{};
    if (!viewer.isEmpty() && CreateProcess(viewer, HelpCommandLine, &started)) {
        HelpProcess = started;
        HelpExitCode = STILL_ACTIVE;
        return;
    }
    MessageBox::ShowInformation(u"Справка доступна, при запуске программы по ОС, начиная с Win98"_s);
}

void TMainForm::EndHelpViewer()
{
    if (HelpProcess.dwProcessId == 0)
        return;
    HANDLE query = OpenProcess(PROCESS_QUERY_INFORMATION, false, HelpProcess.dwProcessId);
    if (query) {
        DWORD code = HelpExitCode;
        if (GetExitCodeProcess(query, &code))
            HelpExitCode = code;
    }
    if (HelpExitCode == STILL_ACTIVE) {
        TerminateProcess(HelpProcess.hProcess, 0);
        CloseHandle(HelpProcess.hProcess);
        CloseHandle(HelpProcess.hThread);
        HelpProcess.hProcess = nullptr;
        HelpProcess.hThread = nullptr;
        if (query) {
            CloseHandle(query);
            query = nullptr;
        }
    }
    if (query)
        CloseHandle(query);
}
