// A live run: while "Прогон на плате" is checked, a run drives the board
// (the run session hands its lamps to the outputs), and nothing it switched
// on is left on behind it: Stop and the end of the run switch all off, and so
// do the window's close, the end of the program and the signals that end a
// program from outside.
#include "app/Lpt.h"

#include "platform/SignalWatcher.h"
#include "platform/widgets/Application.h"

#include <QAction>

#include <csignal>
#include <cstdlib>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// The window of the live run now going, for an end of the program that
// passes by the window's destruction: a display connection that breaks makes
// the platform plugin call exit(). Registered once; the port library's own
// ends were registered when it was loaded, earlier, and so come after it.
TMainForm *g_liveRunForm = nullptr;

} // namespace

void TMainForm::SwitchOffLiveRunAtExit()
{
    if (TMainForm *form = std::exchange(g_liveRunForm, nullptr); form && form->LiveRun())
        form->Session.Interrupt();
}

// "Прогон на плате" counts from the next Start (it is out of reach during a run).
void TMainForm::ButLiveClick()
{
    Session.Perform(TRunCommand::Live, ButLive->isChecked() ? 1 : 0);
}

void TMainForm::ItemLiveClick()
{
    Session.Perform(TRunCommand::Live, ItemLive->isChecked() ? 1 : 0);
}

QString TMainForm::RunModeText(bool paused) const
{
    const QString mode = paused ? u"Пауза"_s : u"Работа"_s;
    return LiveRun() ? mode + u" — плата"_s : mode;
}

void TMainForm::PrepareLiveRun()
{
    static const bool atExitRegistered = std::atexit(&TMainForm::SwitchOffLiveRunAtExit) == 0;
    (void)atExitRegistered;
    g_liveRunForm = this;
    if (!m_liveRunSignals)
        m_liveRunSignals = std::make_unique<TSignalWatcher>(ProgramEndingSignals,
            [this](int signalNumber) { Application::Guarded([&] { LiveRunSignal(signalNumber); }); });
}

void TMainForm::ForgetLiveRunAtExit()
{
    if (g_liveRunForm == this)
        g_liveRunForm = nullptr;
}

void TMainForm::LiveRunSignal(int signalNumber)
{
    // The outputs go off; the window is left as it stands, for the program ends.
    if (LiveRun())
        Session.Interrupt();
    // The shell's way of saying which signal ended the program.
    Application::Terminate(128 + signalNumber);
}
