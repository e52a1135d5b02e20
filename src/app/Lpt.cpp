#include "app/Lpt.h"
#include "BuildSettings.h"
#include "cli/ExitStatus.h"
#include "platform/HelpViewer.h"

#include "mqtt/SessionMqtt.h"
#include "platform/FileNames.h"
#include "platform/Process.h"
#include "platform/SignalWatcher.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/MessageBox.h"
#include "platform/widgets/TDrawGrid.h"
#include "platform/widgets/TListView.h"
#include "platform/widgets/TStatusBar.h"
#include "remote/RemoteServer.h"
#include "remote/SessionRemote.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QTabWidget>
#include <QToolBar>

using namespace Qt::StringLiterals;

TMainForm::TMainForm(const QStringList &parameters, QWidget *parent, const QString &outputsFile)
    : QMainWindow(parent),
      ModuleOutputs(outputsFile.isEmpty() ? outputs::TOpenedOutputs {} : outputs::OpenOutputsFile(outputsFile)),
      m_helpProcess(std::make_unique<PROCESS_INFORMATION>()),
      m_parameters(parameters)
{
    // 1. The window and its controls.
    CreateControls();

    // 2.
    AppDir.clear();
    HelpCommandLine.clear();
    UndoJournal.Clear();
    ConnectRunSession();

    // 3., 4. Without the port library the program cannot do its work. Every
    // output goes off as soon as the port is there (11.). Relay modules
    // named on the command line whose file cannot be used are no outputs at
    // all: the program does not go on without them.
    // The program ends with the runner's status for the same file, so a
    // script or a unit can tell this end from a closed window.
    if (!outputsFile.isEmpty() && !OnModules()) {
        MessageBox::ShowPlain(ModuleOutputs.Message);
        m_startupFailed = true;
        Application::Terminate(
            cli::status::OutputsFileFault(ModuleOutputs.Outcome == outputs::TOutputsReadOutcome::Unreadable));
        return;
    }
    if (PortSession.Open([](const QString &message) { MessageBox::ShowPlain(message); }) != TPortBindOutcome::Bound) {
        m_startupFailed = true;
        Application::Terminate();
        return;
    }
    CreateSafetyCommands();
    setWindowTitle(CaptionText());
    // A port that was asked for or found but could not be had is said once;
    // the work goes on with the simulated board, and the caption says so.
    for (const TOutputsKind &kind : Session.Outputs().Description().Kinds)
        if (!kind.StartupNotice.isEmpty())
            MessageBox::ShowInformation(kind.StartupNotice);

    // 5. No cell of the state grid is selected.
    ClearGridSelection();

    // 6.
    Session.ReadClockCapabilities();

    // 7.
    AppDir = QCoreApplication::applicationDirPath() + u'/';
    HelpCommandLine = u' ' + HelpFilePath(AppDir, QString::fromUtf8(LPT_HELP_DIR_FROM_PROGRAM));

    // 8. The grid, the list and the status bar paint through Qt's backing
    // store, which is double-buffered already.

    // 9.
    CellImageLeft = (DefaultGridCellSize - ImageList2.Width) / 2;
    CellImageTop = (DefaultGridCellSize - ImageList2.Height) / 2;

    // 10.
    ChannelCount = 0;
    DefaultDuration = project::StartupDefaultDuration;
    DefaultDelay = project::StartupDefaultDelay;

    // 12.
    PageControl1->setCurrentWidget(TabSheet1);
    TabSheet1Show();

    // A project named on the command line is read once the window shows.
    if (!m_parameters.isEmpty())
        QCoreApplication::postEvent(this, new QEvent(static_cast<QEvent::Type>(WM_OPENPARAMFILE)));
}

TMainForm::~TMainForm()
{
    // A window destroyed without its close steps (Exit, or a test) must not
    // leave a timer calling into it, nor a live run's outputs on: the
    // program ends here after Exit or a signal.
    Session.Interrupt();
    // Relay modules are not left switched by hand either: the program is gone.
    if (OnModules())
        Session.Outputs().SwitchOffAndWait(TRunSession::SwitchOffBound);
    ForgetLiveRunAtExit();
    // Nor hold on to a viewer that Exit leaves running.
    CloseProcessHandles(m_helpProcess.get());
}

bool TMainForm::BindPortLibrary()
{
    if (PortSession.Bind([](const QString &message) { MessageBox::ShowPlain(message); }) != TPortBindOutcome::Bound)
        return false;
    setWindowTitle(CaptionText());
    return true;
}

bool TMainForm::event(QEvent *event)
{
    if (event->type() == static_cast<QEvent::Type>(WM_OPENPARAMFILE)) {
        Application::Guarded([this] { OpenParamFile(); });
        return true;
    }
    return QMainWindow::event(event);
}

void TMainForm::OpenParamFile()
{
    if (m_parameters.isEmpty())
        return;
    // Only the first parameter counts; a relative path is taken from the
    // current directory.
    LoadProject(lpt::filenames::absoluteName(m_parameters.first()));
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    bool mayClose = true;
    Application::Guarded([&] { mayClose = FormCloseQuery(); });
    if (mayClose)
        event->accept();
    else
        event->ignore();
}

bool TMainForm::FormCloseQuery()
{
    // 1., 2.
    EndHelpViewer();

    // 3. A live run leaves nothing switched on behind it, and the port must
    // still be bound to switch it off.
    const TRunInterruption interrupted = Session.Interrupt();

    // 4.
    PortSession.Release();

    // 5. A save that the file system refused keeps the window open with
    // nothing lost: the port and a live run are given back.
    // A window that cannot get its port back is not kept: it could switch nothing.
    if (!QuerySaveChanges()) {
        if (!BindPortLibrary())
            return true;
        Session.Continue(interrupted);
        return false;
    }

    // 6. The outputs keep their state (a live run's are off already).
    return true;
}

bool TMainForm::QuerySaveChanges()
{
    if (!ButSave->isEnabled())
        return true;
    if (MessageBox::AskYesNo(u"Сохранить изменения в проекте?"_s) != MessageBox::Yes)
        return true;
    return SaveChanges();
}

void TMainForm::ItemExitClick()
{
    // Unsaved changes are not dropped without a word.
    if (!QuerySaveChanges())
        return;
    // Exit is out of reach during a run; should it come all the same, the
    // board is left with every output off.
    if (LiveRun())
        Session.Interrupt();
    Application::Terminate();
}

void TMainForm::TabSheet1Show()
{
    // A run keeps its commands, the grid and the mode text whichever page is shown.
    if (Session.Running())
        return;
    SetEditGroup(true);
    DrawGrid1->setEnabled(true);
    SetStatus(1, u"Редактирование"_s);
}

void TMainForm::TabSheet2Show()
{
    if (Session.Running())
        return;
    SetEditGroup(false);
    DrawGrid1->setEnabled(false);
    SetStatus(1, u"Просмотр результатов"_s);
}

void TMainForm::SetCommand(QAction *button, QAction *item, bool enabled)
{
    button->setEnabled(enabled);
    if (item)
        item->setEnabled(button->isEnabled());
}

void TMainForm::SetProjectGroup(bool enabled)
{
    ToolBar1->setEnabled(enabled);
    MenuProjectItems->setEnabled(enabled);
    MenuProject->menuAction()->setEnabled(enabled);
}

void TMainForm::SetEditGroup(bool enabled)
{
    ToolBar3->setEnabled(enabled);
    MenuEditItems->setEnabled(enabled);
    MenuEdit->menuAction()->setEnabled(enabled);
}

void TMainForm::SetStatus(int panel, const QString &text)
{
    StatusBar1->SetPanelText(panel, text);
}

QString TMainForm::StatusText(int panel) const
{
    return StatusBar1->PanelText(panel);
}
