/*
 * Picks the help viewer's executable, the environment's choice before the PATH lookup, and leaves
 * starting it to the caller.
 */
#include "platform/HelpViewer.h"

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
