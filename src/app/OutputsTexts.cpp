/*
 * Turns the outputs' description of themselves into the window's Russian texts. No state is held:
 * the functions build a fresh string from the description they are given, with kinds and devices
 * in its order. The About text and the run panel share the count with its noun form, and a lone
 * port is worded without the list heading.
 */
#include "app/OutputsTexts.h"

#include "outputs/OutputsFile.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace windowtext {

namespace {

QString counted(const TOutputsKind &kind)
{
    // A negative Counted means that the devices are counted: with -1 and three devices n is 3,
    // while a Counted of 0 stays 0.
    const int n = kind.Counted < 0 ? static_cast<int>(kind.Devices.size()) : kind.Counted;
    return outputs::CountedNoun(n, kind.One, kind.Few, kind.Many);
}

QString portText(const TOutputsKind &port)
{
    // front() needs at least one device, so a port kind must bring one.
    const TOutputDevice &device = port.Devices.front();
    return u"Порт: "_s + (port.PortState.isEmpty() ? device.Name + u" ("_s + device.Address + u')' : port.PortState);
}

QString aboutPart(const TOutputsKind &kind)
{
    if (kind.Port)
        return portText(kind);
    QStringList named;
    for (const TOutputDevice &device : kind.Devices)
        named.append(device.Name + u" ("_s + device.Address + u')');
    return kind.Kind + u", "_s + counted(kind) + u": "_s + named.join(u", "_s);
}

} // namespace

QString OutputsCaption(const TOutputsDescription &outputs)
{
    return outputs.Simulated ? u"Управление каналами — имитация платы"_s : u"Управление каналами"_s;
}

QString OutputsAboutText(const TOutputsDescription &outputs)
{
    if (outputs.Kinds.size() == 1 && outputs.Kinds.front().Port)
        return portText(outputs.Kinds.front());
    QStringList parts;
    for (const TOutputsKind &kind : outputs.Kinds)
        parts.append(aboutPart(kind));
    return u"Выходы: "_s + parts.join(u"; "_s);
}

QString OutputsDetails(const TOutputsDescription &outputs)
{
    QStringList kinds;
    for (const TOutputsKind &kind : outputs.Kinds) {
        QStringList lines;
        for (const TOutputDevice &device : kind.Devices)
            if (!device.Detail.isEmpty())
                lines.append(device.Detail);
        // A kind without details adds nothing, so it leaves no blank line between the others.
        if (const QString text = lines.join(u'\n'); !text.isEmpty())
            kinds.append(text);
    }
    return kinds.join(u'\n');
}

QString RunPanelText(const TOutputsDescription &outputs)
{
    QStringList parts;
    for (const TOutputsKind &kind : outputs.Kinds) {
        if (kind.Port)
            parts.append(kind.Devices.front().Name + u": "_s + kind.Devices.front().Address);
        else
            parts.append(kind.Panel + u": "_s + counted(kind));
    }
    return parts.join(u", "_s);
}

} // namespace windowtext
