#include "cli/WindowProgram.h"

#include "BuildSettings.h"
#include "cli/ExitStatus.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include <limits.h>
#include <unistd.h>

namespace cli {

namespace {

constexpr std::string_view WindowFileName = "lpt-channels-window";

void say(std::string_view text)
{
    (void)!::write(STDERR_FILENO, text.data(), text.size());
}

// The folder of the running program's file, with its trailing slash; empty
// when the kernel does not tell it.
std::string programFolder()
{
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return {};
    const std::string_view program(path, static_cast<std::size_t>(length));
    const std::size_t slash = program.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(program.substr(0, slash + 1));
}

} // namespace

int ExecWindowProgram(char *argv[])
{
    const std::string folder = programFolder();
    // The installed tree keeps it with the private libraries, off the PATH;
    // the build tree beside the runner.
    const std::string installed = folder + LPT_WINDOW_FROM_PROGRAM;
    const std::string beside = folder + std::string(WindowFileName);
    const std::string &window = ::access(installed.c_str(), X_OK) == 0 ? installed : beside;
    ::execv(window.c_str(), argv);
    const int error = errno;
    say("lpt-channels: окно не открывается: не запускается его программа «");
    say(window);
    say("» (");
    say(std::strerror(error));
    say("). Без окна работают команды --check, --build, --run, --all-off и --check-outputs (lpt-channels --help).\n");
    return status::NoDisplay;
}

} // namespace cli
