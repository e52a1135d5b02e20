#include "TraceLine.h"

#include "NoWait.h"

#include <cerrno>
#include <cstdio>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace inpout32 {

std::string formatTraceLine(std::uint64_t microseconds, int address, int value)
{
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
    if (m_fd >= 0)
        ::close(m_fd);
    std::string why;
    m_fd = openRegularForWriting(path, O_CREAT | O_APPEND, why);
    return m_fd < 0 ? path + ": " + why : std::string();
}

void TraceFile::append(const std::string &line)
{
    if (m_fd < 0)
        return;
    // A line is a few dozen bytes; O_APPEND writes of that size are not split.
    ssize_t n;
    do {
        n = ::write(m_fd, line.data(), line.size());
    } while (n < 0 && errno == EINTR);
}

} // namespace inpout32
