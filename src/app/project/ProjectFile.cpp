// Open and Save's work on the window: the file's rules are the project
// format's; here the table is rebuilt from what was read, or read back for
// writing, with the hourglass, the journal, the messages and the commands.
#include "app/Lpt.h"

#include "app/project/ChannelTableRows.h"
#include "platform/FileNames.h"
#include "platform/IniFile.h"
#include "platform/widgets/CursorGuard.h"
#include "platform/widgets/MessageBox.h"
#include "platform/widgets/TDrawGrid.h"
#include "platform/widgets/TListView.h"
#include "project/core/ProjectFormat.h"

#include <QAction>
#include <QFileInfo>

#include <stdexcept>

using namespace Qt::StringLiterals;

void TMainForm::LoadProject(const QString &fileName)
{
    TProjectReadOutcome outcome = TProjectReadOutcome::Loaded;
    QString refused; // the names and groups the file has but the project did not take
    {
        const TCursorGuard hourglass;
        UndoJournal.Clear(); // whatever comes of the load
        const TIniFile ini(fileName);
        TProjectRead read = project::ReadProject(ini, DefaultDuration, DefaultDelay);
        outcome = read.Outcome;
        refused = read.Refused.join(u'\n');
        if (outcome == TProjectReadOutcome::Loaded || outcome == TProjectReadOutcome::Damaged) {
            ProjectEncoding = ini.Document().encoding();
            Groups = std::move(read.Groups);
            ChannelCount = static_cast<std::int32_t>(read.Channels.size());
            ListView2->Clear();
            Session.SetTimetable({}, Session.Built());
            const TListUpdate update(ListView1);
            ListView1->Clear();
            try {
                for (const TChannelRecord &channel : read.Channels)
                    AddChannelRow(channel.Number, channel.Duration, channel.StartAfter, channel.Delay,
                        channel.Active ? 1 : 0, channel.Name);
            } catch (const std::exception &) {
                // A failure while the rows are made (memory) is a damaged file
                // too, and never leaves the count beside the rows.
                outcome = TProjectReadOutcome::Damaged;
            }
            // The rows read so far stay; the count follows them.
            ChannelCount = ListView1->Count();
            Session.SetChannelCount(ChannelCount);
            ShowNames();
        }
        if (outcome != TProjectReadOutcome::Loaded) {
            // The load ends when the user has read why: the hourglass stays until then.
            if (outcome == TProjectReadOutcome::Damaged)
                DrawGrid1->Repaint();
            MessageBox::ShowError(project::ReadOutcomeMessage(outcome));
            return;
        }
    }

    SetCommand(ButAdd, ItemAdd, ChannelCount < MaxChannelNumber);
    SetCommand(ButSaveAs, ItemSaveAs, true);
    SetCommand(ButSave, ItemSave, false);
    Session.SetTimetable({}, false);
    SetCommand(ButBuild, ItemBuild, true);

    SetStatus(0, lpt::filenames::shownName(QFileInfo(fileName).fileName()));
    SetStatus(1, u"Редактирование"_s);
    SetStatus(2, QString());
    SetStatus(3, QString());

    SaveDialog1.FileName = fileName;

    ListView1->SetSelected(0);
    ListView1->setFocus();
    ListView1->SetItemFocused(0);
    ListView1->MakeVisible(0);
    SelectGridCell(0, 0);
    // The selection above has just painted the window; the grid's new cells
    // follow with the rest of the window at the loop's next turn, in one paint.
    DrawGrid1->Invalidate();
    // The project is there; what of the file it left out is said once.
    if (!refused.isEmpty())
        MessageBox::ShowInformation(refused);
}

void TMainForm::SaveProject(const QString &fileName)
{
    TIniFile ini(fileName);
    const std::vector<TChannelRecord> channels = ReadChannelRows(*ListView1);
    // A name the file's encoding cannot hold would come back as another:
    // the save is refused, and nothing is written.
    if (const QString fault = project::NamesWriteFault(ini, channels, Groups); !fault.isEmpty())
        throw std::runtime_error(QString(u"Проект не сохранён. "_s + fault).toStdString());
    project::WriteProject(ini, channels, Groups);
    // All keys reach the disk in one replacement of the file, or none does.
    ini.UpdateFile();
    // The names typed from now on must fit the file the project is in.
    ProjectEncoding = ini.Document().encoding();
    SetCommand(ButSave, ItemSave, false);
}
