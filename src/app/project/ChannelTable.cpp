// The channel table: the rows of ListView1 are the only store of the
// channels' parameters, as decimal text; rows are created only here.
#include "app/Lpt.h"

#include "app/project/ChannelTableRows.h"
#include "platform/widgets/TListView.h"

void TMainForm::AddChannelRow(
    int number, std::int32_t duration, std::int32_t startAfter, std::int32_t delay, int active, const QString &name)
{
    const int row = ListView1->AddItem();
    ListView1->SetCaption(row, QString::number(number));
    WriteChannelValues(*ListView1, row, duration, startAfter, delay);
    ListView1->SetRowData(row, name);
    ListView1->SetSubItem(row, ccName, name);
    ListView1->SetChecked(row, active != 0);
    ActiveFlags[static_cast<std::size_t>(number - 1)] = static_cast<std::uint8_t>(active != 0 ? 1 : 0);
    Session.SetLamp(number, active != 0 ? csOff : csInactive);
}
