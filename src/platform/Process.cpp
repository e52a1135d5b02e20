#include "platform/Process.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

using namespace std::chrono_literals;

struct ChildRecord {
    pid_t pid = 0;
    bool collected = false;
    DWORD exitCode = STILL_ACTIVE;
    // Set before TerminateProcess's first signal: a death by SIGTERM or
    // SIGKILL is then reported with the code the caller asked for.
    bool terminateRequested = false;
    DWORD terminateExitCode = 0;
};

enum class HandleKind { Process, Thread };

struct HandleObject {
    HandleKind kind = HandleKind::Process;
    DWORD access = 0;
    std::shared_ptr<ChildRecord> child;
};

struct Registry {
    std::mutex mutex;
    std::condition_variable collected;
    std::unordered_map<std::uintptr_t, HandleObject> handles;
    std::uintptr_t nextHandle = 4;
    // The newest child started under each id; weak, so that a child whose
    // reaper has finished and whose handles are all closed is gone, as a
    // process object is on the old platform.
    std::unordered_map<pid_t, std::weak_ptr<ChildRecord>> started;
    processes::SignalSender sendSignal = &::kill;
    std::chrono::milliseconds grace = 1000ms;
};

// Never destroyed: reaper threads may still run while static destructors do,
// and a child outlives us by design.
Registry &registry()
{
    static Registry *r = new Registry;
    return *r;
}

constexpr std::chrono::milliseconds kKillWait = 5000ms;

HandleObject *findLocked(Registry &reg, HANDLE handle)
{
    const auto it = reg.handles.find(reinterpret_cast<std::uintptr_t>(handle));
    return it == reg.handles.end() ? nullptr : &it->second;
}

HANDLE addHandleLocked(Registry &reg, HandleKind kind, DWORD access, std::shared_ptr<ChildRecord> child)
{
    const std::uintptr_t value = reg.nextHandle;
    reg.nextHandle += 4;
    reg.handles.emplace(value, HandleObject {kind, access, std::move(child)});
    return reinterpret_cast<HANDLE>(value);
}

DWORD decodeStatus(const ChildRecord &child, const siginfo_t &info)
{
    if (info.si_code == CLD_EXITED)
        return static_cast<DWORD>(info.si_status) & 0xFF;
    if (child.terminateRequested && (info.si_status == SIGTERM || info.si_status == SIGKILL))
        return child.terminateExitCode;
    return 128 + static_cast<DWORD>(info.si_status);
}

// Looks whether the child has ended without collecting it.
bool peekEndedLocked(const ChildRecord &child, siginfo_t *info)
{
    for (;;) {
        *info = siginfo_t {};
        if (::waitid(P_PID, static_cast<id_t>(child.pid), info, WEXITED | WNOHANG | WNOWAIT) == 0)
            return info->si_pid == child.pid;
        if (errno != EINTR)
            return false;
    }
}

// Records the end of a child that has ended and collects it. Only ever called
// with the registry locked and for a child not yet collected, so the id still
// belongs to it.
void collectLocked(Registry &reg, ChildRecord &child, const siginfo_t *info)
{
    child.exitCode = info ? decodeStatus(child, *info) : 0;
    siginfo_t reaped {};
    while (::waitid(P_PID, static_cast<id_t>(child.pid), &reaped, WEXITED) != 0 && errno == EINTR) { }
    child.collected = true;
    reg.collected.notify_all();
}

// Collects the child if it has ended; true when it is collected afterwards.
bool collectIfEndedLocked(Registry &reg, ChildRecord &child)
{
    if (child.collected)
        return true;
    siginfo_t info {};
    if (peekEndedLocked(child, &info)) {
        collectLocked(reg, child, &info);
        return true;
    }
    return false;
}

// The thread keeps its own copy of the record alive for as long as it runs.
void reap(const std::shared_ptr<ChildRecord> &child)
{
    Registry &reg = registry();
    siginfo_t info {};
    int rc;
    do {
        info = siginfo_t {};
        // WNOWAIT: the ended child stays a zombie, its id reserved, until it
        // is collected below under the lock that TerminateProcess takes.
        rc = ::waitid(P_PID, static_cast<id_t>(child->pid), &info, WEXITED | WNOWAIT);
    } while (rc != 0 && errno == EINTR);

    std::lock_guard lock(reg.mutex);
    if (child->collected)
        return;
    if (rc == 0)
        collectLocked(reg, *child, &info);
    else {
        // ECHILD: someone else collected it; its code is lost.
        child->exitCode = 0;
        child->collected = true;
        reg.collected.notify_all();
    }
}

// Waits, until the deadline, for collection with the lock held (released
// while waiting); falls back to looking for itself, in case a reaper could
// not be started.
bool waitCollectedLocked(Registry &reg, std::unique_lock<std::mutex> &lock, ChildRecord &child,
    std::chrono::steady_clock::time_point deadline)
{
    while (!collectIfEndedLocked(reg, child)) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return false;
        reg.collected.wait_until(lock, std::min(now + 100ms, deadline));
    }
    return true;
}

class SpawnAttributes {
public:
    SpawnAttributes()
    {
        m_ok = ::posix_spawnattr_init(&m_attr) == 0;
        if (!m_ok)
            return;
        sigset_t none;
        sigemptyset(&none);
        sigset_t all;
        sigfillset(&all);
        sigdelset(&all, SIGKILL);
        sigdelset(&all, SIGSTOP);
        short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
#ifdef POSIX_SPAWN_SETSID
        flags |= POSIX_SPAWN_SETSID;
#else
        flags |= POSIX_SPAWN_SETPGROUP;
        ::posix_spawnattr_setpgroup(&m_attr, 0);
#endif
        m_ok = ::posix_spawnattr_setsigmask(&m_attr, &none) == 0 && ::posix_spawnattr_setsigdefault(&m_attr, &all) == 0
            && ::posix_spawnattr_setflags(&m_attr, flags) == 0;
    }
    ~SpawnAttributes()
    {
        ::posix_spawnattr_destroy(&m_attr);
    }
    SpawnAttributes(const SpawnAttributes &) = delete;
    SpawnAttributes &operator=(const SpawnAttributes &) = delete;

    bool ok() const
    {
        return m_ok;
    }
    const posix_spawnattr_t *get() const
    {
        return &m_attr;
    }

private:
    posix_spawnattr_t m_attr {};
    bool m_ok = false;
};

} // namespace

bool CreateProcess(const QString &applicationName, const QString &commandLine, PROCESS_INFORMATION *pi)
{
    if (!pi || applicationName.isEmpty())
        return false;
    QByteArray program = QFile::encodeName(applicationName);
    QByteArray argument = QFile::encodeName(commandLine.trimmed());
    char *argv[3] = {program.data(), argument.isEmpty() ? nullptr : argument.data(), nullptr};

    SpawnAttributes attributes;
    if (!attributes.ok())
        return false;

    pid_t pid = 0;
    // glibc's posix_spawn reports a failed exec (missing file, no execute
    // right, not a program) as its own error, so no child is left over then.
    if (::posix_spawn(&pid, program.constData(), nullptr, attributes.get(), argv, environ) != 0)
        return false;

    Registry &reg = registry();
    std::lock_guard lock(reg.mutex);

    auto child = std::make_shared<ChildRecord>();
    child->pid = pid;
    for (auto it = reg.started.begin(); it != reg.started.end();)
        it = it->second.expired() ? reg.started.erase(it) : std::next(it);
    reg.started[pid] = child;
    try {
        std::thread(reap, child).detach();
    } catch (...) {
        // No reaper: the child is collected whenever someone looks at it.
    }

    pi->hProcess = addHandleLocked(reg, HandleKind::Process, PROCESS_ALL_ACCESS, child);
    pi->hThread = addHandleLocked(reg, HandleKind::Thread, 0, child);
    pi->dwProcessId = static_cast<DWORD>(pid);
    pi->dwThreadId = static_cast<DWORD>(pid);
    return true;
}

HANDLE OpenProcess(DWORD desiredAccess, bool /*inheritHandle*/, DWORD processId)
{
    Registry &reg = registry();
    std::lock_guard lock(reg.mutex);
    const auto it = reg.started.find(static_cast<pid_t>(processId));
    if (processId == 0 || it == reg.started.end())
        return nullptr;
    std::shared_ptr<ChildRecord> child = it->second.lock();
    if (!child)
        return nullptr;
    return addHandleLocked(reg, HandleKind::Process, desiredAccess, std::move(child));
}

bool GetExitCodeProcess(HANDLE process, DWORD *exitCode)
{
    Registry &reg = registry();
    std::lock_guard lock(reg.mutex);
    const HandleObject *h = findLocked(reg, process);
    if (!exitCode || !h || h->kind != HandleKind::Process
        || !(h->access & (PROCESS_QUERY_INFORMATION | PROCESS_QUERY_LIMITED_INFORMATION)))
        return false;
    ChildRecord &child = *h->child;
    *exitCode = collectIfEndedLocked(reg, child) ? child.exitCode : STILL_ACTIVE;
    return true;
}

bool TerminateProcess(HANDLE process, unsigned exitCode)
{
    Registry &reg = registry();
    std::unique_lock lock(reg.mutex);
    const HandleObject *h = findLocked(reg, process);
    if (!h || h->kind != HandleKind::Process || !(h->access & PROCESS_TERMINATE))
        return false;
    // Keep the record alive while the lock is released during the waits, in
    // case another thread closes the handle meanwhile.
    const std::shared_ptr<ChildRecord> child = h->child;
    if (collectIfEndedLocked(reg, *child))
        return false; // it has ended already: nothing to end, nothing to signal

    const bool hadRequest = child->terminateRequested;
    child->terminateRequested = true;
    child->terminateExitCode = static_cast<DWORD>(exitCode);
    if (reg.sendSignal(child->pid, SIGTERM) != 0) {
        child->terminateRequested = hadRequest;
        return false;
    }
    const auto now = std::chrono::steady_clock::now();
    if (waitCollectedLocked(reg, lock, *child, now + reg.grace))
        return true;
    // Still not collected with the lock held again: the id is still the child's.
    reg.sendSignal(child->pid, SIGKILL);
    waitCollectedLocked(reg, lock, *child, std::chrono::steady_clock::now() + kKillWait);
    return true;
}

bool CloseHandle(HANDLE handle)
{
    Registry &reg = registry();
    std::lock_guard lock(reg.mutex);
    return reg.handles.erase(reinterpret_cast<std::uintptr_t>(handle)) == 1;
}

void CloseProcessHandles(PROCESS_INFORMATION *pi)
{
    if (!pi)
        return;
    CloseHandle(pi->hProcess);
    CloseHandle(pi->hThread);
    *pi = PROCESS_INFORMATION {};
}

namespace processes {

SignalSender setSignalSender(SignalSender fn)
{
    Registry &reg = registry();
    std::lock_guard lock(reg.mutex);
    SignalSender previous = reg.sendSignal;
    reg.sendSignal = fn ? fn : &::kill;
    return previous;
}

std::chrono::milliseconds setTerminateGrace(std::chrono::milliseconds grace)
{
    Registry &reg = registry();
    std::lock_guard lock(reg.mutex);
    const auto previous = reg.grace;
    reg.grace = grace;
    return previous;
}

int openHandles()
{
    Registry &reg = registry();
    std::lock_guard lock(reg.mutex);
    return static_cast<int>(reg.handles.size());
}

} // namespace processes
