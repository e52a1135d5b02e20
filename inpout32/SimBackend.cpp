#include "SimBackend.h"

#include "NoWait.h"

#include <cerrno>
#include <cstdio>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace inpout32 {

namespace {

std::string errnoText(const std::string &what)
{
    return what + ": " + std::error_code(errno, std::generic_category()).message();
}

bool writeAll(int fd, const std::string &text)
{
    const char *p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            errno = EIO;
        if (n <= 0)
            return false;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

SimBackend::SimBackend(std::string stateFile) : m_stateFile(std::move(stateFile)) { }

int SimBackend::writeData(std::uint8_t value)
{
    m_board.writeData(value);
    return 0;
}

int SimBackend::writeControl(std::uint8_t value)
{
    // A failed state write must not disturb the program; the first one is
    // reported when the library loads.
    if (m_board.writeControl(value))
        (void)publishState();
    return 0;
}

std::string SimBackend::publishState() const
{
    if (m_stateFile.empty())
        return {};
    return replaceFileContents(m_stateFile, formatLatchValues(m_board.latches()));
}

std::string replaceFileContents(const std::string &path, const std::string &text)
{
    const std::string temp = path + ".tmp";
    std::string why;
    const int fd = openRegularForWriting(temp, O_CREAT | O_TRUNC, why);
    if (fd < 0)
        return path + ": " + (why == kNotRegular ? temp + " is " + why : why);
    const bool written = writeAll(fd, text);
    std::string writeError = written ? std::string() : errnoText(path);
    ::close(fd);
    if (!written) {
        ::unlink(temp.c_str());
        return writeError;
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        std::string error = errnoText(path);
        ::unlink(temp.c_str());
        return error;
    }
    return {};
}

} // namespace inpout32
