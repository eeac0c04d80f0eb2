#pragma once

// The one statistic every benchmark reports: the median of its rounds (of timings, rates or ratios).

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

} // namespace tavrin::bench
