#pragma once

// The statistics every benchmark reports: the median of its rounds (of timings, rates or ratios), and
// their spread.

#include <algorithm>
#include <vector>

namespace tavrin::bench {

// The middle value, the mean of the two middle ones for an even count; 0 when there are none.
inline double median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// How far a benchmark's rounds spread: the smallest, the median and the largest.
struct Spread {
    double min = 0;
    double median = 0;
    double max = 0;
};

inline Spread spread(const std::vector<double>& values) {
    if (values.empty()) {
        return {};
    }
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    return {*low, bench::median(values), *high};
}

} // namespace tavrin::bench
