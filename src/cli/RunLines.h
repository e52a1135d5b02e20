#pragma once
// The lines a run prints, one per played second and one at its end, in the
// forms the command line offers:
//   text     "Секунда N", "Секунда N: вкл 1, 3; выкл 2; новый проход",
//            "Стоп", "Стоп: выкл 4, 7" (documented in the README and the man page);
//   jsonl    one JSON object per line, for scripts and journal readers: the
//            records of run/core/RunRecords.h, a second's and at the end the
//            ending's, with the members the web events give them;
//   quiet    either form, but only the seconds in which something changed.
// The end is always printed.
#include "run/core/RunEngine.h"
#include "run/core/RunSession.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace cli {

enum class TRunLineFormat { Text, Jsonl };

struct TRunLineOptions {
    TRunLineFormat Format = TRunLineFormat::Text;
    bool Quiet = false;
};

// The line of a played second, `lamps` those after it; none when quiet and nothing changed.
std::optional<QString> SecondLine(
    const TRunLineOptions &options, std::int64_t second, const TRunStep &step, const TChannelStates &lamps);
// The last line, of the ending the session told.
QString EndLine(const TRunLineOptions &options, const TRunEnd &end);
// What stands for `count` lines that standard output did not take.
QString DroppedLine(const TRunLineOptions &options, std::size_t count);

} // namespace cli
