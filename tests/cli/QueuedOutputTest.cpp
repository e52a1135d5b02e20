// A run's lines on a pipe through their own writer: a reader that stalls
// costs lines, never the caller's time, and the lines lost are counted in
// their place; a reader that is gone costs nothing at all.
#include "cli/QueuedOutput.h"
#include "PipeSupport.h"

#include <QString>

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <thread>

using namespace Qt::StringLiterals;
using clitest::Pipe;

namespace {

TEST(QueuedOutput, WritesEveryLineInOrder)
{
    Pipe pipe;
    cli::TQueuedOutput output(pipe.Writer());
    for (const QString &line : {u"Секунда 0: вкл 1"_s, u"Секунда 1"_s, u"Стоп: выкл 1"_s})
        output.Write(line);
    EXPECT_TRUE(output.Finish(std::chrono::milliseconds(5000)));
    EXPECT_FALSE(output.Failed());
    pipe.CloseWriter();
    EXPECT_EQ(pipe.ReadAll(), "Секунда 0: вкл 1\nСекунда 1\nСтоп: выкл 1\n");
}

// With the reader stalled, one line may be on its way and three wait; the
// rest are dropped and counted once the reader moves again.
TEST(QueuedOutput, AStalledReaderCostsLinesThatAreCounted)
{
    Pipe pipe;
    pipe.Fill();
    cli::TQueuedOutput output(pipe.Writer(), 3);
    // A run's lines in JSON: the stand-in is an object too.
    output.SetDroppedLine(
        [](std::size_t count) -> QString { return u"{\"dropped\": "_s + QString::number(count) + u'}'; });
    constexpr int Given = 10;
    for (int line = 1; line <= Given; ++line)
        output.Write(QString::number(line));
    std::string read;
    std::thread reader([&] { read = pipe.ReadAll(); });
    EXPECT_TRUE(output.Finish(std::chrono::milliseconds(5000)));
    pipe.CloseWriter();
    reader.join();

    std::string expected;
    int written = 0;
    while (written < Given && read.starts_with(expected + std::to_string(written + 1) + '\n'))
        expected += std::to_string(++written) + '\n';
    EXPECT_GE(written, 3);
    EXPECT_LE(written, 4);
    expected += "{\"dropped\": " + std::to_string(Given - written) + "}\n";
    EXPECT_EQ(read, expected);
    // A reader that is slow has failed nothing.
    EXPECT_FALSE(output.Failed());
}

TEST(QueuedOutput, AStalledReaderLetsTheEndComeOnTime)
{
    // As the program's standard output, the pipe stays open for as long as
    // the process lives, never closed: the writer left behind never meets
    // another file.
    static Pipe &pipe = *new Pipe;
    pipe.Fill();
    cli::TQueuedOutput output(pipe.Writer());
    output.Write(u"Стоп"_s);
    EXPECT_FALSE(output.Finish(std::chrono::milliseconds(50)));
    EXPECT_FALSE(output.Failed());
}

TEST(QueuedOutput, AReaderGoneIsNoHarmAndIsTold)
{
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    Pipe pipe;
    pipe.CloseReader();
    cli::TQueuedOutput output(pipe.Writer());
    output.Write(u"Секунда 0"_s);
    output.Write(u"Стоп"_s);
    EXPECT_FALSE(output.Finish(std::chrono::milliseconds(5000)));
    // What the runner tells of at the end of a run.
    EXPECT_TRUE(output.Failed());
    std::signal(SIGPIPE, previous);
}

} // namespace
