#pragma once
// The signals that end a program from outside (SIGINT, SIGTERM, SIGHUP),
// delivered as a call on the thread that made the watcher, from its event
// loop, where the program may still switch the board off before it ends.
// The handler only writes the signal's number into a pipe, which is all a
// signal handler may safely do.
#include <QObject>

#include <functional>
#include <initializer_list>
#include <optional>
#include <vector>

class QSocketNotifier;

class TSignalWatcher : public QObject {
public:
    // One watcher at a time; the signals' earlier handlers come back when
    // it is destroyed, and a signal caught but not yet delivered then goes to
    // them.
    TSignalWatcher(
        std::initializer_list<int> signalNumbers, std::function<void(int)> onSignal, QObject *parent = nullptr);
    ~TSignalWatcher() override;
    TSignalWatcher(const TSignalWatcher &) = delete;
    TSignalWatcher &operator=(const TSignalWatcher &) = delete;

    bool Active() const { return m_notifier != nullptr; }

    // For a program whose end has last words to say (a run's lines, its
    // status) after its watcher is gone: the signals given are caught from
    // now to the program's end. Before the first watcher such a signal ends
    // the program at once with 128 + its number (nothing is switched on
    // yet); once a watcher has been, one that finds no watcher (caught but
    // not yet delivered when the watcher went, or later) is held instead of
    // ending the program, and HeldSignal names the first.
    static void CatchOutsideWatchers(std::initializer_list<int> signalNumbers);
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
    std::vector<int> m_signals;
    QSocketNotifier *m_notifier = nullptr;
};
