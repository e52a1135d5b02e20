#include "outputs/Descriptions.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace outputs {

namespace {

const QString AboutPrefix = u"Выходы: "_s;

} // namespace

TOutputsDescription DescribeKind(const TKindNames &names, const std::vector<TOutputModule> &devices,
    const std::function<QString(const TOutputModule &)> &detail)
{
    const QString counted = CountedNoun(static_cast<int>(devices.size()), names.One, names.Few, names.Many);
    QStringList named;
    QStringList details;
    QStringList ranges;
    for (const TOutputModule &device : devices) {
        named.append(device.Section + u" ("_s + device.Address() + u')');
        ranges.append(device.Channels.Text());
        details.append(detail(device));
    }
    TOutputsDescription description;
    description.Kind = names.Kind;
    description.Summary = names.Kind + u", "_s + counted + u", каналы "_s + ranges.join(u", "_s);
    description.Caption = u"Управление каналами"_s;
    description.AboutText = AboutPrefix + names.Kind + u", "_s + counted + u": "_s + named.join(u", "_s);
    description.Details = details.join(u'\n');
    description.RunPanelText = names.Panel + u": "_s + counted;
    description.Simulated = false;
    return description;
}

TOutputsDescription MergeDescriptions(const std::vector<TOutputsDescription> &kinds)
{
    if (kinds.size() == 1)
        return kinds.front();
    QStringList kind, summary, about, details, panel;
    TOutputsDescription merged;
    for (const TOutputsDescription &one : kinds) {
        kind.append(one.Kind);
        summary.append(one.Summary);
        // "Выходы: " once, at the start.
        about.append(one.AboutText.startsWith(AboutPrefix) ? one.AboutText.mid(AboutPrefix.size()) : one.AboutText);
        if (!one.Details.isEmpty())
            details.append(one.Details);
        panel.append(one.RunPanelText);
        merged.Simulated = merged.Simulated || one.Simulated;
        if (merged.Caption.isEmpty() || one.Simulated)
            merged.Caption = one.Caption;
    }
    merged.Kind = kind.join(u" + "_s);
    merged.Summary = summary.join(u"; "_s);
    merged.AboutText = AboutPrefix + about.join(u"; "_s);
    merged.Details = details.join(u'\n');
    merged.RunPanelText = panel.join(u", "_s);
    return merged;
}

QString SecondsText(std::chrono::milliseconds span)
{
    return QString::number(static_cast<double>(span.count()) / 1000.0, 'g', 3) + u" с"_s;
}

QString Capitalized(QString text)
{
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

} // namespace outputs
