// Any bytes as a project file: a project that loads writes back to records
// that read the same, both over the file it came from (Save) and into a new
// one (Save As).
#include "ProjectFuzzing.h"

using namespace Qt::StringLiterals;
using lpt::profile::FileContents;
using lpt::profile::FileState;

namespace {

[[noreturn]] void fail(const char *what)
{
    projectfuzz::fail("fuzz_project_roundtrip", what);
}

// Writes the records into `ini` as Save does and reads the result back from
// its bytes, as the next Open would.
void checkRoundTrip(TIniFile &ini, const std::vector<TChannelRecord> &channels)
{
    project::WriteProject(ini, channels);
    const TIniFile reopened(ini.FileName(), FileContents {FileState::Loaded, ini.Document().toBytes()});
    const TProjectRead again = projectfuzz::read(reopened);
    if (again.Outcome != TProjectReadOutcome::Loaded)
        fail("a project written back does not load");
    if (again.Channels != channels)
        fail("a project written back reads as other records");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    TIniFile over = projectfuzz::fromBytes(u"fuzz.lpt"_s, data, size);
    const TProjectRead loaded = projectfuzz::read(over);
    if (loaded.Outcome != TProjectReadOutcome::Loaded)
        return 0;
    checkRoundTrip(over, loaded.Channels);
    TIniFile fresh(u"new.lpt"_s, FileContents {FileState::Missing, {}});
    checkRoundTrip(fresh, loaded.Channels);
    return 0;
}
