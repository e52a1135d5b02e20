// Help: the program's compiled help file in the system's help viewer. The
// main window remembers the last viewer it started so that its close ends it.
#include "app/Lpt.h"

#include "platform/HelpViewer.h"
#include "platform/Process.h"
#include "platform/widgets/MessageBox.h"

using namespace Qt::StringLiterals;

namespace {

// Closes a handle that was opened for one look, on every path out.
class OwnedHandle {
public:
    explicit OwnedHandle(HANDLE handle) : m_handle(handle) { }
    ~OwnedHandle()
    {
        if (m_handle)
            CloseHandle(m_handle);
    }
    OwnedHandle(const OwnedHandle &) = delete;
    OwnedHandle &operator=(const OwnedHandle &) = delete;
    HANDLE get() const { return m_handle; }

private:
    HANDLE m_handle;
};

} // namespace

const PROCESS_INFORMATION &TMainForm::HelpProcess() const
{
    return *m_helpProcess;
}

void TMainForm::ItemHelpClick()
{
    // The system's viewer of compiled help files stands where the Windows
    // directory's hh.exe stood. The process layer hands it HelpCommandLine
    // as its one argument: the help file beside the program.
    const QString viewer = HelpViewerProgram();
    PROCESS_INFORMATION started {};
    if (CreateProcess(viewer, HelpCommandLine, &started)) {
        // Running until the close steps learn otherwise; nobody waits for it.
        *m_helpProcess = started;
        HelpExitCode = STILL_ACTIVE;
        return;
    }
    // The last viewer started stays the one that the close ends.
    MessageBox::ShowInformation(u"Справка доступна, при запуске программы по ОС, начиная с Win98"_s);
}

void TMainForm::EndHelpViewer()
{
    // Query rights only: the look at the viewer cannot end it. No viewer ever
    // started (id 0), or one that is gone, cannot be opened, and the code
    // kept from before decides.
    PROCESS_INFORMATION &viewer = *m_helpProcess;
    const OwnedHandle query(OpenProcess(PROCESS_QUERY_INFORMATION, false, viewer.dwProcessId));
    if (query.get()) {
        DWORD code = HelpExitCode;
        if (GetExitCodeProcess(query.get(), &code))
            HelpExitCode = code;
    }
    // Only the last viewer, and only while it runs; an earlier one is the
    // user's to close.
    if (HelpExitCode == STILL_ACTIVE) {
        TerminateProcess(viewer.hProcess, 0);
        CloseHandle(viewer.hProcess);
        CloseHandle(viewer.hThread);
        // Ended and let go: a close that is then kept open (a refused save)
        // has no viewer left to look at next time.
        viewer = PROCESS_INFORMATION {};
    }
}
