// The project file: INI text with the section "General" and one section
// "Channel N" per channel, read and written key by key.
#include "app/Lpt.h"

#include "platform/CursorGuard.h"
#include "platform/IniFile.h"
#include "platform/StrToInt.h"
#include "platform/widgets/MessageBox.h"
#include "platform/widgets/TDrawGrid.h"
#include "platform/widgets/TListView.h"

#include <QAction>
#include <QFileInfo>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

const QString General = u"General"_s;
const QString NumberChannel = u"Number channel"_s;

QString channelSection(int n)
{
    return u"Channel "_s + QString::number(n);
}

struct ChannelValues {
    std::int32_t duration;
    std::int32_t startAfter;
    std::int32_t delay;
    int active;
};

std::optional<ChannelValues> readChannel(
    const TIniFile &ini, int n, std::int32_t defaultDuration, std::int32_t defaultDelay)
{
    const QString section = channelSection(n);
    const auto duration = TryStrToInt(ini.ReadString(section, u"Duration"_s, QString::number(defaultDuration)));
    const auto startAfter = TryStrToInt(ini.ReadString(section, u"Start"_s, QString::number(n - 1)));
    const auto delay = TryStrToInt(ini.ReadString(section, u"Delay"_s, QString::number(defaultDelay)));
    if (!duration || !startAfter || !delay)
        return std::nullopt;
    const int active = ini.ReadInteger(section, u"Active"_s, 1) != 0 ? 1 : 0;
    return ChannelValues {*duration, *startAfter, *delay, active};
}

} // namespace

void TMainForm::LoadProject(const QString &fileName)
{
    enum class Outcome { Loaded, NoGeneral, NoChannels, Damaged } outcome = Outcome::Loaded;
    {
        const TCursorGuard hourglass;
        UndoJournal.Clear(); // whatever comes of the load
        const TIniFile ini(fileName);
        const std::int32_t count = ini.ReadInteger(General, NumberChannel, -1);
        if (!ini.SectionExists(General)) {
            outcome = Outcome::NoGeneral;
        } else if (count < 1 || count > MaxChannels) {
            outcome = Outcome::NoChannels;
        } else {
            ChannelCount = count;
            ListView2->Clear();
            const TListUpdate update(ListView1);
            ListView1->Clear();
            try {
                for (int n = 1; n <= count; ++n) {
                    const std::optional<ChannelValues> channel = readChannel(ini, n, DefaultDuration, DefaultDelay);
                    if (!channel) {
                        outcome = Outcome::Damaged;
                        break;
                    }
                    AddChannelRow(n, channel->duration, channel->startAfter, channel->delay, channel->active);
                }
            } catch (const std::exception &) {
                // Any other failure while the sections are read (memory) is a
                // damaged file too, and never leaves the count beside the rows.
                outcome = Outcome::Damaged;
            }
            // The rows read so far stay; the count follows them.
            ChannelCount = ListView1->Count();
        }
    }
    switch (outcome) {
    case Outcome::NoGeneral:
        MessageBox::ShowError(u"Файл повреждён. Отсутствует информация об количестве каналов."_s);
        return;
    case Outcome::NoChannels:
        MessageBox::ShowError(u"Отсутствуют каналы."_s);
        return;
    case Outcome::Damaged:
        DrawGrid1->Repaint();
        MessageBox::ShowError(u"Файл повреждён."_s);
        return;
    case Outcome::Loaded:
        break;
    }

    SetCommand(ButAdd, ItemAdd, ChannelCount < MaxChannels);
    SetCommand(ButSaveAs, ItemSaveAs, true);
    SetCommand(ButSave, ItemSave, false);
    SetCommand(ButRun, ItemRun, false);
    SetCommand(ButBuild, ItemBuild, true);

    SetStatus(0, QFileInfo(fileName).fileName());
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
}

void TMainForm::SaveProject(const QString &fileName)
{
    TIniFile ini(fileName);
    const int rows = ListView1->Count();
    ini.WriteString(General, NumberChannel, QString::number(rows));
    for (int i = 0; i < rows; ++i) {
        const QString section = channelSection(i + 1);
        if (ini.SectionExists(section))
            ini.EraseSection(section);
        ini.WriteString(section, u"Duration"_s, ListView1->SubItem(i, 0));
        ini.WriteString(section, u"Start"_s, ListView1->SubItem(i, 1));
        ini.WriteString(section, u"Delay"_s, ListView1->SubItem(i, 2));
        ini.WriteString(section, u"Active"_s, ListView1->Checked(i) ? u"1"_s : u"0"_s);
    }
    // All keys reach the disk in one replacement of the file, or none does.
    ini.UpdateFile();
    SetCommand(ButSave, ItemSave, false);
}
