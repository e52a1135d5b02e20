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

private:
    void Drain();

    std::function<void(int)> m_onSignal;
    std::vector<int> m_signals; // each once, those not ignored from the start
    int m_slot = -1;
    int m_pipe[2] = {-1, -1};
    QSocketNotifier *m_notifier = nullptr;
};
