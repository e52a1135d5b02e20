// A stand-in for the help viewer. What it does comes from the environment,
// since the process layer gives it a single argument (the file to show):
//   STANDIN_REPORT=FILE  writes "argc=N", one "argv[i]=..." line per argument,
//                        "cwd=..." and "mark=$STANDIN_MARK" into FILE, once it
//                        is ready (its signal handling is set up);
//   STANDIN_MODE         exit:N        exits with N at once (the default: exit:0)
//                        wait          waits for a signal
//                        ignore-term   ignores SIGTERM, then waits
//                        term-exit:N   exits with N on SIGTERM
//                        fifo:N        reads $STANDIN_FIFO to its end, exits with N
//                        raise:SIG     kills itself with signal SIG
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

int g_termExit = 0;

void exitOnTerm(int)
{
    _exit(g_termExit);
}

std::string env(const char *name)
{
    const char *v = std::getenv(name);
    return v ? v : "";
}

void report(int argc, char **argv)
{
    const std::string path = env("STANDIN_REPORT");
    if (path.empty())
        return;
    const std::string partial = path + ".partial";
    FILE *f = std::fopen(partial.c_str(), "w");
    if (!f)
        return;
    std::fprintf(f, "argc=%d\n", argc);
    for (int i = 0; i < argc; ++i)
        std::fprintf(f, "argv[%d]=%s\n", i, argv[i]);
    char cwd[4096] = {};
    if (!getcwd(cwd, sizeof cwd))
        cwd[0] = '\0';
    std::fprintf(f, "cwd=%s\nmark=%s\n", cwd, env("STANDIN_MARK").c_str());
    std::fclose(f);
    std::rename(partial.c_str(), path.c_str()); // the reader never sees half a report
}

int number(const std::string &mode, std::size_t prefix)
{
    return std::atoi(mode.c_str() + prefix);
}

} // namespace

int main(int argc, char **argv)
{
    const std::string mode = env("STANDIN_MODE");
    if (mode == "ignore-term")
        std::signal(SIGTERM, SIG_IGN);
    if (mode.rfind("term-exit:", 0) == 0) {
        g_termExit = number(mode, 10);
        std::signal(SIGTERM, exitOnTerm);
    }
    report(argc, argv);

    if (mode == "wait" || mode == "ignore-term" || mode.rfind("term-exit:", 0) == 0) {
        for (;;)
            pause();
    }
    if (mode.rfind("fifo:", 0) == 0) {
        const int fd = open(env("STANDIN_FIFO").c_str(), O_RDONLY);
        char buffer[64];
        while (fd >= 0 && read(fd, buffer, sizeof buffer) > 0) { }
        return number(mode, 5);
    }
    if (mode.rfind("raise:", 0) == 0) {
        const int signo = number(mode, 6);
        std::signal(signo, SIG_DFL);
        raise(signo);
        return 99;
    }
    if (mode.rfind("exit:", 0) == 0)
        return number(mode, 5);
    return 0;
}
