#pragma once
// What the runner's tests share: the runner called in-process on captured
// streams, project files in a temporary folder, and a recording Out32 that
// the runner binds through the library registry.
#include "cli/Runner.h"
#include "cli/devices/Devices.h"
#include "platform/DynamicLibrary.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

#include <mutex>
#include <ostream>
#include <utility>
#include <vector>

// Failures show texts, not arrays of UTF-16 units.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace clitest {

struct Outcome {
    int status = -1;
    QString out;
    QString err;
};

inline void PrintTo(const Outcome &o, std::ostream *os)
{
    *os << "status " << o.status << ", out \"" << o.out.toStdString() << "\", err \"" << o.err.toStdString() << '"';
}

inline Outcome RunCli(const QStringList &arguments)
{
    cli::UseDevices();
    Outcome outcome;
    {
        QTextStream out(&outcome.out);
        QTextStream err(&outcome.err);
        outcome.status = cli::Run(QStringList {QStringLiteral("lpt-channels")} + arguments, out, err);
    }
    return outcome;
}

struct Channel {
    int duration;
    int startAfter;
    int delay;
    bool active;
};

// A project file as the program writes it: CR LF lines, "General", then one
// section per channel.
inline QByteArray ProjectBytes(const std::vector<Channel> &channels)
{
    QByteArray bytes = "[General]\r\nNumber channel=" + QByteArray::number(channels.size()) + "\r\n";
    int number = 0;
    for (const Channel &c : channels) {
        bytes += "[Channel " + QByteArray::number(++number) + "]\r\n";
        bytes += "Duration=" + QByteArray::number(c.duration) + "\r\nStart=" + QByteArray::number(c.startAfter)
            + "\r\nDelay=" + QByteArray::number(c.delay) + "\r\nActive=" + (c.active ? "1" : "0") + "\r\n";
    }
    return bytes;
}

class ProjectFolder {
public:
    QString Write(const QString &name, const QByteArray &bytes) const
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write(bytes);
        return path;
    }
    QString Path(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};

// Every Out32 call, from whichever thread makes it.
class PortRecorder {
public:
    static PortRecorder &Instance()
    {
        static PortRecorder recorder;
        return recorder;
    }
    static void Out32(short address, short value)
    {
        PortRecorder &self = Instance();
        std::function<void()> onWrite;
        {
            const std::lock_guard lock(self.m_mutex);
            self.m_writes.emplace_back(address, value);
            onWrite = self.m_onWrite;
        }
        if (onWrite)
            onWrite();
    }
    // Registers the recorder as the port library's Out32.
    void Install()
    {
        Clear();
        dynlib::registerFake(QStringLiteral("Inpout32"), {{"Out32", reinterpret_cast<FARPROC>(&PortRecorder::Out32)}});
    }
    void Clear()
    {
        const std::lock_guard lock(m_mutex);
        m_writes.clear();
        m_onWrite = nullptr;
    }
    void OnWrite(std::function<void()> fn)
    {
        const std::lock_guard lock(m_mutex);
        m_onWrite = std::move(fn);
    }
    std::vector<std::pair<int, int>> Writes() const
    {
        const std::lock_guard lock(m_mutex);
        return m_writes;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::pair<int, int>> m_writes;
    std::function<void()> m_onWrite;
};

// The writes read back as whole latch writes (latch, value), in order; a
// write sequence that is not the latch protocol fails the test.
inline std::vector<std::pair<int, int>> LatchWrites(const std::vector<std::pair<int, int>> &writes)
{
    std::vector<std::pair<int, int>> latches;
    EXPECT_EQ(writes.size() % 6, 0U) << "a latch write was cut";
    for (std::size_t i = 0; i + 6 <= writes.size(); i += 6) {
        const auto value = writes[i].second;
        const auto latch = writes[i + 3].second;
        const std::vector<std::pair<int, int>> expected {
            {888, value}, {890, 1}, {890, 0}, {888, latch}, {890, 2}, {890, 0}};
        const std::vector<std::pair<int, int>> got(
            writes.begin() + static_cast<std::ptrdiff_t>(i), writes.begin() + static_cast<std::ptrdiff_t>(i + 6));
        EXPECT_EQ(got, expected) << "writes " << i << " to " << i + 5 << " are no latch write";
        latches.emplace_back(latch, value);
    }
    return latches;
}

// All off: latches 0 to 12 in order, each written 0.
inline std::vector<std::pair<int, int>> AllOff()
{
    std::vector<std::pair<int, int>> latches;
    for (int latch = 0; latch < 13; ++latch)
        latches.emplace_back(latch, 0);
    return latches;
}

} // namespace clitest
