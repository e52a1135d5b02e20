#include "cli/RunLines.h"

#include "run/core/RunRecords.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace cli {

namespace {

QString joined(const std::vector<int> &channels, const QString &separator)
{
    QStringList numbers;
    for (const int channel : channels)
        numbers.append(QString::number(channel));
    return numbers.join(separator);
}

bool changed(const TRunStep &step)
{
    return !step.SwitchedOn.empty() || !step.SwitchedOff.empty() || step.PassRestarted;
}

QString textSecond(std::int64_t second, const TRunStep &step)
{
    QStringList parts;
    if (!step.SwitchedOn.empty())
        parts.append(u"вкл "_s + joined(step.SwitchedOn, u", "_s));
    if (!step.SwitchedOff.empty())
        parts.append(u"выкл "_s + joined(step.SwitchedOff, u", "_s));
    if (step.PassRestarted)
        parts.append(u"новый проход"_s);
    QString line = u"Секунда "_s + QString::number(second);
    if (!parts.isEmpty())
        line += u": "_s + parts.join(u"; "_s);
    return line;
}

} // namespace

std::optional<QString> SecondLine(
    const TRunLineOptions &options, std::int64_t second, const TRunStep &step, const TChannelStates &lamps)
{
    if (options.Quiet && !changed(step))
        return std::nullopt;
    if (options.Format == TRunLineFormat::Jsonl)
        return run::SecondRecord(second, step, run::ChannelsOn(lamps)).Line();
    return textSecond(second, step);
}

QString EndLine(const TRunLineOptions &options, const TRunEnd &end)
{
    if (options.Format == TRunLineFormat::Jsonl)
        return run::EndRecord(end).Line();
    if (end.SwitchedOff.empty())
        return u"Стоп"_s;
    return u"Стоп: выкл "_s + joined(end.SwitchedOff, u", "_s);
}

QString DroppedLine(const TRunLineOptions &options, std::size_t count)
{
    if (options.Format == TRunLineFormat::Jsonl)
        return u"{\"dropped\": "_s + QString::number(count) + u'}';
    return u"Пропущено строк: "_s + QString::number(count);
}

} // namespace cli
