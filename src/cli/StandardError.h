#pragma once
// The program's standard error, in every front end (the runner, the
// window): the program's own messages and every message of Qt's (qDebug to
// qFatal, Qt's own categories, from any thread) go out through one queue
// (TQueuedOutput), so that a reader that stops taking them (Ctrl+S on a
// terminal, a pipe nobody reads) holds up no thread of the program's: the
// thread that switches the outputs off never waits in a write. A message
// that finds the queue full is dropped and counted, as the run's lines are.
// The same message of Qt's again and again is said once and counted
// (TRepeatLimiter); the count is said when its window is over, from a
// thread of its own, or at the end.
#include "cli/QueuedOutput.h"
#include "cli/RepeatLimiter.h"

#include <QtGlobal>

#include <chrono>
#include <condition_variable>
#include <thread>

namespace cli {

class TStandardError {
public:
    // Qt's messages come here from now on, until this is gone.
    explicit TStandardError(int fd, std::size_t capacity = TQueuedOutput::DefaultCapacity);
    // Finish(DefaultDrainTime); then Qt's handler from before is put back.
    ~TStandardError();
    TStandardError(const TStandardError &) = delete;
    TStandardError &operator=(const TStandardError &) = delete;

    TQueuedOutput &Output() { return m_output; }
    // The counts of repeats still held are said, then the queue is given at
    // most `limit` to be written (TQueuedOutput::Finish). Qt's messages
    // from then on are dropped: the end waits for no reader.
    bool Finish(std::chrono::milliseconds limit);

private:
    static void OnMessage(QtMsgType type, const QMessageLogContext &context, const QString &message);
    void Take(QtMsgType type, const QMessageLogContext &context, const QString &message);
    void SayDueCounts();
    void StopCounting();

    TQueuedOutput m_output;
    TRepeatLimiter m_repeats; // under the lock of the messages
    QtMessageHandler m_previousHandler = nullptr;
    TStandardError *m_previous = nullptr;
    std::condition_variable m_countsChanged;
    bool m_closing = false;
    std::thread m_counts; // says the counts that fall due; started by the first repeat
};

} // namespace cli
