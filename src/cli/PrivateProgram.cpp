#include "cli/PrivateProgram.h"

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

struct TProgramFile {
    std::string_view Name;
    // What does not work without it, before the program's name.
    std::string_view Lost;
    // What still does, after the reason.
    std::string_view Left;
    int Status;
};

TProgramFile fileOf(TPrivateProgram program)
{
    switch (program) {
    case TPrivateProgram::Window:
        break;
    case TPrivateProgram::Devices:
        return {"lpt-channels-devices",
            "lpt-channels: модули и платы из файла выходов и страница управления недоступны",
            "Без них работают команды --check, --build, --run и --all-off (lpt-channels --help).\n", status::Failure};
    }
    return {"lpt-channels-window", "lpt-channels: окно не открывается",
        "Без окна работают команды --check, --build, --run, --all-off и --check-outputs (lpt-channels --help).\n",
        status::NoDisplay};
}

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

int ExecPrivateProgram(TPrivateProgram program, char *argv[])
{
    const TProgramFile file = fileOf(program);
    const std::string folder = programFolder();
    // The installed tree keeps it with the private libraries, off the PATH;
    // the build tree beside the command.
    const std::string installed = folder + LPT_PRIVATE_LIBDIR_FROM_PROGRAM + "/" + std::string(file.Name);
    const std::string beside = folder + std::string(file.Name);
    const std::string &path = ::access(installed.c_str(), X_OK) == 0 ? installed : beside;
    ::execv(path.c_str(), argv);
    const int error = errno;
    say(file.Lost);
    say(": не запускается программа «");
    say(path);
    say("» (");
    say(std::strerror(error));
    say("). ");
    say(file.Left);
    return file.Status;
}

} // namespace cli
