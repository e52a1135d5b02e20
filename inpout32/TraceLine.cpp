#include "TraceLine.h"

#include "NoWait.h"

#include <cerrno>
#include <cstdio>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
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
    if (m_fd >= 0)
        ::close(m_fd);
    std::string why;
    m_fd = openRegularForWriting(path, O_CREAT | O_APPEND, why);
    if (m_fd < 0)
        return path + ": " + why;
    m_path = path;
    return {};
}

std::string TraceFile::append(const std::string &line)
{
    if (m_fd < 0)
        return {};
    // A line is a few dozen bytes; O_APPEND writes of that size are not split.
    ssize_t n;
    do {
        n = ::write(m_fd, line.data(), line.size());
    } while (n < 0 && errno == EINTR);
    if (n == static_cast<ssize_t>(line.size()))
        return {};

    std::string why;
    if (n < 0) {
        why = std::error_code(errno, std::generic_category()).message();
    } else {
        // Only a full disk or the file size limit cuts a write to a regular file.
        why = "a line was cut short (disk full or file size limit)";
        takeBack(static_cast<std::size_t>(n));
    }
    ::close(m_fd);
    m_fd = -1;
    return m_path + ": " + why;
}

void TraceFile::takeBack(std::size_t written)
{
    // After an appending write the offset is just past what it wrote. Only a
    // stub still at the end of the file is cut off: were another program's
    // line after it, cutting would take that line too.
    const off_t end = ::lseek(m_fd, 0, SEEK_CUR);
    struct stat st { };
    if (end < static_cast<off_t>(written) || ::fstat(m_fd, &st) != 0 || st.st_size != end)
        return;
    [[maybe_unused]] const int cut = ::ftruncate(m_fd, end - static_cast<off_t>(written));
}

} // namespace inpout32
