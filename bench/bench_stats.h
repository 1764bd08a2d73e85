#pragma once

#include <functional>
#include <vector>

namespace vistrelo::bench {

// One step a benchmark times, and its samples in milliseconds.
struct Timing {
    const char* what;
    std::function<void()> step;
    std::vector<double> ms = {};
};

double median(std::vector<double> values);
double percentile95(std::vector<double> values);
double slowest(const std::vector<double>& values);

}  // namespace vistrelo::bench
