/*
 * Picks the viewer and the help file by looking at the environment, PATH and the disk anew on each
 * call; nothing is remembered or started here.
 */
#include "platform/HelpViewer.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

QString HelpViewerProgram()
{
    QString chosen = qEnvironmentVariable("LPT_HELP_VIEWER");
    if (!chosen.isEmpty()) {
        if (chosen.contains(u'/'))
            return chosen;
        const QString found = QStandardPaths::findExecutable(chosen);
        return found.isEmpty() ? chosen : found;
    }
    return QStandardPaths::findExecutable(u"xchm"_s);
}

QString HelpFilePath(const QString &programDir, const QString &dataFromProgram)
{
    QString beside = programDir + u"help.chm"_s;
    if (QFileInfo::exists(beside))
        return beside;
    // No separator is added before dataFromProgram, as programDir already ends in '/'; cleanPath
    // folds any ".." in the result.
    const QString installed = QDir::cleanPath(programDir + dataFromProgram + u"/help.chm"_s);
    return QFileInfo::exists(installed) ? installed : beside;
}
