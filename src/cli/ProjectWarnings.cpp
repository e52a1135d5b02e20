/*
 * Words the runner's diagnostics from an ini file already parsed. DamagedMessage asks the project
 * format which key of one channel fails to convert and adds its place to the general text.
 * ProjectWarnings compares each channel's section with the keys the format knows. Both only read
 * the file.
 */
#include "cli/ProjectWarnings.h"

#include "platform/IniFile.h"
#include "project/core/ProjectFormat.h"

using namespace Qt::StringLiterals;

namespace cli {

namespace {

QString quoted(const QString &text)
{
    return u"«"_s + text + u"»"_s;
}

} // namespace

QString DamagedMessage(const TIniFile &ini, int n)
{
    QString plain = project::ReadOutcomeMessage(TProjectReadOutcome::Damaged);
    const auto fault = project::ChannelFault(ini, n, project::StartupDefaultDuration, project::StartupDefaultDelay);
    // With no key to blame, the general text stands alone.
    if (!fault)
        return plain;
    return plain + u" Раздел "_s + quoted(project::ChannelSection(n)) + u", ключ "_s + quoted(fault->Key)
        + u": неверное значение "_s + quoted(fault->Value) + u": нужно целое число."_s;
}

QStringList ProjectWarnings(const TIniFile &ini, int channelCount)
{
    QStringList warnings;
    const QStringList keys = project::ChannelKeys();
    // The headers tell apart a section written without keys and one not written at all; either way
    // the channel runs on defaults.
    const QStringList headers = ini.Document().sectionNames();
    for (int n = 1; n <= channelCount; ++n) {
        const QString section = project::ChannelSection(n);
        if (!ini.SectionExists(section)) {
            const QString where = headers.contains(section, Qt::CaseInsensitive)
                ? QString(u"в разделе "_s + quoted(section) + u" нет ни одного ключа"_s)
                : QString(u"нет раздела "_s + quoted(section));
            warnings.append(u"Предупреждение: "_s + where + u", канал %1 взят со значениями по умолчанию."_s.arg(n));
            continue;
        }
        // Letter case is ignored, so a known key in other capitals brings no warning.
        for (const QString &key : ini.Document().keyNames(section))
            if (!keys.contains(key, Qt::CaseInsensitive))
                warnings.append(u"Предупреждение: раздел "_s + quoted(section) + u", ключ "_s + quoted(key)
                    + u": неизвестный ключ, он не читается; бывают "_s + keys.join(u", "_s) + u'.');
    }
    return warnings;
}

} // namespace cli
