// The signals that end a program, delivered through the event loop: the call
// comes from the loop, not from the signal handler; the earlier handlers come
// back with the watcher's end, and a signal caught but not yet delivered then
// goes to them.
#include "platform/SignalWatcher.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <array>
#include <atomic>
#include <csignal>
#include <unistd.h>
#include <vector>

namespace {

std::atomic<int> earlierHandlerCalls {0};

extern "C" void earlierHandler(int)
{
    earlierHandlerCalls.fetch_add(1);
}

// SIGHUP with a handler of the test's own in place, given back at the end.
class SignalWatcherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        earlierHandlerCalls = 0;
        struct sigaction action { };
        action.sa_handler = &earlierHandler;
        sigemptyset(&action.sa_mask);
        sigaction(SIGHUP, &action, &m_saved);
    }
    void TearDown() override { sigaction(SIGHUP, &m_saved, nullptr); }

    static void (*handlerOf(int signalNumber))(int)
    {
        struct sigaction current { };
        sigaction(signalNumber, nullptr, &current);
        return current.sa_handler;
    }

    static void processEvents()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

private:
    struct sigaction m_saved { };
};

TEST_F(SignalWatcherTest, ASignalBecomesACallFromTheEventLoop)
{
    std::vector<int> received;
    TSignalWatcher watcher({SIGHUP}, [&](int signalNumber) { received.push_back(signalNumber); });
    ASSERT_TRUE(watcher.Active());
    EXPECT_NE(handlerOf(SIGHUP), &earlierHandler);
    raise(SIGHUP);
    EXPECT_TRUE(received.empty()) << "the handler itself only hands the signal on";
    processEvents();
    EXPECT_EQ(received, (std::vector<int> {SIGHUP}));
    EXPECT_EQ(earlierHandlerCalls, 0);
}

TEST_F(SignalWatcherTest, TheEarlierHandlersComeBackAlsoForASignalNamedTwice)
{
    {
        const TSignalWatcher watcher({SIGHUP, SIGHUP}, [](int) {});
        ASSERT_TRUE(watcher.Active());
    }
    EXPECT_EQ(handlerOf(SIGHUP), &earlierHandler);
}

TEST_F(SignalWatcherTest, ASignalNotYetDeliveredGoesToTheEarlierHandlerAtTheEnd)
{
    int received = 0;
    {
        const TSignalWatcher watcher({SIGHUP}, [&](int) { ++received; });
        raise(SIGHUP);
    }
    EXPECT_EQ(received, 0);
    EXPECT_EQ(earlierHandlerCalls, 1);
    processEvents();
    EXPECT_EQ(received, 0);
}

// Watchers that overlap each get the signal; the earlier handler comes back
// only with the last of them, and a signal pending then goes to it once.
TEST_F(SignalWatcherTest, OverlappingWatchersEachGetTheSignal)
{
    int first = 0;
    int second = 0;
    {
        const TSignalWatcher watcher({SIGHUP}, [&](int) { ++first; });
        {
            const TSignalWatcher another({SIGHUP, SIGTERM}, [&](int) { ++second; });
            ASSERT_TRUE(another.Active());
            raise(SIGHUP);
            processEvents();
            EXPECT_EQ(first, 1);
            EXPECT_EQ(second, 1);
            raise(SIGHUP); // pending for both: the one that stays delivers it
        }
        EXPECT_NE(handlerOf(SIGHUP), &earlierHandler) << "the first watcher still watches";
        EXPECT_EQ(earlierHandlerCalls, 0);
        processEvents();
        EXPECT_EQ(first, 2);
        EXPECT_EQ(second, 1);
        raise(SIGHUP);
    }
    EXPECT_EQ(handlerOf(SIGHUP), &earlierHandler);
    EXPECT_EQ(earlierHandlerCalls, 1);
    EXPECT_EQ(first, 2);
}

// A program started to ignore a signal (nohup: SIGHUP) keeps ignoring it.
TEST_F(SignalWatcherTest, ASignalIgnoredFromTheStartStaysIgnored)
{
    std::signal(SIGHUP, SIG_IGN);
    std::vector<int> received;
    {
        TSignalWatcher watcher({SIGHUP, SIGTERM}, [&](int signalNumber) { received.push_back(signalNumber); });
        ASSERT_TRUE(watcher.Active());
        EXPECT_EQ(handlerOf(SIGHUP), SIG_IGN);
        raise(SIGHUP);
        processEvents();
        EXPECT_TRUE(received.empty());
    }
    EXPECT_EQ(handlerOf(SIGHUP), SIG_IGN);
}

// The catch outside the watchers and the ending at once change the whole
// process for good: each case runs in a child of its own.
constexpr std::array<int, 1> OwnSignal {SIGUSR1};
constexpr int EndedBySignal = 128 + SIGUSR1;

TEST(SignalWatcherOutside, BeforeTheFirstWatcherASignalEndsAtOnce)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            TSignalWatcher::CatchOutsideWatchers(OwnSignal);
            raise(SIGUSR1);
            ::_exit(0);
        },
        testing::ExitedWithCode(EndedBySignal), "");
}

// Overlapping watchers: the signal they caught but never delivered is
// handed on by the last of them, and held, not the program's end.
TEST(SignalWatcherOutside, AfterTheLastOfOverlappingWatchersASignalIsHeld)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            TSignalWatcher::CatchOutsideWatchers(OwnSignal);
            {
                const TSignalWatcher outer(OwnSignal, [](int) { ::_exit(1); });
                const TSignalWatcher inner(OwnSignal, [](int) { ::_exit(1); });
                raise(SIGUSR1);
            }
            raise(SIGUSR1);
            ::_exit(TSignalWatcher::HeldSignal() == SIGUSR1 ? 0 : 2);
        },
        testing::ExitedWithCode(0), "");
}

TEST(SignalWatcherOutside, WhileEndingAtOnceAWatchedSignalEndsTheProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const TSignalWatcher watcher(OwnSignal, [](int) { ::_exit(1); });
            const TSignalWatcher::TEndAtOnce endAtOnce;
            raise(SIGUSR1);
            ::_exit(0);
        },
        testing::ExitedWithCode(EndedBySignal), "");
}

} // namespace
