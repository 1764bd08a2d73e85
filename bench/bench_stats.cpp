#include "bench_stats.h"

#include <algorithm>

namespace vistrelo::bench {

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double percentile95(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() * 95 / 100];
}

double slowest(const std::vector<double>& values)
{
    return *std::max_element(values.begin(), values.end());
}

}  // namespace vistrelo::bench
