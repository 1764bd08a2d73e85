/*
 * Collects timing samples and reduces them to figures. timeInTurn fills each Timing's `ms` vector
 * by running the steps round-robin. median, percentile95 and slowest each summarise one such
 * vector. Pairs keeps two vectors aligned by index, and their per-index quotients give the ratios
 * behind medianRatio and spread. loadAverage reports the kernel's load figures beside the results.
 */
#include "bench_stats.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <fstream>

namespace vistrelo::bench {

void timeInTurn(std::vector<Timing>& timings, int runs)
{
    // Runs form the outer loop and steps the inner one, so with steps A and B and two runs the
    // order is A B A B.
    for (int run = 0; run < runs; ++run) {
        for (Timing& t : timings) {
            QElapsedTimer clock;
            clock.start();
            t.step();
            // Nanoseconds divided by 1e6 give milliseconds: 1,500,000 ns is stored as 1.5.
            t.ms.push_back(double(clock.nsecsElapsed()) / 1e6);
        }
    }
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    // An even count averages the two middle values: {1,2,3,4} gives (2+3)/2 = 2.5, while {1,2,3}
    // gives 2.
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double percentile95(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    // The index is size*95/100 rounded down: 20 samples give index 19, the largest; 200 give index
    // 190.
    return values[values.size() * 95 / 100];
}

double slowest(const std::vector<double>& values)
{
    return *std::max_element(values.begin(), values.end());
}

void Pairs::add(double o, double r)
{
    ours.push_back(o);
    reference.push_back(r);
}

std::vector<double> Pairs::ratios() const
{
    std::vector<double> out;
    // Only indices present in both vectors count, and a pair whose reference is zero or below is
    // dropped, so there can be fewer ratios than samples.
    for (size_t i = 0; i < ours.size() && i < reference.size(); ++i) {
        if (reference[i] > 0)
            out.push_back(ours[i] / reference[i]);
    }
    return out;
}

double Pairs::medianRatio() const
{
    const std::vector<double> r = ratios();
    return r.empty() ? 0.0 : median(r);
}

std::string Pairs::spread() const
{
    const std::vector<double> r = ratios();
    if (r.empty())
        return "no complete pair";
    // snprintf cuts text longer than the 96-byte buffer instead of overrunning it.
    char text[96];
    std::snprintf(text, sizeof text, "%.2f-%.2fx over %zu pairs", *std::min_element(r.begin(), r.end()),
                  *std::max_element(r.begin(), r.end()), r.size());
    return text;
}

std::string loadAverage()
{
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    // The first three whitespace-separated fields of /proc/loadavg are taken; a missing file or
    // fewer fields gives "load unknown".
    if (!(file >> one >> five >> fifteen))
        return "load unknown";
    return "load average " + one + " " + five + " " + fifteen;
}

}  // namespace vistrelo::bench
