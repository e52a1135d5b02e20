#pragma once
// The lines a run prints, one per played second and one at its end, in the
// forms the command line offers:
//   text     "Секунда N", "Секунда N: вкл 1, 3; выкл 2; новый проход",
//            "Стоп", "Стоп: выкл 4, 7" (documented in the README and the man page);
//   jsonl    one JSON object per line, for scripts and journal readers:
//            {"second": N, "on": [...], "off": [...], "new_pass": false}, and at
//            the end {"end": true, "reason": "finished"|"signal"|"failure",
//            "signal": "SIGTERM" (a signal only), "off": [...]};
//   quiet    either form, but only the seconds in which something changed.
// The end is always printed.
#include "run/core/RunEngine.h"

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

// "SIGHUP", "SIGINT", "SIGTERM", "SIGQUIT", else the number.
QString SignalName(int signalNumber);

// The line of a played second; none when quiet and nothing changed.
std::optional<QString> SecondLine(const TRunLineOptions &options, std::int64_t second, const TRunStep &step);
// The last line: `switchedOff` are the channels that the end switched off,
// `status` the run's status so far (0, 128 + a signal, or a failure).
QString EndLine(const TRunLineOptions &options, const std::vector<int> &switchedOff, int status);
// What stands for `count` lines that standard output did not take.
QString DroppedLine(const TRunLineOptions &options, std::size_t count);

} // namespace cli
