#pragma once
// The signals that end a program from outside (SIGINT, SIGTERM, SIGHUP),
// delivered as a call on the thread that made the watcher, from its event
// loop, where the program may still switch the board off before it ends.
// The handler only writes the signal's number into a pipe, which is all a
// signal handler may safely do.
#include <QObject>

#include <functional>
#include <initializer_list>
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
