#pragma once
// The channel table's rows: row p holds channel p + 1, its caption the
// number, its sub-items the duration, start-after channel and delay as
// decimal text, its check box the active flag. The row keeps its channel's
// name with it (RowData); the column "Имя" shows the names only while the
// project has any (TMainForm::ShowNames), and is not there otherwise.
#include "project/core/ProjectFormat.h"

#include <cstdint>
#include <vector>

class TListView;

// The channel table's sub-items.
enum TChannelColumn : int { ccDuration = 0, ccStartAfter = 1, ccDelay = 2, ccName = 3 };
constexpr int ChannelColumnsWithoutNames = 1 + ccName; // the caption and three sub-items

// The cells hold the 32-bit values that AddChannelRow, Change and Undo wrote.
TChannelRecord ReadChannelRow(const TListView &list, int row);
std::vector<TChannelRecord> ReadChannelRows(const TListView &list);
void WriteChannelValues(TListView &list, int row, std::int32_t duration, std::int32_t startAfter, std::int32_t delay);

// The state grid shows ten channels a row, channel 1 top left: the row of the
// channel table that a cell shows (it may be past the table's end).
constexpr int GridColumns = 10;
constexpr int ChannelRowOfCell(int column, int row)
{
    return column + GridColumns * row;
}
struct TGridCell {
    int Column;
    int Row;
};
constexpr TGridCell GridCellOfChannelRow(int channelRow)
{
    return TGridCell {channelRow % GridColumns, channelRow / GridColumns};
}
