#pragma once
// The timetable as --build prints it, in the builder's order, with the result
// list's columns "Канал", "Старт", "Финиш", "Длительность":
//   text  the columns right-aligned under their captions, two blanks apart;
//   csv   the captions, then one line per row, fields separated by commas;
//   json  an object: "rows", one object per row {"channel": N, "start": N,
//         "finish": N, "duration": N}; "left_out", the channels of the table
//         that got no row, each {"channel": N, "reason": "inactive" or
//         "unreachable"}; "length", the largest finish (0 without rows).
// While the project has names, text and csv take a last column "Имя" (a csv
// field in quotes when it holds a comma or a quote) and every json row and
// left-out channel a "name"; json has "groups" after "rows" while it has
// groups (run/core/RunRecords.h). A project without either prints as before.
// Every line ends with a line feed.
#include "channels/core/ResultRow.h"
#include "cli/CommandLine.h"
#include "project/core/ProjectFormat.h"

#include <QString>

#include <vector>

namespace cli {

QString TimetableText(const std::vector<TResultRow> &rows, const std::vector<TChannelRecord> &channels,
    TTableFormat format, const std::vector<TChannelGroup> &groups = {});

} // namespace cli
