// Open, Save and Save As. The project's file name is held as the save
// dialog's file name; unsaved changes are the availability of Save.
#include "app/Lpt.h"

#include "platform/FileNames.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/CursorGuard.h"
#include "platform/widgets/FileDialog.h"
#include "platform/widgets/TStatusBar.h"

#include <QAction>
#include <QFileInfo>
#include <QTabWidget>

using namespace Qt::StringLiterals;

namespace {
const QString ProjectFilter = u"LPT файлы (*.lpt)"_s;
}

void TMainForm::ButOpenClick()
{
    const QString fileName = FileDialog::GetOpenFileName(this, ProjectFilter);
    if (fileName.isEmpty())
        return;
    // The question comes once the file has been chosen; a refused save
    // stops the command so that nothing is lost.
    if (!QuerySaveChanges())
        return;
    PageControl1->setCurrentWidget(TabSheet1);
    SetCommand(ButUndo, ItemUndo, false);
    LoadProject(fileName);
}

void TMainForm::ButSaveClick()
{
    SaveChanges();
}

void TMainForm::ButSaveAsClick()
{
    SaveChangesAs();
}

bool TMainForm::SaveChanges()
{
    if (SaveDialog1.FileName.isEmpty())
        return SaveChangesAs();
    try {
        const TCursorGuard hourglass;
        SaveProject(SaveDialog1.FileName);
    } catch (const std::exception &error) {
        Application::ShowException(error);
        return false;
    }
    return true;
}

bool TMainForm::SaveChangesAs()
{
    const QString fileName = FileDialog::GetSaveFileName(this, ProjectFilter, u"lpt"_s, SaveDialog1.FileName);
    if (fileName.isEmpty())
        return true;
    SaveDialog1.FileName = fileName;
    try {
        const TCursorGuard hourglass;
        SaveProject(fileName);
        SetStatus(0, lpt::filenames::shownName(QFileInfo(fileName).fileName()));
        StatusBar1->Repaint();
    } catch (const std::exception &error) {
        Application::ShowException(error);
        return false;
    }
    return true;
}
