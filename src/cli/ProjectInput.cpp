#include "cli/ProjectInput.h"

#include "cli/ExitStatus.h"
#include "platform/IniFile.h"
#include "platform/PrivateProfile.h"
#include "platform/PrivateProfileFile.h"
#include "timetable/core/TimetableBuilder.h"

#include <QFileInfo>

#include <cerrno>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace cli {

namespace {

// A window just started holds these until a New project dialog changes them.
constexpr std::int32_t StartupDefaultDuration = 1;
constexpr std::int32_t StartupDefaultDelay = 0;

QString unreadableMessage(const QString &fileName, lpt::profile::FileState state)
{
    const QFileInfo info(fileName);
    QString reason;
    if (state == lpt::profile::FileState::Missing || !info.exists())
        reason = u"нет такого файла"_s;
    else if (info.isDir())
        reason = u"это каталог"_s;
    else if (!info.isFile())
        reason = u"это не обычный файл"_s;
    else if (info.size() > lpt::profile::PrivateProfile::MaxBytes)
        reason = u"файл слишком велик"_s;
    else if (!info.isReadable())
        reason = u"нет доступа"_s;
    else
        reason = u"ошибка чтения"_s;
    return u"Не могу прочитать файл «"_s + fileName + u"»: "_s + reason + u'.';
}

// Standard input whole, as a file's bytes are read: at most MaxBytes.
lpt::profile::FileContents readStandardInput(QString &reason)
{
    lpt::profile::FileContents contents;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            reason = u"ошибка чтения"_s;
            contents.state = lpt::profile::FileState::Unreadable;
            return contents;
        }
        if (got == 0)
            break;
        contents.bytes.append(buffer, got);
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
    explicit RecordSource(const std::vector<TChannelRecord> &channels) : m_channels(channels) { }
    int ChannelCount() const override { return static_cast<int>(m_channels.size()); }
    bool Checked(int row) const override { return at(row).Active; }
    bool ActiveFlag(int row) const override { return at(row).Active; }
    std::int32_t Duration(int row) const override { return at(row).Duration; }
    std::int32_t StartAfter(int row) const override { return at(row).StartAfter; }
    std::int32_t Delay(int row) const override { return at(row).Delay; }

private:
    const TChannelRecord &at(int row) const { return m_channels[static_cast<std::size_t>(row)]; }
    const std::vector<TChannelRecord> &m_channels;
};

class RowSink : public TResultSink {
public:
    explicit RowSink(std::vector<TResultRow> &rows) : m_rows(rows) { }
    void Clear() override { m_rows.clear(); }
    void Append(int channel, std::int64_t start, std::int64_t finish, std::int64_t duration) override
    {
        m_rows.push_back(TResultRow {channel, start, finish, duration});
    }
    std::optional<std::int64_t> FinishOfCaption(const QString &caption) const override
    {
        for (const TResultRow &row : m_rows)
            if (QString::number(row.Channel) == caption)
                return row.Finish;
        return std::nullopt;
    }
    void Repaint() override { }

private:
    std::vector<TResultRow> &m_rows;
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
        input.Message = unreadableMessage(fileName, contents.state);
        return input;
    }
    return ReadProjectContents(fileName, std::move(contents));
}

TProjectInput ReadProjectContents(const QString &fileName, lpt::profile::FileContents contents)
{
    TProjectInput input;
    const TIniFile ini(fileName, std::move(contents));
    TProjectRead read = project::ReadProject(ini, StartupDefaultDuration, StartupDefaultDelay);
    input.Status = statusOf(read.Outcome);
    input.Message = project::ReadOutcomeMessage(read.Outcome);
    if (read.Outcome == TProjectReadOutcome::Loaded)
        input.Channels = std::move(read.Channels);
    return input;
}

TTimetable BuildTimetableOf(const std::vector<TChannelRecord> &channels)
{
    TTimetable timetable;
    const RecordSource source(channels);
    RowSink sink(timetable.Rows);
    const int result = timetable::BuildTimetable(source, sink);
    if (result == timetable::NoActiveChannel)
        timetable.Status = status::AllInactive;
    else if (result == timetable::NothingAfterZero)
        timetable.Status = status::NothingAfterZero;
    timetable.Message = timetable::BuildFailureMessage(result);
    return timetable;
}

} // namespace cli
