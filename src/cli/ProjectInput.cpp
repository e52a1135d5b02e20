/*
 * Turns a project's bytes, from a named file or from standard input, into channel and group
 * records, and builds a timetable from such records. Both sources end in ReadProjectContents,
 * which parses the bytes, maps the outcome to an exit status and gathers the warnings; a source
 * that cannot be read returns before any parsing. BuildTimetableOf needs the channels alone and
 * shows them to the builder through RecordSource, without copying them. Failures travel in Status
 * and Message of the returned value.
 */
#include "cli/ProjectInput.h"

#include "cli/ExitStatus.h"
#include "cli/ProjectWarnings.h"
#include "platform/FileNames.h"
#include "platform/IniFile.h"
#include "platform/PrivateProfile.h"
#include "platform/PrivateProfileFile.h"
#include "timetable/core/TimetableBuilder.h"

#include <cerrno>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace cli {

namespace {

// Standard input whole, as a file's bytes are read: at most MaxBytes.
lpt::profile::FileContents readStandardInput(QString &reason)
{
    lpt::profile::FileContents contents;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        // A signal that arrives before any byte is read ends the call with EINTR; the input itself
        // is intact, so the read is tried again.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            reason = u"ошибка чтения"_s;
            contents.state = lpt::profile::FileState::Unreadable;
            return contents;
        }
        // Zero bytes mean the end of input. An input that ends at once therefore counts as Loaded
        // with empty contents, and the parse decides what to make of it.
        if (got == 0)
            break;
        contents.bytes.append(buffer, got);
        // Checked after the append: exactly MaxBytes still passes, and at most one buffer (65536
        // bytes) beyond the limit is held before the input is refused.
        if (contents.bytes.size() > lpt::profile::PrivateProfile::MaxBytes) {
            reason = u"слишком много данных"_s;
            contents.state = lpt::profile::FileState::Unreadable;
            contents.bytes.clear();
            return contents;
        }
    }
    contents.state = lpt::profile::FileState::Loaded;
    return contents;
}

// Loaded leaves the switch and gets Ok after it. With no default label, a compiler can point out
// an outcome added later and not handled here.
int statusOf(TProjectReadOutcome outcome)
{
    switch (outcome) {
    case TProjectReadOutcome::Loaded:
        break;
    case TProjectReadOutcome::NoGeneral:
        return status::NoGeneral;
    case TProjectReadOutcome::NoChannels:
        return status::NoChannels;
    case TProjectReadOutcome::Damaged:
        return status::Damaged;
    }
    return status::Ok;
}

// The records as the builder reads the channel table: the check box and the
// active flag beside it are one and the same here.
class RecordSource : public TChannelSource {
public:
    // Keeps a reference, so the vector must outlive this object.
    explicit RecordSource(const std::vector<TChannelRecord> &channels) : m_channels(channels) { }
    int ChannelCount() const override { return static_cast<int>(m_channels.size()); }
    bool Checked(int row) const override { return at(row).Active; }
    bool ActiveFlag(int row) const override { return at(row).Active; }
    std::int32_t Duration(int row) const override { return at(row).Duration; }
    std::int32_t StartAfter(int row) const override { return at(row).StartAfter; }
    std::int32_t Delay(int row) const override { return at(row).Delay; }

private:
    // There is no bounds check: row must lie between 0 and ChannelCount() - 1.
    const TChannelRecord &at(int row) const { return m_channels[static_cast<std::size_t>(row)]; }
    const std::vector<TChannelRecord> &m_channels;
};

} // namespace

TProjectInput ReadProjectFile(const QString &fileName)
{
    TProjectInput input;
    if (fileName == StandardInputName) {
        QString reason;
        lpt::profile::FileContents contents = readStandardInput(reason);
        if (contents.state != lpt::profile::FileState::Loaded) {
            input.Status = status::Unreadable;
            input.Message = u"Не могу прочитать стандартный ввод: "_s + reason + u'.';
            return input;
        }
        return ReadProjectContents(fileName, std::move(contents));
    }
    lpt::profile::FileContents contents = lpt::profile::readProfileFile(fileName);
    if (contents.state != lpt::profile::FileState::Loaded) {
        input.Status = status::Unreadable;
        input.Message = lpt::profile::unreadableFileMessage(fileName, contents.problem);
        return input;
    }
    return ReadProjectContents(fileName, std::move(contents));
}

TProjectInput ReadProjectContents(const QString &fileName, lpt::profile::FileContents contents)
{
    TProjectInput input;
    const TIniFile ini(fileName, std::move(contents));
    TProjectRead read = project::ReadProject(ini, project::StartupDefaultDuration, project::StartupDefaultDelay);
    input.Status = statusOf(read.Outcome);
    // A damaged read keeps the channels before the fault, so the next one is where to look: with 3
    // channels read, DamagedMessage examines channel 4.
    input.Message = read.Outcome == TProjectReadOutcome::Damaged
        ? DamagedMessage(ini, static_cast<int>(read.Channels.size()) + 1)
        : project::ReadOutcomeMessage(read.Outcome);
    // The slips of every channel read, those before a damaged one too.
    input.Warnings = ProjectWarnings(ini, static_cast<int>(read.Channels.size()));
    // The names and groups the project does not take: it runs without them.
    for (const QString &refused : read.Refused)
        input.Warnings.append(u"Предупреждение: "_s + refused);
    // Channels and groups are handed over only on success, and only here, because the move empties
    // read.Channels, whose size the lines above still use.
    if (read.Outcome == TProjectReadOutcome::Loaded) {
        input.Channels = std::move(read.Channels);
        input.Groups = std::move(read.Groups);
    }
    return input;
}

TTimetable BuildTimetableOf(const std::vector<TChannelRecord> &channels)
{
    TTimetable timetable;
    const RecordSource source(channels);
    timetable::TBuilt built = timetable::BuildTimetable(source);
    const int result = built.Result;
    timetable.Rows = std::move(built.Rows);
    // Only these two results change Status, which otherwise keeps its initial 0. Rows and the
    // builder's message are passed on whatever the result.
    if (result == timetable::NoActiveChannel)
        timetable.Status = status::AllInactive;
    else if (result == timetable::NothingAfterZero)
        timetable.Status = status::NothingAfterZero;
    timetable.Message = timetable::BuildFailureMessage(result);
    return timetable;
}

} // namespace cli
