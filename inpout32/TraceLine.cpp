/*
 * Formats port writes as text lines and appends them to a file kept open between calls.
 */
#include "TraceLine.h"

#include <cerrno>
#include <cstdio>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace inpout32 {

std::string formatTraceLine(std::uint64_t microseconds, int address, int value)
{
    // At most 20 + 11 + 11 characters and three separators make 45, so nothing is truncated.
    char buffer[64];
    const int n = std::snprintf(
        buffer, sizeof buffer, "%llu %d %d\n", static_cast<unsigned long long>(microseconds), address, value);
    return std::string(buffer, static_cast<std::size_t>(n));
}

TraceFile::~TraceFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::string TraceFile::open(const std::string &path)
{
    // The old file is closed first, so after a failed reopen append does nothing.
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (m_fd < 0)
        return path + ": " + std::error_code(errno, std::generic_category()).message();
    return {};
}

void TraceFile::append(const std::string &line)
{
    if (m_fd < 0)
        return;
    // A line is a few dozen bytes; O_APPEND writes of that size are not split.
    ssize_t n;
    // Only an interrupted write is retried; other errors drop the line.
    do {
        n = ::write(m_fd, line.data(), line.size());
    } while (n < 0 && errno == EINTR);
}

} // namespace inpout32
