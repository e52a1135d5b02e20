/*
 * Converts between the table's text cells and numeric channel records, for one row or the whole
 * table. Reading takes the channel number from the row's position, not from its caption, so rows
 * must stay in channel order.
 */
#include "app/project/ChannelTableRows.h"

#include "platform/widgets/TListView.h"

TChannelRecord ReadChannelRow(const TListView &list, int row)
{
    // A cell whose text is no number reads as 0, as toInt gives.
    return TChannelRecord {row + 1, list.SubItem(row, ccDuration).toInt(), list.SubItem(row, ccStartAfter).toInt(),
        list.SubItem(row, ccDelay).toInt(), list.Checked(row), list.RowData(row)};
}

std::vector<TChannelRecord> ReadChannelRows(const TListView &list)
{
    std::vector<TChannelRecord> rows;
    rows.reserve(static_cast<std::size_t>(list.Count()));
    for (int row = 0; row < list.Count(); ++row)
        rows.push_back(ReadChannelRow(list, row));
    return rows;
}

// Leaves the caption, check box and name as they are.
void WriteChannelValues(TListView &list, int row, std::int32_t duration, std::int32_t startAfter, std::int32_t delay)
{
    list.SetSubItem(row, ccDuration, QString::number(duration));
    list.SetSubItem(row, ccStartAfter, QString::number(startAfter));
    list.SetSubItem(row, ccDelay, QString::number(delay));
}
