/*
 * Writes timetable rows into the list as decimal text and reads them back. Both directions use the
 * same column constants, so an appended row reads back with the same numbers.
 */
#include "app/timetable/ResultListRows.h"

#include "platform/widgets/TListView.h"

TResultRow ReadResultRow(const TListView &list, int row)
{
    // The times are parsed as 64-bit values; text that is not a number gives 0.
    return TResultRow {list.Caption(row).toInt(), list.SubItem(row, rcStart).toLongLong(),
        list.SubItem(row, rcFinish).toLongLong(), list.SubItem(row, rcDuration).toLongLong()};
}

std::vector<TResultRow> ReadResultRows(const TListView &list)
{
    std::vector<TResultRow> rows;
    rows.reserve(static_cast<std::size_t>(list.Count()));
    for (int row = 0; row < list.Count(); ++row)
        rows.push_back(ReadResultRow(list, row));
    return rows;
}

int AppendResultRow(TListView &list, const TResultRow &result)
{
    const int row = list.AddItem();
    list.SetCaption(row, QString::number(result.Channel));
    list.SetSubItem(row, rcStart, QString::number(result.Start));
    list.SetSubItem(row, rcFinish, QString::number(result.Finish));
    list.SetSubItem(row, rcDuration, QString::number(result.Duration));
    return row;
}
