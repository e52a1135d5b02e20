#pragma once
// The main window. It owns all state of the program for its whole life: the
// channel table and its fields, the undo journal, the result list (the
// timetable as shown), the run session (the timetable Start plays, the
// lamps, every command's rule), the port session and the help viewer.
// Its handlers live beside the subsystem they belong to (project/, timetable/,
// run/); this header declares them all.
#include "channels/core/ChannelStates.h"
#include "outputs/open/OpenOutputs.h"
#include "platform/PrivateProfileCodec.h"
#include "project/core/ProjectFormat.h"
#include "project/core/UndoJournal.h"
#include "run/core/InputCommands.h"
#include "run/core/PortSession.h"
#include "run/core/RunSession.h"

#include <QList>
#include <QMainWindow>
#include <QPixmap>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct PROCESS_INFORMATION; // platform/Process.h
class QAction;
class QActionGroup;
class QMenu;
class QTabWidget;
class QToolBar;
class TDrawGrid;
class TFormChange;
class TFormName;
class TFormNew;
class TListView;
class TSignalWatcher;
class TStatusBar;
class TTimelineWindow;
class TSessionRemote;
class TSessionMqtt;
struct TRemoteFrontEnd;
namespace remote {
class TRemoteServer;
}

struct TImageList {
    QList<QPixmap> Images;
    int Width = 16;
    int Height = 16;
};

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    // The private message that opens the project named on the command line.
    static constexpr int WM_OPENPARAMFILE = 0x8000 + 1000;
    static constexpr int DefaultGridCellSize = 24;

    // `outputsFile`: relay modules that stand for the board (--outputs).
    explicit TMainForm(const QStringList &parameters = {}, QWidget *parent = nullptr, const QString &outputsFile = {});
    ~TMainForm() override;

    // --- controls ---------------------------------------------------------
    QToolBar *ToolBar1 = nullptr; // New, Open, Save, Save As
    QToolBar *ToolBar3 = nullptr; // Change, Add, Undo
    QToolBar *ToolBar4 = nullptr; // Build
    QToolBar *ToolBar2 = nullptr; // Start, Pause, Stop, Cycle, live run
    QToolBar *ToolBar5 = nullptr; // On, Off, All off
    QAction *ButNew = nullptr, *ButOpen = nullptr, *ButSave = nullptr, *ButSaveAs = nullptr;
    QAction *ButChange = nullptr, *ButAdd = nullptr, *ButUndo = nullptr;
    QAction *ButBuild = nullptr;
    QAction *ButRun = nullptr, *ButPause = nullptr, *ButStop = nullptr, *ButCycle = nullptr, *ButLive = nullptr;
    QAction *ButOn = nullptr, *ButOff = nullptr, *ButAllOff = nullptr;
    QActionGroup *RunButtonGroup = nullptr; // Start, Pause, Stop: exactly one down

    QMenu *MenuProject = nullptr; // "&Проект"
    QMenu *MenuEdit = nullptr; // "Р&едактирование"
    QMenu *MenuCommands = nullptr; // "&Команды"
    QMenu *MenuHelp = nullptr; // "?"
    QActionGroup *MenuProjectItems = nullptr; // switches the menu's items as a whole
    QActionGroup *MenuEditItems = nullptr;
    QAction *ItemNew = nullptr, *ItemOpen = nullptr, *ItemSave = nullptr, *ItemSaveAs = nullptr, *ItemExit = nullptr;
    QAction *ItemChange = nullptr, *ItemAdd = nullptr, *ItemUndo = nullptr;
    QAction *ItemName = nullptr; // "Имя канала…", F2: the selected channel's name
    QAction *ItemBuild = nullptr, *ItemRun = nullptr, *ItemPause = nullptr, *ItemStop = nullptr, *ItemCycle = nullptr;
    QAction *ItemLive = nullptr; // "Прогон на плате": a run started while it is checked drives the board
    QAction *ItemOn = nullptr, *ItemOff = nullptr, *N6 = nullptr;
    QAction *ItemHelp = nullptr, *ItemAbout = nullptr;
    // "Копировать адрес страницы управления": only while the page is served.
    QAction *ItemCopyPageAddress = nullptr;
    // "Включить на…": the selected channel on for some seconds (app/SafetyCommands.cpp).
    QAction *ItemPulse = nullptr;
    QAction *ItemResetEmergencyStop = nullptr; // "Сбросить аварийный стоп"

    QTabWidget *PageControl1 = nullptr;
    QWidget *TabSheet1 = nullptr; // "Редактирование"
    QWidget *TabSheet2 = nullptr; // "Результат"
    TListView *ListView1 = nullptr; // the channel table
    TListView *ListView2 = nullptr; // the result list
    TDrawGrid *DrawGrid1 = nullptr; // the state grid
    TStatusBar *StatusBar1 = nullptr;
    QAction *ItemTimeline = nullptr; // "Временная диаграмма" in "&Команды", Ctrl+D
    TTimelineWindow *Timeline = nullptr; // that window, created hidden with this one
    TImageList ImageList1; // tool bar pictures
    TImageList ImageList2; // channel state pictures, also ToolBar5's

    struct TSaveDialog {
        QString FileName; // the project's file name
    } SaveDialog1;

    // The dialogs created once by the program entry and shown modally.
    TFormNew *FormNew = nullptr;
    TFormChange *FormChange = nullptr;
    TFormName *FormName = nullptr;

    // --- the channel table (row p holds channel p + 1) ----------------------
    std::int32_t ChannelCount = 0;
    std::array<std::uint8_t, MaxChannelNumber> ActiveFlags {};
    std::int32_t DefaultDuration = project::StartupDefaultDuration;
    std::int32_t DefaultDelay = project::StartupDefaultDelay;
    TUndoJournal UndoJournal;
    // The project file's groups, kept as it has them, and its encoding,
    // which a name typed must fit (Windows-1251 for a new project).
    std::vector<TChannelGroup> Groups;
    lpt::profile::TextEncoding ProjectEncoding = lpt::profile::TextEncoding::Ansi;

    // --- port -------------------------------------------------------------
    // The port library and the latch board's outputs on it.
    TPortSession PortSession;
    TLatchOutputs &Outputs() { return PortSession.Outputs(); }

    // Relay modules from an outputs file (--outputs), when they stand for
    // the board: the run and the manual switches drive them instead.
    outputs::TOpenedOutputs ModuleOutputs;
    bool OnModules() const { return ModuleOutputs.Outputs != nullptr; }

    // --- run --------------------------------------------------------------
    // The show: the timetable built last, the channel count, the lamps (the
    // grid paints them), the clock and second, Pause, Cycle and the live
    // mode. The window hands it the project as it changes and follows its signals.
    TRunSession Session {
        ModuleOutputs.Outputs ? *ModuleOutputs.Outputs : static_cast<TChannelOutputs &>(PortSession.Outputs())};
    bool LiveRun() const { return Session.Live(); }
    // The inputs of the outputs file, their presses given to the session as clicks are.
    std::unique_ptr<TInputCommands> InputCommands;
    // How long "Включить на…" keeps channel `channel` on: asked in a dialog,
    // nothing when cancelled. Tests put an answer of their own here.
    static inline std::function<std::optional<int>(QWidget *parent, int channel)> AskPulseSeconds;

    // --- help -------------------------------------------------------------
    QString AppDir;
    QString HelpCommandLine;
    // The last viewer started (all zero before the first); its handles are
    // the window's until the close ends the viewer.
    const PROCESS_INFORMATION &HelpProcess() const;
    std::uint32_t HelpExitCode = 0;

    // --- state grid -------------------------------------------------------
    std::int32_t CellImageLeft = 0;
    std::int32_t CellImageTop = 0;

    // True when start-up could not bind the port library and asked to end.
    bool StartupFailed() const { return m_startupFailed; }

    // --- the remote page and API (app/RemoteServing.cpp) -------------------
    // Serves the page on "[ADDRESS:]PORT", answering also to the names of
    // "--serve-host"; false when it cannot (the reason has been shown), and
    // the window goes on without it.
    bool StartServing(const QString &address, const QStringList &hosts = {});
    QString PageAddress() const; // empty while nothing is served
    // The commands of the emergency stop and the pulse, and the inputs read (app/SafetyCommands.cpp).
    void CreateSafetyCommands();
    // The caption: the emergency stop while it holds, the outputs', and the page's address while it is served
    // (or that it is not, when its address could not be opened).
    QString CaptionText();
    // --- the MQTT broker (app/MqttFollowing.cpp) -----------------------------
    // Tells the broker of the options file about the run, and with
    // Control=1 takes its commands; false when the file cannot be used (the
    // reason has been shown), and the window goes on without it.
    bool StartMqtt(const QString &optionsFile);

public slots:
    // Project (project/)
    void ButNewClick();
    void ButOpenClick();
    void ButSaveClick();
    void ButSaveAsClick();
    void ItemExitClick();
    void ButChangeClick();
    void ButAddClick();
    void ButUndoClick();
    void ItemNameClick();
    void ListView1SelectItem(int row, bool selected);
    void ListView1Click();
    // Timetable (timetable/)
    void ButBuildClick();
    void ItemTimelineClick();
    // Run and port (run/)
    void ButOnClick();
    void ButOffClick();
    void ButAllOffClick();
    void ButRunClick();
    void ButPauseClick();
    void ButStopClick();
    void ItemRunClick();
    void ItemPauseClick();
    void ItemStopClick();
    void ButCycleClick();
    void ItemCycleClick();
    void ButLiveClick();
    void ItemLiveClick();
    // Shell (app/)
    void TabSheet1Show();
    void TabSheet2Show();
    void ItemHelpClick();
    void ItemAboutClick();
    void ItemCopyPageAddressClick();
    void ItemPulseClick();
    void ItemResetEmergencyStopClick();

public:
    // The channel table (project/ChannelTable.cpp)
    void AddChannelRow(int number, std::int32_t duration, std::int32_t startAfter, std::int32_t delay, int active,
        const QString &name = QString());
    // Names (project/ChannelNames.cpp): a row's new name through the undo
    // journal, and the table's names handed to the session (the name column
    // shows only while there are names).
    void RenameChannel(int row, const QString &name);
    void ShowNames();
    // Project file (project/ProjectFile.cpp)
    void LoadProject(const QString &fileName);
    // Throws EIniFileException when the write is refused, std::runtime_error
    // when a name does not fit the file's encoding (nothing is written then).
    void SaveProject(const QString &fileName);
    // Timetable (timetable/Build.cpp)
    int BuildTimetable();
    // Timeline (timetable/TimelineFeed.cpp): after a Build, and after Start, each tick and Stop.
    void ShowTimelineTimetable();
    void ShowTimelineRun();
    // Run (run/RunTick.cpp): the slots of the session's signals.
    void RunTick(const TRunStep &step, std::int64_t second, const TChannelStates &lamps);
    void RunEnded(const TRunEnd &end);
    // State grid (run/StateGrid.cpp)
    void DrawGrid1DrawCell(QPainter &canvas, int column, int row, const QRect &rect);
    void DrawGrid1SelectCell(int column, int row, bool &canSelect);
    void DrawGrid1Exit();
    QString GridCellAccessibleText(int column, int row) const;
    // The channel, its name and its groups; empty for a channel with neither.
    QString GridCellToolTip(int column, int row) const;
    void ClearGridSelection();
    void SelectGridCell(int column, int row);

    // Saves as the Save command does; false when the file system refused the
    // write (the error has been shown), true otherwise, also when cancelled.
    bool SaveChanges();
    bool SaveChangesAs();
    // Asks "Сохранить изменения в проекте?" when there are unsaved changes and
    // saves on Yes; false only when a save was refused.
    bool QuerySaveChanges();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;

private:
    void CreateControls();
    void CreateCommands();
    void CreateWorkArea();
    void CreateStatusBar();
    void CreateTimeline();
    void ConnectHandlers();
    bool BindPortLibrary();
    void OpenParamFile();
    bool FormCloseQuery();
    void EndHelpViewer();
    void ConnectRunSession();
    // Every run control from the session's state; a change of the state
    // switches the groups, the panels and the grid as the run begins or ends.
    void ShowSession(const TRunSnapshot &snapshot);
    // The controls of editing, as Stop and the end of a run leave them.
    void ShowRunEnded();
    // Panel 1 during a run: "Работа" or "Пауза", marked when the run is live.
    QString RunModeText(bool paused) const;
    // Before a live run: the signals that end the program, and an exit that
    // passes by the window, switch its outputs off first.
    void PrepareLiveRun();
    void ForgetLiveRunAtExit(); // the window goes: the end of the program has no live run of it
    void LiveRunSignal(int signalNumber);

    std::unique_ptr<PROCESS_INFORMATION> m_helpProcess;
    bool m_startupFailed = false;
    QStringList m_parameters;
    std::unique_ptr<TSignalWatcher> m_liveRunSignals; // while a live run goes
    // After the session: the server and its view of the run go first.
    std::unique_ptr<TSessionRemote> m_remoteRun;
    std::unique_ptr<remote::TRemoteServer> m_remoteServer;
    bool m_pageNotServed = false; // its address could not be opened
    std::unique_ptr<TSessionMqtt> m_mqtt;
    // What the window adds to the session for a front end from afar: the
    // project's name, and an open dialog's veto.
    TRemoteFrontEnd RemoteFrontEnd();
    TRunState m_shownState = TRunState::Stopped; // what the controls show
    bool m_startShown = false; // panel 3 shows Start's 0 until the second after it

public:
    // Registered with atexit by the first live run: an exit() that passes by
    // the window's destruction (a display connection that breaks) still
    // switches the live run's outputs off.
    static void SwitchOffLiveRunAtExit();

    // --- availability, as the commands' rules switch it -------------------
    // A tool button's own availability, copied to its menu item when given.
    static void SetCommand(QAction *button, QAction *item, bool enabled);
    void SetProjectGroup(bool enabled); // ToolBar1 and the menu "&Проект"
    void SetEditGroup(bool enabled); // ToolBar3 and the menu "Р&едактирование"
    void SetStatus(int panel, const QString &text);
    QString StatusText(int panel) const;
    // Panel 2's text for a selected channel: "Выбран 7 канал", with its name
    // when it has one: "Выбран 7 канал «Насос 2»".
    QString SelectionText(int channel) const;
};
