#include "platform/SignalWatcher.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <map>
#include <unistd.h>

namespace {

int g_pipe[2] = {-1, -1};
std::map<int, struct sigaction> g_previous;
std::atomic<int> g_endAtOnce {0};
static_assert(std::atomic<int>::is_always_lock_free, "read in a signal handler");

// The status a shell gives a program ended by the signal.
constexpr int SignalStatusBase = 128;

extern "C" void onSignal(int signalNumber)
{
    if (g_endAtOnce.load() > 0)
        ::_exit(SignalStatusBase + signalNumber);
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const ssize_t written = write(g_pipe[1], &byte, 1);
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

void TSignalWatcher::CatchOutsideWatchers(std::initializer_list<int> signalNumbers)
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

TSignalWatcher::TSignalWatcher(
    std::initializer_list<int> signalNumbers, std::function<void(int)> onSignal, QObject *parent)
    : QObject(parent), m_onSignal(std::move(onSignal)), m_signals(signalNumbers)
{
    if (g_pipe[0] >= 0 || pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    g_watched = true;
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { Drain(); });
    for (const int signalNumber : m_signals) {
        // A signal the program was started to ignore (nohup) stays ignored.
        struct sigaction current { };
        if (sigaction(signalNumber, nullptr, &current) == 0 && current.sa_handler == SIG_IGN)
            continue;
        struct sigaction action { };
        action.sa_handler = &::onSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        struct sigaction previous { };
        // A signal named twice keeps the handler it had before the first.
        if (sigaction(signalNumber, &action, &previous) == 0)
            g_previous.emplace(signalNumber, previous);
    }
}

TSignalWatcher::~TSignalWatcher()
{
    if (!m_notifier)
        return;
    for (const auto &[signalNumber, previous] : g_previous)
        sigaction(signalNumber, &previous, nullptr);
    g_previous.clear();
    delete m_notifier;
    m_notifier = nullptr;
    // A signal caught but not yet delivered is not lost: it takes the course
    // that it would have taken without the watcher (by default, the end).
    std::vector<int> pending;
    unsigned char byte = 0;
    while (read(g_pipe[0], &byte, 1) == 1)
        pending.push_back(byte);
    close(g_pipe[0]);
    close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
    for (const int signalNumber : pending)
        raise(signalNumber);
}

void TSignalWatcher::Drain()
{
    unsigned char byte = 0;
    while (read(g_pipe[0], &byte, 1) == 1)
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
