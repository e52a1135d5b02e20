#include "SimBackend.h"

#include "NoWait.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/random.h>
#include <time.h>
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
        // A write of zero bytes sets no errno, so one is supplied for the message the caller
        // builds.
        if (n == 0)
            errno = EIO;
        if (n <= 0)
            return false;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

// Sixteen hex digits no other writer picks: random where the system gives
// randomness without waiting, else from the process, a count and the clock.
std::string uniqueSuffix()
{
    static std::atomic<std::uint64_t> count {0};
    std::uint64_t value = 0;
    if (::getrandom(&value, sizeof value, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof value)) {
        timespec now {};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        value = (static_cast<std::uint64_t>(::getpid()) << 40) ^ (count.fetch_add(1) << 20)
            ^ static_cast<std::uint64_t>(now.tv_nsec);
    }
    char buffer[17];
    std::snprintf(buffer, sizeof buffer, "%016llx", static_cast<unsigned long long>(value));
    return buffer;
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
    // A temporary of its own for every write, made new (never an existing
    // file, never through a link planted at its name): two programs on one
    // state file then never write into each other's temporary, and the
    // rename publishes only whole files. Beside the state file, as a rename
    // cannot cross file systems; hidden, and short enough for any name.
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string stem = folder + "." + path.substr(folder.size()).substr(0, 200) + ".";
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = stem + uniqueSuffix() + ".tmp";
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0644);
        if (fd < 0 && errno != EEXIST)
            return errnoText(path);
    }
    if (fd < 0)
        return errnoText(path);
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
