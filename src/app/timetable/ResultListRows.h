#pragma once
// The result list is the timetable's only store: each row's caption is the
// channel number, its sub-items the start, finish and duration as decimal text.
#include "channels/core/ResultRow.h"

#include <vector>

class TListView;

// The result list's sub-items.
enum TResultColumn : int { rcStart = 0, rcFinish = 1, rcDuration = 2 };

TResultRow ReadResultRow(const TListView &list, int row);
std::vector<TResultRow> ReadResultRows(const TListView &list);
// Appends `row` at the end of the list.
int AppendResultRow(TListView &list, const TResultRow &row);
