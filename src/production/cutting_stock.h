// The one-dimensional cutting-stock problem in whole units: piece types of a size and
// a demand, bars of one capacity. The plan's lengths are rounded up to whole
// millimetres before they get here, so every pattern found can really be cut.
#pragma once

#include <chrono>
#include <vector>

namespace velaris::production {

struct StockProblem {
    std::vector<int> size;   // per piece type, > 0 and ≤ capacity
    std::vector<int> demand; // per piece type
    int capacity = 0;
};

// How many pieces of each type one bar holds.
using Pattern = std::vector<int>;

using Deadline = std::chrono::steady_clock::time_point;

// The most value that fits into `capacity`, at most bound[j] pieces of type j: an
// exact bounded knapsack by dynamic programming over the capacity.
Pattern bestFill(const std::vector<int>& size, const std::vector<double>& value, const std::vector<int>& bound,
                 int capacity, double* bestValue = nullptr);

// First fit decreasing: the pieces still demanded, longest first, each into the first
// of `bars` with room, else a new bar. Returns all bars.
std::vector<Pattern> firstFitDecreasing(const StockProblem& problem, std::vector<Pattern> bars = {});

// Fill decreasing: each new bar takes the longest piece left and is filled up as far
// as the other pieces allow, exactly by subset sums over the bar's room.
std::vector<Pattern> fillDecreasing(const StockProblem& problem);

// The same pieces in at most `groups` types, each group's pieces shortened to its
// shortest: a smaller problem whose LP bound holds for this one.
StockProblem groupedDown(const StockProblem& problem, int groups);
// Farley's bound from column generation on the problem (valid at any stop).
double lpLowerBound(const StockProblem& problem, Deadline deadline);

struct StockSolution {
    std::vector<Pattern> bars;
    double lpBound = 0;    // a proven lower bound on the bars (Farley's)
    bool lpSolved = false; // ⌈lpBound⌉ is the LP optimum rounded up, reached before the deadline
};

// Column generation on the LP relaxation (CLP), rounded by a dive, the rest first fit.
StockSolution solveCuttingStock(const StockProblem& problem, Deadline deadline);

} // namespace velaris::production
