// Starts the viewer named by $LAUNCHER_VIEWER through the process layer,
// writes its process id into the file given as the one argument, and ends
// at once, without ending the viewer or closing its handles.
#include "platform/Process.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    const char *viewer = std::getenv("LAUNCHER_VIEWER");
    if (argc != 2 || !viewer)
        return 2;
    PROCESS_INFORMATION pi;
    if (!CreateProcess(QString::fromLocal8Bit(viewer), QString(), &pi))
        return 3;
    FILE *f = std::fopen(argv[1], "w");
    if (!f)
        return 4;
    std::fprintf(f, "%u\n", static_cast<unsigned>(pi.dwProcessId));
    std::fclose(f);
    return 0;
}
