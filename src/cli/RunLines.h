#pragma once
// The lines a run prints, one per played second and one at its end, in the
// forms the command line offers:
//   text     "Секунда N", "Секунда N: вкл 1, 3; выкл 2; новый проход",
//            "Стоп", "Стоп: выкл 4, 7" (documented in the README and the man page);
//   jsonl    one JSON object per line, for scripts and journal readers: the
//            records of run/core/RunRecords.h, a second's and at the end the
//            ending's, with the members the web events give them;
//   quiet    either form, but only the seconds in which something changed.
// The end is always printed. While the project has names, a text line names
// each channel after its number ("вкл 5 «Насос 2», 6"), and jsonl begins with
// the names once (NamesLine).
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
std::optional<QString> SecondLine(const TRunLineOptions &options, std::int64_t second, const TRunStep &step,
    const TChannelStates &lamps, const TChannelNames &names = {});
// The last line, of the ending the session told.
QString EndLine(const TRunLineOptions &options, const TRunEnd &end, const TChannelNames &names = {});
// The first line of jsonl, the project's names and groups; none in text or without them.
std::optional<QString> NamesLine(const TRunLineOptions &options, const TChannelNames &names);
// What stands for `count` lines that standard output did not take.
QString DroppedLine(const TRunLineOptions &options, std::size_t count);

} // namespace cli
