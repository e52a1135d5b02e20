// Any bytes as a project file, read by the project format from memory as
// Open reads a file: the outcome agrees with the records it gives, and a
// project that loads writes back to records that read the same, both over
// the file it came from (Save) and into a new one (Save As).
#include "platform/IniFile.h"
#include "project/core/ProjectFormat.h"

#include <QByteArray>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace Qt::StringLiterals;
using lpt::profile::FileContents;
using lpt::profile::FileState;

namespace {

// The window's defaults for a key that a channel's section lacks.
constexpr std::int32_t DefaultDuration = 1;
constexpr std::int32_t DefaultDelay = 0;

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "fuzz_load_project: %s\n", what);
    std::abort();
}

TProjectRead read(const TIniFile &ini)
{
    return project::ReadProject(ini, DefaultDuration, DefaultDelay);
}

// Records come as the table's rows: row p holds channel p + 1.
bool numberedInOrder(const std::vector<TChannelRecord> &channels)
{
    for (std::size_t i = 0; i < channels.size(); ++i)
        if (channels[i].Number != static_cast<int>(i) + 1)
            return false;
    return true;
}

// Writes the records into `ini` as Save does and reads the result back from
// its bytes, as the next Open would.
void checkRoundTrip(TIniFile &ini, const std::vector<TChannelRecord> &channels)
{
    project::WriteProject(ini, channels);
    const TIniFile reopened(ini.FileName(), FileContents {FileState::Loaded, ini.Document().toBytes()});
    const TProjectRead again = read(reopened);
    if (again.Outcome != TProjectReadOutcome::Loaded)
        fail("a project written back does not load");
    if (again.Channels != channels)
        fail("a project written back reads as other records");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const TIniFile ini(u"fuzz.lpt"_s, FileContents {FileState::Loaded, bytes});
    const TProjectRead loaded = read(ini);
    const std::size_t count = loaded.Channels.size();
    if (!numberedInOrder(loaded.Channels))
        fail("records are not numbered 1..n");

    switch (loaded.Outcome) {
    case TProjectReadOutcome::Loaded: {
        if (count < 1 || count > static_cast<std::size_t>(project::MaxChannels))
            fail("a loaded project holds no channels or more than the board has");
        if (static_cast<std::size_t>(ini.ReadInteger(u"General"_s, u"Number channel"_s, -1)) != count)
            fail("a loaded project holds other than its count of channels");
        TIniFile over(u"fuzz.lpt"_s, FileContents {FileState::Loaded, bytes});
        checkRoundTrip(over, loaded.Channels);
        TIniFile fresh(u"new.lpt"_s, FileContents {FileState::Missing, {}});
        checkRoundTrip(fresh, loaded.Channels);
        break;
    }
    case TProjectReadOutcome::NoGeneral:
    case TProjectReadOutcome::NoChannels:
        if (count != 0)
            fail("a file that is no project gives records");
        break;
    case TProjectReadOutcome::Damaged: {
        const std::int32_t declared = ini.ReadInteger(u"General"_s, u"Number channel"_s, -1);
        if (declared < 1 || declared > project::MaxChannels || count >= static_cast<std::size_t>(declared))
            fail("a damaged project holds as many channels as its count, or has no count");
        break;
    }
    }
    if (project::ReadOutcomeMessage(loaded.Outcome).isEmpty() != (loaded.Outcome == TProjectReadOutcome::Loaded))
        fail("only a normal load comes without a message");
    return 0;
}
