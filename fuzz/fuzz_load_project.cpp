// Any bytes as a project file, read by the project format from memory as
// Open reads a file: the outcome agrees with the records it gives. (That a
// project which loads also saves back to the same records is
// fuzz_project_roundtrip's work.)
#include "ProjectFuzzing.h"

using namespace Qt::StringLiterals;

namespace {

[[noreturn]] void fail(const char *what)
{
    projectfuzz::fail("fuzz_load_project", what);
}

// Records come as the table's rows: row p holds channel p + 1.
bool numberedInOrder(const std::vector<TChannelRecord> &channels)
{
    for (std::size_t i = 0; i < channels.size(); ++i)
        if (channels[i].Number != static_cast<int>(i) + 1)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const TIniFile ini = projectfuzz::fromBytes(u"fuzz.lpt"_s, data, size);
    const TProjectRead loaded = projectfuzz::read(ini);
    const std::size_t count = loaded.Channels.size();
    if (!numberedInOrder(loaded.Channels))
        fail("records are not numbered 1..n");
    switch (loaded.Outcome) {
    case TProjectReadOutcome::Loaded: {
        if (count < 1 || count > static_cast<std::size_t>(MaxChannelNumber))
            fail("a loaded project holds no channels or more than the board has");
        if (static_cast<std::size_t>(ini.ReadInteger(u"General"_s, u"Number channel"_s, -1)) != count)
            fail("a loaded project holds other than its count of channels");
        break;
    }
    case TProjectReadOutcome::NoGeneral:
    case TProjectReadOutcome::NoChannels:
        if (count != 0)
            fail("a file that is no project gives records");
        break;
    case TProjectReadOutcome::Damaged: {
        const std::int32_t declared = ini.ReadInteger(u"General"_s, u"Number channel"_s, -1);
        if (declared < 1 || declared > MaxChannelNumber || count >= static_cast<std::size_t>(declared))
            fail("a damaged project holds as many channels as its count, or has no count");
        break;
    }
    }
    if (project::ReadOutcomeMessage(loaded.Outcome).isEmpty() != (loaded.Outcome == TProjectReadOutcome::Loaded))
        fail("only a normal load comes without a message");
    return 0;
}
