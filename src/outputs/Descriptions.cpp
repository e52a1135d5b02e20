/*
 * Builds the descriptions and small texts that the kinds of outputs share. DescribeKind makes one
 * kind's description from its devices, and MergeDescriptions joins several such results into one,
 * keeping their order.
 */
#include "outputs/Descriptions.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace outputs {

// A negative `counted` means that the devices themselves are counted; 0 is a count like another.
// Simulated keeps its default here.
TOutputsDescription DescribeKind(const TKindNames &names, const std::vector<TOutputModule> &devices,
    const std::function<QString(const TOutputModule &)> &detail, int counted)
{
    TOutputsKind kind;
    // Assigns just the names that TOutputsKind inherits; its own fields are filled in below.
    static_cast<TKindNames &>(kind) = names;
    kind.Counted = counted;
    QStringList ranges;
    for (const TOutputModule &device : devices) {
        kind.Devices.push_back({device.Section, device.Address(), device.Channels.Text(), detail(device)});
        ranges.append(device.Channels.Text());
    }
    TOutputsDescription description;
    description.Kind = names.Kind;
    description.Summary = names.Kind + u", "_s
        + CountedNoun(counted < 0 ? static_cast<int>(devices.size()) : counted, names.One, names.Few, names.Many)
        + u", каналы "_s + ranges.join(u", "_s);
    description.Kinds.push_back(std::move(kind));
    return description;
}

TOutputsDescription MergeDescriptions(const std::vector<TOutputsDescription> &kinds)
{
    // A single kind is returned untouched, while an empty list falls through to a description with
    // empty texts.
    if (kinds.size() == 1)
        return kinds.front();
    QStringList kind, summary;
    TOutputsDescription merged;
    for (const TOutputsDescription &one : kinds) {
        kind.append(one.Kind);
        summary.append(one.Summary);
        merged.Kinds.insert(merged.Kinds.end(), one.Kinds.begin(), one.Kinds.end());
        merged.Simulated = merged.Simulated || one.Simulated;
    }
    merged.Kind = kind.join(u" + "_s);
    merged.Summary = summary.join(u"; "_s);
    return merged;
}

// Three significant digits: 600 ms gives "0.6 с", 1234 ms gives "1.23 с".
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
