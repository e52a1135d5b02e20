#pragma once
// What the process benchmarks print of a series of runs: min, median, p90 and
// max, with how many runs failed.
#include <algorithm>
#include <cstdio>
#include <vector>

namespace benchfigures {

struct Figures {
    std::vector<double> values;
    int failures = 0;
};

inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

inline void print(const char *name, Figures figures, const char *unit = "ms")
{
    if (figures.values.empty()) {
        std::printf("%-8s no run%s\n", name, figures.failures ? " (every run failed)" : "");
        return;
    }
    std::sort(figures.values.begin(), figures.values.end());
    const auto at = [&](double q) {
        return figures.values[static_cast<std::size_t>(q * static_cast<double>(figures.values.size() - 1) + 0.5)];
    };
    std::printf("%-8s runs %3zu  min %7.1f  median %7.1f  p90 %7.1f  max %7.1f %s%s\n", name, figures.values.size(),
        figures.values.front(), at(0.5), at(0.9), figures.values.back(), unit,
        figures.failures ? "  (some runs failed)" : "");
}

} // namespace benchfigures
