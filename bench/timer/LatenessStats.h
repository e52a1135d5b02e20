/*
 * Reduces a series of nanosecond lateness values to microsecond figures and prints them as a
 * table, one row per series.
 */
#pragma once
// Summary of one series of wake-up lateness values (nanoseconds).

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace timerbench {

struct Summary {
    std::size_t count = 0;
    double medianUs = 0;
    double p99Us = 0;
    double maxUs = 0;
    double endDriftUs = 0; // the last tick against start + N x period
};

inline Summary summarize(const std::vector<std::int64_t> &latenessNs)
{
    Summary s;
    s.count = latenessNs.size();
    // An empty series keeps its zeros: the clamp and back() below need at least one value.
    if (latenessNs.empty())
        return s;
    std::vector<std::int64_t> sorted = latenessNs;
    std::sort(sorted.begin(), sorted.end());
    const auto at = [&](double q) {
        // Nearest rank, without interpolation: of 60 values, 0.5 picks the 30th and 0.99 the
        // ceil(59.4) = 60th, which is the maximum.
        const auto rank = static_cast<std::size_t>(std::ceil(q * static_cast<double>(sorted.size())));
        return static_cast<double>(sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1]) / 1000.0;
    };
    s.medianUs = at(0.5);
    s.p99Us = at(0.99);
    s.maxUs = static_cast<double>(sorted.back()) / 1000.0;
    // Taken from the unsorted input, whose last element is the last tick.
    s.endDriftUs = static_cast<double>(latenessNs.back()) / 1000.0;
    return s;
}

inline void printHeader()
{
    std::printf("%-44s %6s %12s %12s %12s %14s\n", "series", "ticks", "median us", "p99 us", "max us", "end drift us");
}

inline void printRow(const std::string &name, const Summary &s)
{
    // The column widths must match those in printHeader.
    std::printf(
        "%-44s %6zu %12.1f %12.1f %12.1f %14.1f\n", name.c_str(), s.count, s.medianUs, s.p99Us, s.maxUs, s.endDriftUs);
}

} // namespace timerbench
