#include "cli/RunLines.h"

#include "cli/ExitStatus.h"

#include <QStringList>

#include <csignal>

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

QString jsonArray(const std::vector<int> &channels)
{
    return u'[' + joined(channels, u", "_s) + u']';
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

QString jsonSecond(std::int64_t second, const TRunStep &step)
{
    return u"{\"second\": "_s + QString::number(second) + u", \"on\": "_s + jsonArray(step.SwitchedOn)
        + u", \"off\": "_s + jsonArray(step.SwitchedOff) + u", \"new_pass\": "_s
        + (step.PassRestarted ? u"true"_s : u"false"_s) + u'}';
}

QString jsonEnd(const std::vector<int> &switchedOff, int status)
{
    QString reason;
    if (status == status::Ok)
        reason = u"\"finished\""_s;
    else if (status > status::SignalBase)
        reason = u"\"signal\", \"signal\": \""_s + SignalName(status - status::SignalBase) + u'"';
    else
        reason = u"\"failure\""_s;
    return u"{\"end\": true, \"reason\": "_s + reason + u", \"off\": "_s + jsonArray(switchedOff) + u'}';
}

} // namespace

QString SignalName(int signalNumber)
{
    switch (signalNumber) {
    case SIGHUP:
        return u"SIGHUP"_s;
    case SIGINT:
        return u"SIGINT"_s;
    case SIGTERM:
        return u"SIGTERM"_s;
    case SIGQUIT:
        return u"SIGQUIT"_s;
    default:
        return QString::number(signalNumber);
    }
}

std::optional<QString> SecondLine(const TRunLineOptions &options, std::int64_t second, const TRunStep &step)
{
    if (options.Quiet && !changed(step))
        return std::nullopt;
    if (options.Format == TRunLineFormat::Jsonl)
        return jsonSecond(second, step);
    return textSecond(second, step);
}

QString EndLine(const TRunLineOptions &options, const std::vector<int> &switchedOff, int status)
{
    if (options.Format == TRunLineFormat::Jsonl)
        return jsonEnd(switchedOff, status);
    if (switchedOff.empty())
        return u"Стоп"_s;
    return u"Стоп: выкл "_s + joined(switchedOff, u", "_s);
}

QString DroppedLine(const TRunLineOptions &options, std::size_t count)
{
    if (options.Format == TRunLineFormat::Jsonl)
        return u"{\"dropped\": "_s + QString::number(count) + u'}';
    return u"Пропущено строк: "_s + QString::number(count);
}

} // namespace cli
