#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

namespace bench {

// In microseconds.
class Samples {
public:
    void add(std::chrono::nanoseconds elapsed) { values.push_back(static_cast<double>(elapsed.count()) / 1000.0); }

    std::size_t size() const { return values.size(); }

    // The value below which `share` (0 to 1) of the samples lie, by the nearest rank; 0 without samples.
    double percentile(double share) {
        if (values.empty())
            return 0;
        std::ranges::sort(values);
        const auto rank = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1) + 0.5);
        return values[rank];
    }

private:
    std::vector<double> values;
};

} // namespace bench
