// A port library whose set-up waits for ever when it is loaded, as a foreign
// inpout32 might (a FIFO without a reader, a device that never answers):
// it says so in a file, then opens LPT_TEST_LOAD_WAITS_ON to write.
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

namespace {

[[gnu::constructor]] void waitAtLoad()
{
    if (const char *mark = std::getenv("LPT_TEST_LOAD_MARK"))
        ::close(::open(mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    if (const char *fifo = std::getenv("LPT_TEST_LOAD_WAITS_ON"))
        ::close(::open(fifo, O_WRONLY | O_CLOEXEC));
}

} // namespace

extern "C" __attribute__((visibility("default"))) void Out32(short, short) { }
