#pragma once
// A run, whichever front end shows it: the window, the command-line runner,
// a web page. For the span of a run the session owns a copy of the timetable
// taken at Start, the lamps, the current second, Pause, Cycle, whether the
// run drives the outputs (live), and the one-second clock; it plays each
// second through the run engine and hands a live run's lamps to the outputs.
// Front ends switch their controls, call one command and paint from the
// signals; a front end far away asks first why a command is not possible now.
//
// Every ending (the pass is over, Stop, a signal, outputs that failed) goes
// the same way, hardware first: the clock stops, the outputs stop following
// the run, every output is switched off, then the lamps that were on go off;
// only then are the signals sent.
//
// The session belongs to the thread that made it (its clock delivers there).
// A front end on another thread (a web server) subscribes with queued
// connections and gives its commands as queued calls to that thread.
#include "channels/core/ChannelStates.h"
#include "channels/core/ResultRow.h"
#include "run/core/ChannelOutputs.h"
#include "run/core/RunClock.h"
#include "run/core/RunEngine.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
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
};

struct TRunEnd {
    TRunEndReason Reason = TRunEndReason::Stopped;
    int SignalNumber = 0; // Signal only
    QString Message; // OutputsFailed and Failed; any ending whose switch-off was not confirmed
    std::vector<int> SwitchedOff; // the channels whose lamps the ending put out, in channel order
    bool Unconfirmed = false; // not every device confirmed the switch-off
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

    // Outside a run the lamps belong to the front end that owns the channel
    // table (the window's grid): the session asks it for them when a
    // snapshot, a "why not" or On, Off and All off need them. Without a
    // source they are those the last run or command left.
    using TLampSource = std::function<void(TChannelStates &lamps, int &channelCount)>;
    void SetLampSource(TLampSource source) { m_lampSource = std::move(source); }

    // The timer's smallest period (timeGetDevCaps); read at the first Start
    // unless asked for before.
    void ReadClockCapabilities();
    unsigned TimerPeriodMin() const { return m_timerPeriodMin; }

    // --- commands; each "why not" is empty when the command may be given now
    QString WhyNotStart() const;
    QString WhyNotPause() const;
    QString WhyNotResume() const;
    QString WhyNotStop() const;
    QString WhyNotAllOff() const { return {}; }
    QString WhyNotSwitchChannel(int channel) const;
    QString WhyNotSetCycle() const { return {}; }
    QString WhyNotSetLive() const;

    // From the beginning: the rows and the lamps are copied; the channels
    // that start at second 0 go on. A live run's outputs follow the lamps
    // from now on. Throws only when the outputs cannot begin to follow (no
    // thread), and then nothing has changed.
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
    void SetCycle(bool cycle);
    void SetLive(bool live);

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
    // Running, paused or stopped, and whether the run drives the outputs.
    void StateChanged(TRunState state, bool live);
    // Lamps changed outside a second: All off, On, Off.
    void LampsChanged(const TChannelStates &lamps);
    // The run is over and every output is off.
    void RunEnded(const TRunEnd &end);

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
    // Outside a run: the lamps as their owner has them now.
    void TakeLampsFromSource();
    void LampsNow(TChannelStates &lamps, int &channelCount) const;

    TChannelOutputs &m_outputs;
    TRunClock m_clock;
    unsigned m_timerPeriodMin = 0;
    bool m_capabilitiesRead = false;
    TRunState m_state = TRunState::Stopped;
    bool m_live = false;
    bool m_liveSetting = false;
    bool m_cycle = false;
    std::int32_t m_second = 0;
    int m_channelCount = 0;
    TChannelStates m_lamps {};
    std::vector<TResultRow> m_rows;
    TLampSource m_lampSource;
    bool m_remoteCommand = false; // inside a TRemoteCommandScope
};
