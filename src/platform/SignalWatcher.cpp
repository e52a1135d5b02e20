#include "platform/SignalWatcher.h"

#include <QSocketNotifier>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace {

// What the handler reads: one slot per watcher, the pipe's writing end and
// the set of signals it watches. A slot is emptied before its pipe is
// closed, and the close waits for the handlers already running, so a
// handler never writes into a pipe that is gone (or into its successor).
constexpr int MaxWatchers = 16;
struct Slot {
    std::atomic<int> WriteEnd {-1};
    std::atomic<std::uint64_t> Signals {0};
};
Slot g_slots[MaxWatchers];
std::atomic<int> g_handlersRunning {0};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<std::uint64_t>::is_always_lock_free);

// Outside the handler: which signals are ours, and what stood before.
struct Installed {
    int Watchers = 0;
    struct sigaction Previous { };
};
std::mutex g_mutex;
std::map<int, Installed> g_installed;

std::uint64_t bitOf(int signalNumber)
{
    return signalNumber > 0 && signalNumber < 64 ? std::uint64_t {1} << signalNumber : 0;
}

std::atomic<int> g_endAtOnce {0};

// The status a shell gives a program ended by the signal.
constexpr int SignalStatusBase = 128;

extern "C" void onSignal(int signalNumber)
{
    if (g_endAtOnce.load() > 0)
        ::_exit(SignalStatusBase + signalNumber);
    const int saved = errno;
    g_handlersRunning.fetch_add(1);
    const auto byte = static_cast<unsigned char>(signalNumber);
    for (Slot &slot : g_slots) {
        if ((slot.Signals.load() & bitOf(signalNumber)) == 0)
            continue;
        if (const int fd = slot.WriteEnd.load(); fd >= 0) {
            [[maybe_unused]] const ssize_t written = write(fd, &byte, 1);
        }
    }
    g_handlersRunning.fetch_sub(1);
    errno = saved;
}

// CatchOutsideWatchers: whether a watcher has been, and the first signal
// held since.
std::atomic<bool> g_watched {false};
std::atomic<int> g_held {0};

extern "C" void onSignalOutsideWatchers(int signalNumber)
{
    if (!g_watched.load())
        ::_exit(SignalStatusBase + signalNumber);
    int none = 0;
    g_held.compare_exchange_strong(none, signalNumber);
}

} // namespace

void TSignalWatcher::CatchOutsideWatchers(std::span<const int> signalNumbers)
{
    for (const int signalNumber : signalNumbers) {
        struct sigaction current { };
        if (sigaction(signalNumber, nullptr, &current) == 0 && current.sa_handler == SIG_IGN)
            continue;
        struct sigaction action { };
        action.sa_handler = &onSignalOutsideWatchers;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(signalNumber, &action, nullptr);
    }
}

std::optional<int> TSignalWatcher::HeldSignal()
{
    if (const int held = g_held.load(); held != 0)
        return held;
    return std::nullopt;
}

TSignalWatcher::TSignalWatcher(std::span<const int> signalNumbers, std::function<void(int)> onSignal, QObject *parent)
    : QObject(parent), m_onSignal(std::move(onSignal))
{
    const std::lock_guard lock(g_mutex);
    const auto free = std::find_if(
        std::begin(g_slots), std::end(g_slots), [](const Slot &slot) { return slot.WriteEnd.load() < 0; });
    if (free == std::end(g_slots) || pipe2(m_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_slot = static_cast<int>(free - std::begin(g_slots));
    std::uint64_t watched = 0;
    for (const int signalNumber : signalNumbers) {
        if (bitOf(signalNumber) == 0 || (watched & bitOf(signalNumber)) != 0)
            continue;
        auto installed = g_installed.find(signalNumber);
        if (installed == g_installed.end()) {
            // A signal the program was started to ignore (nohup) stays ignored.
            struct sigaction current { };
            if (sigaction(signalNumber, nullptr, &current) == 0 && current.sa_handler == SIG_IGN)
                continue;
            struct sigaction action { };
            action.sa_handler = &::onSignal;
            sigemptyset(&action.sa_mask);
            action.sa_flags = SA_RESTART;
            Installed entry;
            if (sigaction(signalNumber, &action, &entry.Previous) != 0)
                continue;
            installed = g_installed.emplace(signalNumber, entry).first;
        }
        ++installed->second.Watchers;
        watched |= bitOf(signalNumber);
        m_signals.push_back(signalNumber);
    }
    g_slots[m_slot].Signals.store(watched);
    g_slots[m_slot].WriteEnd.store(m_pipe[1]);
    m_notifier = new QSocketNotifier(m_pipe[0], QSocketNotifier::Read, this);
    g_watched = true;
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { Drain(); });
}

TSignalWatcher::~TSignalWatcher()
{
    if (m_slot < 0) {
        for (int fd : m_pipe)
            if (fd >= 0)
                close(fd);
        return;
    }
    std::vector<int> lastWatched;
    {
        const std::lock_guard lock(g_mutex);
        for (const int signalNumber : m_signals) {
            const auto installed = g_installed.find(signalNumber);
            if (installed == g_installed.end() || --installed->second.Watchers > 0)
                continue;
            sigaction(signalNumber, &installed->second.Previous, nullptr);
            g_installed.erase(installed);
            lastWatched.push_back(signalNumber);
        }
        g_slots[m_slot].Signals.store(0);
        g_slots[m_slot].WriteEnd.store(-1);
        // A handler that read the slot before it was emptied finishes first.
        while (g_handlersRunning.load() != 0)
            std::this_thread::yield();
    }
    delete m_notifier;
    m_notifier = nullptr;
    std::vector<int> pending;
    unsigned char byte = 0;
    while (read(m_pipe[0], &byte, 1) == 1)
        pending.push_back(byte);
    close(m_pipe[0]);
    close(m_pipe[1]);
    for (const int signalNumber : pending)
        if (std::find(lastWatched.begin(), lastWatched.end(), signalNumber) != lastWatched.end())
            raise(signalNumber);
}

void TSignalWatcher::Drain()
{
    unsigned char byte = 0;
    while (read(m_pipe[0], &byte, 1) == 1)
        if (m_onSignal)
            m_onSignal(byte);
}

TSignalWatcher::TEndAtOnce::TEndAtOnce()
{
    ++g_endAtOnce;
}

TSignalWatcher::TEndAtOnce::~TEndAtOnce()
{
    --g_endAtOnce;
}
