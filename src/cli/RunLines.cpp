/*
 * Formats what a run prints: a line for a second, the end, the channel names and the count of lost
 * lines. The Format option chooses between Russian text and one JSON record a line; the second,
 * end and names records come from the run module. SecondLine and NamesLine may return nothing,
 * which means that no line is to be printed.
 */
#include "cli/RunLines.h"

#include "run/core/RunRecords.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace cli {

namespace {

QString joined(const std::vector<int> &channels, const TChannelNames &names)
{
    QStringList numbers;
    for (const int channel : channels)
        numbers.append(QString::number(channel) + names.Quoted(channel));
    return numbers.join(u", "_s);
}

// A new pass counts as a change even when no channel switches.
bool changed(const TRunStep &step)
{
    return !step.SwitchedOn.empty() || !step.SwitchedOff.empty() || step.PassRestarted;
}

// Empty parts are left out: channel 1 on and channel 3 off at second 5, without names, reads
// "Секунда 5: вкл 1; выкл 3", and a second without changes just "Секунда 5".
QString textSecond(std::int64_t second, const TRunStep &step, const TChannelNames &names)
{
    QStringList parts;
    if (!step.SwitchedOn.empty())
        parts.append(u"вкл "_s + joined(step.SwitchedOn, names));
    if (!step.SwitchedOff.empty())
        parts.append(u"выкл "_s + joined(step.SwitchedOff, names));
    if (step.PassRestarted)
        parts.append(u"новый проход"_s);
    QString line = u"Секунда "_s + QString::number(second);
    if (!parts.isEmpty())
        line += u": "_s + parts.join(u"; "_s);
    return line;
}

} // namespace

std::optional<QString> SecondLine(const TRunLineOptions &options, std::int64_t second, const TRunStep &step,
    const TChannelStates &lamps, const TChannelNames &names)
{
    // Quiet is tested before the format, so it thins out JSON records as well as text.
    if (options.Quiet && !changed(step))
        return std::nullopt;
    // Only the JSON record carries the full set of lit channels from lamps; the text tells just
    // the changes.
    if (options.Format == TRunLineFormat::Jsonl)
        return run::SecondRecord(second, step, run::ChannelsOn(lamps)).Line();
    return textSecond(second, step, names);
}

QString EndLine(const TRunLineOptions &options, const TRunEnd &end, const TChannelNames &names)
{
    if (options.Format == TRunLineFormat::Jsonl)
        return run::EndRecord(end).Line();
    if (end.SwitchedOff.empty())
        return u"Стоп"_s;
    return u"Стоп: выкл "_s + joined(end.SwitchedOff, names);
}

std::optional<QString> NamesLine(const TRunLineOptions &options, const TChannelNames &names)
{
    const TJsonRecord record = run::NamesRecord(names);
    // Text lines already carry the names beside the numbers, so only JSON needs this record, and
    // only if it has members.
    if (options.Format != TRunLineFormat::Jsonl || record.Members().empty())
        return std::nullopt;
    return record.Line();
}

QString DroppedLine(const TRunLineOptions &options, std::size_t count)
{
    // Kept a JSON object, so that a reader parsing line by line can take it: 3 lost lines give
    // {"dropped": 3}.
    if (options.Format == TRunLineFormat::Jsonl)
        return u"{\"dropped\": "_s + QString::number(count) + u'}';
    return u"Пропущено строк: "_s + QString::number(count);
}

} // namespace cli
