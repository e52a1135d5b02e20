// The program's standard error with Qt's messages in it: every kind and
// category of message goes out through the queue, from any thread; a reader
// that stalls holds up no caller, and the messages lost are counted; the
// same message again and again is said once and then counted; qFatal still
// ends the program, its message out first.
#include "cli/StandardError.h"
#include "PipeSupport.h"

#include <QLoggingCategory>
#include <QString>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;
using clitest::Pipe;

namespace {

Q_LOGGING_CATEGORY(lcRelay, "lpt.test.relay")

constexpr std::chrono::milliseconds Drain {5000};

TEST(StandardError, EveryKindOfQtMessageGoesThroughTheQueue)
{
    Pipe pipe;
    {
        cli::TStandardError standardError(pipe.Writer());
        standardError.Output().Write(u"Страница управления: http://127.0.0.1:8080/"_s);
        qDebug("отладка");
        qInfo("сведения");
        qWarning("предупреждение");
        qCritical("ошибка");
        qCWarning(lcRelay, "модуль не ответил");
        EXPECT_TRUE(standardError.Finish(Drain));
    }
    pipe.CloseWriter();
    EXPECT_EQ(pipe.ReadAll(),
        "Страница управления: http://127.0.0.1:8080/\nотладка\nсведения\nпредупреждение\nошибка\n"
        "lpt.test.relay: модуль не ответил\n");
}

// The same message a thousand times, amid others: said once, then counted.
TEST(StandardError, ARepeatedMessageIsSaidOnceThenCounted)
{
    Pipe pipe;
    {
        cli::TStandardError standardError(pipe.Writer());
        for (int request = 0; request < 1000; ++request) {
            qCWarning(lcRelay, "запрос без ключа");
            if (request == 500)
                qWarning("другое");
        }
        EXPECT_TRUE(standardError.Finish(Drain));
    }
    pipe.CloseWriter();
    EXPECT_EQ(
        pipe.ReadAll(), "lpt.test.relay: запрос без ключа\nдругое\n… ещё 999 раз: lpt.test.relay: запрос без ключа\n");
}

// Messages from several threads at once, the reader stalled: none waits
// for it; those past the queue's bound are dropped and counted once it
// reads again.
TEST(StandardError, AStalledReaderHoldsUpNoThread)
{
    Pipe pipe;
    pipe.Fill();
    constexpr std::size_t Capacity = 16;
    constexpr int Threads = 4;
    constexpr int EachWrites = 500;
    std::string read;
    {
        cli::TStandardError standardError(pipe.Writer(), Capacity);
        auto written = std::async(std::launch::async, [] {
            std::vector<std::thread> threads;
            for (int thread = 0; thread < Threads; ++thread)
                threads.emplace_back([thread] {
                    for (int message = 0; message < EachWrites; ++message)
                        qWarning("поток %d, сообщение %d", thread, message);
                });
            for (std::thread &thread : threads)
                thread.join();
        });
        ASSERT_EQ(written.wait_for(std::chrono::seconds(30)), std::future_status::ready) << "a message waited";
        std::thread reader([&] { read = pipe.ReadAll(); });
        EXPECT_TRUE(standardError.Finish(Drain));
        pipe.CloseWriter();
        reader.join();
    }
    // At most a queue's worth on its way to the reader and a queue's worth
    // behind it; each stand-in counts the messages dropped before it.
    int messages = 0;
    int dropped = 0;
    for (const QString &line : QString::fromStdString(read).split(u'\n', Qt::SkipEmptyParts)) {
        if (line.startsWith(u"Пропущено строк: "_s))
            dropped += line.mid(17).toInt();
        else
            ++messages;
    }
    EXPECT_GE(messages, 1);
    EXPECT_LE(messages, static_cast<int>(2 * Capacity));
    EXPECT_EQ(messages + dropped, Threads * EachWrites);
}

// Once finished, the end waits for no reader: Qt's messages are dropped,
// never handed to a handler that writes and waits.
TEST(StandardError, AfterTheEndMessagesAreDropped)
{
    static Pipe &pipe = *new Pipe; // the writer may be left behind, as at a program's end
    pipe.Fill();
    cli::TStandardError standardError(pipe.Writer());
    qWarning("перед концом");
    EXPECT_FALSE(standardError.Finish(std::chrono::milliseconds(50)));
    auto late = std::async(std::launch::async, [] { qWarning("после конца"); });
    EXPECT_EQ(late.wait_for(std::chrono::seconds(30)), std::future_status::ready);
}

QStringList g_earlier;

void earlierHandler(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_earlier.append(message);
}

TEST(StandardError, GivesTheEarlierHandlerBack)
{
    const QtMessageHandler before = qInstallMessageHandler(&earlierHandler);
    {
        Pipe pipe;
        cli::TStandardError standardError(pipe.Writer());
        qWarning("в очередь");
    }
    qWarning("снова прежнему");
    qInstallMessageHandler(before);
    EXPECT_EQ(g_earlier, QStringList {u"снова прежнему"_s});
}

TEST(StandardErrorDeathTest, QtFatalStillEndsTheProgramWithItsMessage)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            cli::TStandardError standardError(STDERR_FILENO);
            qWarning("до конца");
            qFatal("конец: %s", "нет платформы");
        },
        "до конца\nконец: нет платформы\n");
}

} // namespace
