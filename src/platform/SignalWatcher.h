#pragma once
// The signals that end a program from outside, delivered as a call on the
// thread that made the watcher, from its event loop, where the program may
// still switch the board off before it ends. The handler only writes the
// signal's number into each watcher's pipe, which is all a signal handler may
// safely do.
//
// Watchers may overlap (the runner's and a run's, two windows'): each one
// that watches a signal gets it. The first watcher of a signal puts the
// handler in; the last one gives the earlier handler back.
#include <QObject>

#include <array>
#include <csignal>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <vector>

class QSocketNotifier;

// What a live run, the runner and --all-off take over: SIGINT (Ctrl+C),
// SIGTERM (kill, systemctl stop), SIGHUP (the terminal gone), SIGQUIT (Ctrl+\).
inline constexpr std::array<int, 4> ProgramEndingSignals {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

class TSignalWatcher : public QObject {
public:
    TSignalWatcher(std::span<const int> signalNumbers, std::function<void(int)> onSignal, QObject *parent = nullptr);
    TSignalWatcher(
        std::initializer_list<int> signalNumbers, std::function<void(int)> onSignal, QObject *parent = nullptr)
        : TSignalWatcher(std::span<const int>(signalNumbers.begin(), signalNumbers.size()), std::move(onSignal), parent)
    { }
    // A signal caught but not yet delivered is not lost: where this was its
    // last watcher it takes the course it would have taken without one.
    ~TSignalWatcher() override;
    TSignalWatcher(const TSignalWatcher &) = delete;
    TSignalWatcher &operator=(const TSignalWatcher &) = delete;

    // False when the watcher could not be set up (no pipe, too many
    // watchers at once): it then watches nothing.
    bool Active() const { return m_notifier != nullptr; }

    // For a program whose end has last words to say (a run's lines, its
    // status) after its watcher is gone: the signals given are caught from
    // now to the program's end. Before the first watcher such a signal ends
    // the program at once with 128 + its number (nothing is switched on
    // yet); once a watcher has been, one that finds no watcher (caught but
    // not yet delivered when the watcher went, or later) is held instead of
    // ending the program, and HeldSignal names the first.
    // Called before the first watcher: a watcher's last one hands the
    // signal back to this catch.
    static void CatchOutsideWatchers(std::span<const int> signalNumbers);
    static std::optional<int> HeldSignal();

    // While one lives, a signal that a watcher catches ends the program at
    // once with 128 + its number, as the shell reports a signal: around a
    // call that may wait for ever with nothing of ours half done (a
    // library's load, whose set-up may wait on a file or a device), so that
    // the wait cannot swallow the signals that were to end it.
    class TEndAtOnce {
    public:
        TEndAtOnce();
        ~TEndAtOnce();
        TEndAtOnce(const TEndAtOnce &) = delete;
        TEndAtOnce &operator=(const TEndAtOnce &) = delete;
    };

private:
    void Drain();

    std::function<void(int)> m_onSignal;
    std::vector<int> m_signals; // each once, those not ignored from the start
    int m_slot = -1;
    int m_pipe[2] = {-1, -1};
    QSocketNotifier *m_notifier = nullptr;
};
