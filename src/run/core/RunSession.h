#pragma once
// A run, whichever front end shows it: the window, the command-line runner,
// a web page. The session owns the show at all times, not only during a run:
// the timetable built last (none after Open or New), the channel count, the
// lamps, the current second, Pause, Cycle, the live setting and whether the
// run going drives the outputs (live), and the one-second clock; it plays
// each second through the run engine and hands a live run's lamps to the
// outputs. Each command's rule is here once (WhyNot); front ends give one
// command (Perform) and follow the signals, which carry the state.
//
// Every ending (the pass is over, Stop, a signal, outputs that failed) goes
// the same way, hardware first: the clock stops, the outputs stop following
// the run, every output is switched off, then the lamps that were on go off;
// only then are the signals sent.
//
// The session belongs to the thread that made it (its clock delivers there),
// and every front end calls it and hears its signals on that thread: the
// window, the runner and the web server all live there. Work that may wait
// (the outputs' devices, a network client) runs on threads of its own and
// hands its results back as queued calls.
#include "channels/core/ChannelNames.h"
#include "channels/core/ChannelStates.h"
#include "channels/core/ResultRow.h"
#include "run/core/ChannelOutputs.h"
#include "run/core/RunClock.h"
#include "run/core/RunEngine.h"

#include <QObject>
#include <QString>

#include <array>
#include <chrono>
#include <cstdint>
#include <utility>
#include <vector>

enum class TRunState { Stopped, Running, Paused };

enum class TRunEndReason {
    PassEnded, // the last channel finished without Cycle
    Stopped, // Stop
    RemoteStopped, // Stop given from afar (the web page): see TRemoteCommandScope
    AllOff, // All off during a live run: the board goes dark and stays dark
    Signal, // a signal that ends the program
    OutputsFailed, // the outputs reported a failure; Message says which
    Failed, // a second could not be played (memory); Message says why
    EmergencyStop, // an emergency-stop input pressed or unreadable; Message names it
};

struct TRunEnd {
    TRunEndReason Reason = TRunEndReason::Stopped;
    int SignalNumber = 0; // Signal only
    QString Message; // OutputsFailed, Failed, EmergencyStop; any ending whose switch-off was not confirmed
    std::vector<int> SwitchedOff; // the channels whose lamps the ending put out, in channel order
    bool Unconfirmed = false; // not every device confirmed the switch-off
};

// The commands a front end gives. Start after Pause is Resume: a front end
// with one button for both asks StartCommand() which it is now. Pulse is
// On for a number of seconds, then Off by itself (Perform's `channel`, with
// the seconds given to PerformPulse).
enum class TRunCommand { Start, Pause, Resume, Stop, AllOff, On, Off, Cycle, Live, Pulse, ResetEmergencyStop };
inline constexpr std::size_t RunCommandCount = 11;

// Why a command may not be given now; None when it may.
enum class TRunRefusal {
    None,
    NoTimetable, // Start before a Build (or after Open, New)
    AlreadyRunning,
    PausedNotStarted, // Start while paused: Resume or Stop
    NotRunning,
    AlreadyPaused,
    NotPaused,
    SwitchDuringRun, // On, Off while a run goes
    NoChannel,
    InactiveChannel,
    LiveDuringRun, // the live setting counts from the next Start
    NotReached, // a live Start: a device did not answer
    NoBoard, // a live Start on outputs that switch no relays, where that was not asked for
    NoGroup, // a group's On or Off: the project has no group of that name
    EmergencyStop, // the emergency stop holds: Start, Resume, On, Off, Pulse, Live
    NoEmergencyStop, // a reset with nothing to reset
    EmergencyInputActive, // a reset while an emergency-stop input is still pressed or unreadable
    PulseSeconds, // a pulse shorter than a second or longer than an hour
};

struct TWhyNot {
    TRunRefusal Code = TRunRefusal::None;
    QString Text; // in the program's words, empty when allowed
    bool Allowed() const { return Code == TRunRefusal::None; }
};

// The emergency stop: held from the moment an emergency-stop input is
// pressed or cannot be read until a reset, which only an input that reads
// released again allows.
struct TEmergencyStop {
    bool Held = false;
    QString Input; // the input that holds it, or that last did
    bool InputActive = false; // some emergency-stop input is still pressed or unreadable
    QString Text; // «Аварийный стоп: …», empty when not held
};

// Everything a front end that was not there from the start needs to show the run.
struct TRunSnapshot {
    TRunState State = TRunState::Stopped;
    bool Live = false; // the run going drives the outputs
    bool LiveSetting = false; // the next Start drives them
    bool Cycle = false;
    std::int32_t Second = 0; // the next second to play
    int ChannelCount = 0;
    TChannelStates Lamps {};
    std::vector<TResultRow> Rows;
    bool Built = false; // a timetable was built, empty or not: Start plays it
    TEmergencyStop Emergency;
    // What may be given now: WhyNot of every command (On and Off: of any channel).
    std::array<TWhyNot, RunCommandCount> Available {};
    const TWhyNot &WhyNot(TRunCommand command) const { return Available[static_cast<std::size_t>(command)]; }
    TChannelNames Names; // the project's names and groups; none in a project without them
};

// Should a run be undone before it began, what stood is back as it was.
struct TRunInterruption {
    bool ClockWasLive = false;
    bool WasLive = false;
};

class TRunSession : public QObject {
    Q_OBJECT
public:
    // The clock's period. Only tests of the threaded timer shorten it.
    static inline unsigned RunPeriodMilliseconds = 1000;
    // How long an ending waits for the outputs to confirm All off.
    static constexpr std::chrono::milliseconds SwitchOffBound {3000};
    // A pulse lasts 1 s to an hour; its clock ticks ten times a second.
    static constexpr int PulseSecondsMin = 1;
    static constexpr int PulseSecondsMax = 3600;
    static constexpr unsigned PulseTickMilliseconds = 100;

    // For its span the commands given come from afar (the web page), so
    // that an ending they cause says so: a Stop ends as RemoteStopped.
    class TRemoteCommandScope {
    public:
        explicit TRemoteCommandScope(TRunSession &session) : m_session(session) { m_session.m_remoteCommand = true; }
        ~TRemoteCommandScope() { m_session.m_remoteCommand = false; }
        TRemoteCommandScope(const TRemoteCommandScope &) = delete;
        TRemoteCommandScope &operator=(const TRemoteCommandScope &) = delete;

    private:
        TRunSession &m_session;
    };

    explicit TRunSession(TChannelOutputs &outputs, QObject *parent = nullptr);
    ~TRunSession() override; // a live run still going is switched off, without signals

    // --- the project, handed over by the front end that edits it; outside a run only
    // The timetable Start plays: a Build's rows (empty when it found none),
    // or none to play at all (built false: Open, New).
    void SetTimetable(std::vector<TResultRow> rows, bool built);
    // The project's channels, and a channel's lamp as the table makes it
    // (active or not); lamps past the count are left as they are.
    void SetChannelCount(int channelCount);
    void SetLamp(int channel, TChannelState state);
    // The project's channel names and groups (empty: none), in any state:
    // they change nothing the run does, only what is shown of it.
    void SetNames(TChannelNames names);
    const TChannelNames &Names() const { return m_names; }
    bool Built() const { return m_built; }
    int ChannelCount() const { return m_channelCount; }
    const std::vector<TResultRow> &Rows() const { return m_rows; }

    // --- commands, each rule in one place
    // Allowed when the command may be given now. On and Off with channel 0
    // ask whether any channel may be switched now.
    TWhyNot WhyNot(TRunCommand command, int channel = 0) const;
    // Gives the command when WhyNot allows it, else changes nothing and says
    // why; a live Start first hears every device answer (NotReached when
    // one does not). Cycle and Live take their value as `channel` (0 off,
    // else on). Throws only as Start does.
    TWhyNot Perform(TRunCommand command, int channel = 0);
    // On or Off for every channel of the project's group of that name that
    // may be switched (GroupCommands.cpp), each by Perform's rule; refused as
    // a channel is when none may (during a run, none of its channels in the
    // project, all inactive), and NoGroup when there is no such group.
    TWhyNot PerformGroup(const QString &group, bool on);
    // Whether a group's On or Off may be given now, before its channels are asked.
    TWhyNot WhyNotGroup(const QString &group, bool on) const;
    // Pulse of `channel` for `seconds`: allowed as On is, with the seconds in range.
    TWhyNot WhyNotPulse(int channel, int seconds) const;
    TWhyNot PerformPulse(int channel, int seconds);
    // The command of a front end's one Start button now: Resume while paused.
    TRunCommand StartCommand() const { return Paused() ? TRunCommand::Resume : TRunCommand::Start; }
    // A live Start also refuses outputs that switch no relays (the simulated
    // board nobody asked for, a port that refused its writes): the runner's
    // rule, for a live run there is only for the relays. Off by default.
    void SetLiveNeedsBoard(bool needs) { m_liveNeedsBoard = needs; }

    // The timer's smallest period (timeGetDevCaps); read at the first Start
    // unless asked for before.
    void ReadClockCapabilities();
    unsigned TimerPeriodMin() const { return m_timerPeriodMin; }

    // The commands themselves, for a front end that checked WhyNot already
    // (or has its own order, as the runner does).
    // From the beginning, with the timetable and lamps the session holds;
    // the channels that start at second 0 go on. A live run's outputs follow
    // the lamps from now on. Throws only when the outputs cannot begin to
    // follow (no thread), and then nothing has changed.
    void Start();
    // The same with this project: the rows, the lamps and the count are taken first.
    void Start(std::vector<TResultRow> rows, const TChannelStates &lamps, int channelCount);
    void Pause();
    void Resume();
    void Stop();
    // A signal that ends the program: the run ends as Stop ends it.
    void StopBySignal(int signalNumber);
    // All off: every output off and every lamp that is on goes off. A run
    // shown on screen only goes on (the next seconds switch its lamps as
    // they come); a live run ends as Stop ends it, so that the board stays dark.
    void AllOff();
    // On or Off by hand, outside a run: the output and its lamp.
    void SwitchChannel(int channel, bool on);
    // Each sends StateChanged when it changes the setting.
    void SetCycle(bool cycle);
    void SetLive(bool live);

    // --- the emergency stop and the pulses (RunSafety.cpp)
    // An emergency-stop input, from whatever reads it: active when pressed
    // or unreadable. The first that goes active ends a run (EmergencyStop),
    // cancels every pulse and switches every output off; the stop holds
    // until ResetEmergencyStop, which the input's release alone does not give.
    void SetEmergencyInput(const QString &input, bool active, bool unreadable = false);
    void ResetEmergencyStop();
    const TEmergencyStop &Emergency() const { return m_emergency; }
    // On for `seconds`, then Off by itself; outside a run only.
    void Pulse(int channel, int seconds);
    // The channels whose pulse is going, and the seconds left (rounded up).
    std::vector<std::pair<int, int>> Pulses() const;

    // One expiry of the clock: plays the next second.
    void PlaySecond();

    // The close of a window that may still be cancelled, and the end of the
    // program: the clock is stopped and a live run's outputs are switched
    // off, the run itself (the lamps, the second) left as it stands.
    // Continue takes it up again. Sends no signal.
    TRunInterruption Interrupt() noexcept;
    void Continue(const TRunInterruption &interruption);

    TRunState State() const { return m_state; }
    bool Running() const { return m_state != TRunState::Stopped; }
    bool Paused() const { return m_state == TRunState::Paused; }
    bool Live() const { return m_live; }
    bool LiveSetting() const { return m_liveSetting; }
    bool Cycle() const { return m_cycle; }
    std::int32_t Second() const { return m_second; }
    const TChannelStates &Lamps() const { return m_lamps; }
    TRunSnapshot Snapshot() const;
    TChannelOutputs &Outputs() { return m_outputs; }
    TRunClock &Clock() { return m_clock; }

signals:
    // A second was played (second 0 by Start): what it switched, the second
    // it played and the lamps after it.
    void SecondPlayed(const TRunStep &step, std::int64_t second, const TChannelStates &lamps);
    // Anything of the snapshot but the lamps and the second changed: the
    // state, live, the live setting, Cycle, the timetable, what may be given.
    void StateChanged(const TRunSnapshot &snapshot);
    // Lamps changed outside a second: All off, On, Off, the project's table.
    void LampsChanged(const TChannelStates &lamps);
    // Another timetable, channel count or names.
    void ProjectChanged();
    // The run is over and every output is off.
    void RunEnded(const TRunEnd &end);
    // A live run begins now, whoever gave Start: every device answered and
    // nothing is written yet. A front end that switches the outputs off on a
    // signal from outside gets ready here, before the first write.
    void LiveRunStarting();

private:
    void OnClock() noexcept;
    void OnOutputsFailed(const QString &message);
    void StartClock();
    // Every ending, the clock stopped already: the outputs and the lamps
    // first (SwitchOffAll), then the signals (Announce).
    void End(TRunEndReason reason, int signalNumber = 0, const QString &message = {});
    TRunEnd SwitchOffAll(TRunEndReason reason);
    void Announce(const TRunEnd &end);
    TOutputImage Image() const { return OutputImageOfLamps(m_lamps, m_channelCount); }
    void AnnounceState();
    TWhyNot WhyNotSwitch(int channel) const;
    void OnPulseTick() noexcept;
    // Every pulse ends: its output and lamp off (Off), or left on (On). False when none went.
    bool CancelPulses(bool switchOff);
    bool CancelPulse(int channel);
    void UpdateEmergencyText();

    TChannelOutputs &m_outputs;
    TRunClock m_clock;
    unsigned m_timerPeriodMin = 0;
    bool m_capabilitiesRead = false;
    bool m_liveNeedsBoard = false;
    TRunState m_state = TRunState::Stopped;
    bool m_live = false;
    bool m_liveSetting = false;
    bool m_cycle = false;
    std::int32_t m_second = 0;
    int m_channelCount = 0;
    TChannelStates m_lamps {};
    std::vector<TResultRow> m_rows;
    bool m_built = false;
    TChannelNames m_names;
    bool m_remoteCommand = false; // inside a TRemoteCommandScope
    TEmergencyStop m_emergency;
    // The emergency-stop inputs now active, each with whether it is unreadable.
    std::vector<std::pair<QString, bool>> m_activeInputs;
    // Channel and ticks left of each pulse going; the pulse clock runs while any does.
    std::vector<std::pair<int, int>> m_pulses;
    TRunClock m_pulseClock;
};
