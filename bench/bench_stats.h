#pragma once

#include <functional>
#include <string>
#include <vector>

namespace vistrelo::bench {

// One step a benchmark times, and its samples in milliseconds.
struct Timing {
    const char* what;
    std::function<void()> step;
    std::vector<double> ms = {};
};

// Runs each step once per run, the steps in turn, so that a burst of load elsewhere on the
// machine falls on all alike; each sample is added to its step's `ms`.
void timeInTurn(std::vector<Timing>& timings, int runs);

double median(std::vector<double> values);
double percentile95(std::vector<double> values);
double slowest(const std::vector<double>& values);

// A figure of ours and of its reference, measured in turn: a burst of load elsewhere on
// the machine falls on one pair, and shows as spread rather than as a figure.
struct Pairs {
    std::vector<double> ours;
    std::vector<double> reference;

    void add(double o, double r);
    std::vector<double> ratios() const;
    double medianRatio() const;
    // "0.98-1.31x over 15 pairs"
    std::string spread() const;
};

// "1, 5 and 15 min load 1.52 0.98 0.77": what else the machine was doing.
std::string loadAverage();

}  // namespace vistrelo::bench
