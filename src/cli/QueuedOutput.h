#pragma once
// A run's lines on a file descriptor (the process's standard output), written
// by a thread of their own, so that whoever hands a line over never waits
// for the reader. A reader that stops taking them (Ctrl+S on a terminal, a
// stalled pipe or journal) holds up only that thread: the run goes on, its
// signals are taken and its board is switched off on time. Lines that find
// the queue full are dropped; a line "Пропущено строк: N" stands in their
// place once there is room again. Once a write fails (the reader is gone)
// the lines are thrown away. Any thread may write (Qt's messages come from
// the modules' threads too); Finish is the owner's.
#include <QIODevice>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace cli {

class TQueuedOutput {
public:
    static constexpr std::size_t DefaultCapacity = 1024;
    static constexpr std::chrono::milliseconds DefaultDrainTime {1000};

    explicit TQueuedOutput(int fd, std::size_t capacity = DefaultCapacity);
    ~TQueuedOutput(); // Finish(DefaultDrainTime), if not finished
    TQueuedOutput(const TQueuedOutput &) = delete;
    TQueuedOutput &operator=(const TQueuedOutput &) = delete;

    // The line that stands for `count` lines dropped ("Пропущено строк: N"
    // unless set); set before the first Write.
    void SetDroppedLine(std::function<QString(std::size_t count)> line);
    // Queues the line and its line end; the writer starts with the first.
    void Write(const QString &line);
    // Queues text as it stands, its line ends included.
    void WriteText(std::string text);
    // Waits at most `limit` for what is queued to be written, and goes on
    // taking lines (a message that ends the program is out before it).
    // True when everything was written.
    bool Flush(std::chrono::milliseconds limit);
    // Gives what is queued at most `limit` to be written and lets the writer
    // go. True when everything was written. A writer still held up by the
    // reader is left behind: the process's end ends it, and nothing is left
    // in a stdio buffer for exit() to wait on.
    bool Finish(std::chrono::milliseconds limit);
    // True once a write was refused (a reader gone, a full disk): every
    // line from then on is lost.
    bool Failed() const;

private:
    struct TShared;
    static void WriteLines(const std::shared_ptr<TShared> &shared);

    void StartWriter();

    std::shared_ptr<TShared> m_shared;
    std::mutex m_starting; // the writer is started, or joined, by one thread at a time
    std::thread m_writer; // started by the first line
    std::atomic<bool> m_started {false};
};

// A TQueuedOutput as the device of a QTextStream: what the stream writes
// (standard error's messages) never waits for the reader.
class TQueuedDevice : public QIODevice {
public:
    explicit TQueuedDevice(TQueuedOutput &output);

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 size) override;

private:
    TQueuedOutput &m_output;
};

} // namespace cli
