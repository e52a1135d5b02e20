#pragma once
// The timetable as --build prints it, in the builder's order, with the result
// list's columns "Канал", "Старт", "Финиш", "Длительность":
//   text  the columns right-aligned under their captions, two blanks apart;
//   csv   the captions, then one line per row, fields separated by commas;
//   json  an array with one object per row: {"channel": N, "start": N,
//         "finish": N, "duration": N}, every value a number.
// Every line ends with a line feed.
#include "channels/core/ResultRow.h"
#include "cli/CommandLine.h"

#include <QString>

#include <vector>

namespace cli {

QString TimetableText(const std::vector<TResultRow> &rows, TTableFormat format);

} // namespace cli
