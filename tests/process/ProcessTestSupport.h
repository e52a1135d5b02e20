#pragma once
// Shared pieces of the process tests: the stand-in viewer, its report, bounded
// polls and environment guards.
#include "platform/Process.h"
#include "support/ProcessWait.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace processtest {

// Sets (or, with nullopt, removes) one environment variable for a scope.
class EnvGuard {
public:
    EnvGuard(const char *name, std::optional<QByteArray> value);
    ~EnvGuard();
    EnvGuard(const EnvGuard &) = delete;
    EnvGuard &operator=(const EnvGuard &) = delete;

private:
    QByteArray m_name;
    std::optional<QByteArray> m_old;
};

// Polls cond until it holds or a generous bound passes; for events that come
// at once on a healthy machine (a child's start or end), never for a delay.
bool eventually(const std::function<bool()> &cond, std::chrono::milliseconds bound = std::chrono::seconds(10));

QString standInViewer();
QString launcher();

// What the stand-in wrote about itself.
struct Report {
    QStringList argv; // argv[0] first
    QString cwd;
    QString mark;
};
std::optional<Report> readReport(const QString &path);

// The state letter of /proc/<pid>/stat and the parent id; nullopt when gone.
std::optional<std::pair<char, pid_t>> procState(pid_t pid);
// True when no child of ours, running or zombie, holds pid any more: the
// process is gone, or the id now belongs to someone else.
bool noChildOfOurs(pid_t pid);

// Signals sent through the process layer since the last reset; each is also
// delivered.
void recordSignals();
void stopRecordingSignals();
std::vector<std::pair<pid_t, int>> recordedSignals();

} // namespace processtest
