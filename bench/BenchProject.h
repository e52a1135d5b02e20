#pragma once
// What the benchmarks' run controllers share: the monotonic clock they stamp
// their ticks with, a project read and built as the runner reads it, and the
// port opened as the runner opens it (on the simulated board).
#include "cli/ProjectInput.h"
#include "run/core/PortSession.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace benchrun {

// CLOCK_MONOTONIC in nanoseconds, as Python's time.monotonic() reads it.
inline std::int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct TProject {
    cli::TProjectInput Input;
    std::vector<TResultRow> Rows;
    int ChannelCount = 0;
};

inline TProject ReadProject(const QString &file)
{
    TProject project {cli::ReadProjectFile(file), {}, 0};
    project.Rows = cli::BuildTimetableOf(project.Input.Channels).Rows;
    project.ChannelCount = static_cast<int>(project.Input.Channels.size());
    return project;
}

// False, with the port library's message on standard error, when it does not bind.
inline bool OpenPort(TPortSession &port)
{
    return port.Open([](const QString &message) { std::fprintf(stderr, "%s\n", message.toUtf8().constData()); })
        == TPortBindOutcome::Bound;
}

} // namespace benchrun
