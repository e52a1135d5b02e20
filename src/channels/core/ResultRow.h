#pragma once
// One row of the timetable, as the result list shows it: the channel and its
// start second, finish second and duration, whole seconds from the start of a
// run. Rows come in the builder's breadth-first order.
#include <cstdint>

struct TResultRow {
    int Channel = 0;
    std::int64_t Start = 0;
    std::int64_t Finish = 0;
    std::int64_t Duration = 0;
    friend bool operator==(const TResultRow &, const TResultRow &) = default;
};
