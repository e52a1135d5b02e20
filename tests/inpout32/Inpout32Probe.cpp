// Loads the port library the way the program does, by path and symbol name,
// makes the given Out32 calls, prints the library's description (if it has
// one) on stdout and unloads it again.
//   inpout32_probe LIBRARY [ADDRESS VALUE]...
// Exit status: 0 done, 2 bad arguments, 3 cannot load, 4 no Out32,
// 5 the description refused.
#include "inpout32.h"

#include <cstdio>
#include <cstdlib>

#include <dlfcn.h>

int main(int argc, char **argv)
{
    if (argc < 2 || argc % 2 != 0) {
        std::fprintf(stderr, "usage: %s LIBRARY [ADDRESS VALUE]...\n", argv[0]);
        return 2;
    }
    void *library = ::dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "probe: %s\n", ::dlerror());
        return 3;
    }
    auto out32 = reinterpret_cast<Out32Function>(::dlsym(library, "Out32"));
    if (!out32) {
        std::fprintf(stderr, "probe: no Out32\n");
        ::dlclose(library);
        return 4;
    }
    for (int i = 2; i + 1 < argc; i += 2)
        out32(static_cast<short>(std::atoi(argv[i])), static_cast<short>(std::atoi(argv[i + 1])));

    int status = 0;
    if (auto describe = reinterpret_cast<PortDescriptionFunction>(::dlsym(library, "PortDescription"))) {
        Inpout32Description d {};
        if (describe(&d, sizeof d) == 0)
            std::printf("backend=%d reason=%d shared=%d failures=%u device=%s\ndetail=%s\nwrite=%s\n", d.backend,
                d.reason, d.shared, d.writeFailures, d.device, d.detail, d.writeError);
        else
            status = 5;
    }
    ::dlclose(library);
    return status;
}
