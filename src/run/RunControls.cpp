// Start, Pause, Stop and Cycle. While a run is going or paused, the commands
// that edit the project, rebuild the timetable or switch single outputs are off.
#include "app/Lpt.h"

#include "platform/widgets/Application.h"
#include "platform/widgets/TDrawGrid.h"
#include "platform/widgets/TListView.h"
#include "platform/widgets/TStatusBar.h"

#include <QAction>
#include <QMenu>
#include <QTabWidget>
#include <QToolBar>

using namespace Qt::StringLiterals;

namespace {
// The timer calls this on a thread of its own, where an exception would end
// the program: a hand-over that fails (memory) only loses that one second.
void CALLBACK_RunTimer(UINT timerId, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) noexcept
{
    try {
        reinterpret_cast<TMainForm *>(user)->QueueRunTick(timerId);
    } catch (...) { }
}

// Pause and Stop end the period that Start began even when the timer could
// not be created (RunTimer 0), so the begins and ends stay paired.
void KillRunTimer(TMainForm &form)
{
    if (form.RunTimer != 0)
        timeKillEvent(form.RunTimer);
    form.RunTimer = 0;
    timeEndPeriod(form.TimerPeriodMin);
}
} // namespace

void TMainForm::QueueRunTick(UINT timerId)
{
    {
        const std::lock_guard lock(m_runTickMutex);
        m_pendingRunTicks.push_back(timerId);
    }
    QMetaObject::invokeMethod(this, "RunTimerExpired", Qt::QueuedConnection);
}

// The tick's work runs here, on the UI thread, each tick as one whole. Work
// handed over before the timer was killed finds another (or no) RunTimer and
// is dropped; the window's destruction drops the queued call with it.
void TMainForm::RunTimerExpired()
{
    // One queued call per expiry, taken in the order they were handed over.
    UINT timerId = 0;
    {
        const std::lock_guard lock(m_runTickMutex);
        if (m_pendingRunTicks.empty())
            return;
        timerId = m_pendingRunTicks.front();
        m_pendingRunTicks.pop_front();
    }
    if (timerId != 0 && timerId == RunTimer)
        Application::Guarded([this] { RunTick(); });
}

void TMainForm::StartRunTimer()
{
    timeBeginPeriod(TimerPeriodMin);
    RunTimer = timeSetEvent(RunPeriodMilliseconds, TimerPeriodMin, &CALLBACK_RunTimer,
        reinterpret_cast<DWORD_PTR>(this), TIME_PERIODIC | TIME_KILL_SYNCHRONOUS);
}

// The window's close and its destruction: only a live timer is given back.
void TMainForm::StopRunTimer()
{
    if (RunTimer == 0)
        return;
    timeKillEvent(RunTimer);
    RunTimer = 0;
    timeEndPeriod(TimerPeriodMin);
}

void TMainForm::ButRunClick()
{
    if (!Paused) {
        ClearGridSelection();
        SetProjectGroup(false);
        SetEditGroup(false);
        ToolBar4->setEnabled(false);
        ToolBar5->setEnabled(false);
        ListView1->setEnabled(false);
        ItemBuild->setEnabled(false);
        SetCommand(ButPause, ItemPause, true);
        SetCommand(ButStop, ItemStop, true);
        SetCommand(ButRun, ItemRun, false);
        SetStatus(1, u"Работа"_s);
        SetStatus(2, u"LPT 1: 0x378"_s);
        SetStatus(3, u"0"_s);
        StatusBar1->Repaint();
        RunSecond = 1;
        ChannelStates[0] = 1;
        for (int i = 0; i < ListView2->Count(); ++i)
            if (ListView2->SubItem(i, 0).toLongLong() == 0) {
                const int channel = ListView2->Caption(i).toInt();
                if (channel >= 1 && channel <= MaxChannels)
                    ChannelStates[static_cast<std::size_t>(channel)] = csOn;
            }
        DrawGrid1->Repaint();
    } else {
        SetCommand(ButPause, ItemPause, true);
        SetCommand(ButStop, ItemStop, true);
        SetCommand(ButRun, ItemRun, false);
        SetStatus(1, u"Работа"_s);
        StatusBar1->Repaint();
    }
    Running = true;
    StartRunTimer();
    Paused = false;
}

void TMainForm::ButPauseClick()
{
    KillRunTimer(*this);
    Paused = true;
    SetCommand(ButPause, ItemPause, false);
    SetCommand(ButStop, ItemStop, true);
    SetCommand(ButRun, ItemRun, true);
    SetStatus(1, u"Пауза"_s);
    StatusBar1->Repaint();
}

void TMainForm::ButStopClick()
{
    if (!Paused)
        KillRunTimer(*this);
    ButAllOffClick();
    Running = false;
    Paused = false;
    SetProjectGroup(true);
    SetEditGroup(true);
    ToolBar4->setEnabled(true);
    ToolBar5->setEnabled(true);
    ListView1->setEnabled(true);
    // Page switches during the run left the grid alone; it takes the rule of
    // the page that is shown now.
    DrawGrid1->setEnabled(PageControl1->currentWidget() == TabSheet1);
    ItemBuild->setEnabled(ButBuild->isEnabled());
    SetCommand(ButPause, ItemPause, false);
    SetCommand(ButStop, ItemStop, false);
    SetCommand(ButRun, ItemRun, true);
    SetStatus(1, u"Редактирование"_s);
    StatusBar1->Repaint();
}

void TMainForm::ItemRunClick()
{
    ButRun->setChecked(true);
    ButRunClick();
}

void TMainForm::ItemPauseClick()
{
    ButPause->setChecked(true);
    ButPauseClick();
}

void TMainForm::ItemStopClick()
{
    ButStop->setChecked(true);
    ButStopClick();
}

void TMainForm::ButCycleClick()
{
    ItemCycle->setChecked(ButCycle->isChecked());
}

void TMainForm::ItemCycleClick()
{
    ButCycle->setChecked(!ButCycle->isChecked());
    ItemCycle->setChecked(ButCycle->isChecked());
}
