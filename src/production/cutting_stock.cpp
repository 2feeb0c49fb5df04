#include "production/cutting_stock.h"

#include <ClpSimplex.hpp>
#include <CoinMessageHandler.hpp>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <numeric>

namespace velaris::production {

namespace {

constexpr double Eps = 1e-9;

int patternUse(const StockProblem& p, const Pattern& pattern)
{
    int used = 0;
    for (size_t j = 0; j < pattern.size(); ++j)
        used += pattern[j] * p.size[j];
    return used;
}

// The master LP: one row per piece type (at least its demand), one column per pattern.
class MasterLp {
public:
    explicit MasterLp(const StockProblem& problem) : problem_(problem)
    {
        lp_.setLogLevel(0);
        lp_.messageHandler()->setLogLevel(0);
        lp_.resize(int(problem.size.size()), 0);
        setDemand(problem.demand);
    }

    void setDemand(const std::vector<int>& demand)
    {
        for (size_t j = 0; j < demand.size(); ++j) {
            lp_.setRowLower(int(j), demand[j]);
            lp_.setRowUpper(int(j), COIN_DBL_MAX);
        }
    }

    void add(const Pattern& pattern)
    {
        std::vector<int> rows;
        std::vector<double> counts;
        for (size_t j = 0; j < pattern.size(); ++j)
            if (pattern[j] > 0) {
                rows.push_back(int(j));
                counts.push_back(pattern[j]);
            }
        if (rows.empty())
            return;
        lp_.addColumn(int(rows.size()), rows.data(), counts.data(), 0.0, COIN_DBL_MAX, 1.0);
        patterns_.push_back(pattern);
    }

    // Solves the relaxation, adding the best pattern for the duals while one improves
    // it. Returns whether the optimum was reached; `bound` is Farley's lower bound.
    bool solve(const std::vector<int>& demand, Deadline deadline, double& bound, int maxColumns = 1 << 30)
    {
        const size_t m = problem_.size.size();
        std::vector<double> duals(m);
        // The pieces' total length over the bar is a bound from the start.
        double total = 0;
        for (size_t j = 0; j < m; ++j)
            total += double(demand[j]) * problem_.size[j];
        bound = total / problem_.capacity;
        for (int added = 0;; ++added) {
            lp_.primal();
            const double z = lp_.objectiveValue();
            std::copy_n(lp_.dualRowSolution(), m, duals.begin());
            for (double& y : duals)
                y = std::max(0.0, y);
            double best = 0;
            const Pattern pattern = bestFill(problem_.size, duals, demand, problem_.capacity, &best);
            bound = std::max(bound, z / std::max(1.0, best)); // Farley's bound
            // Once the bound and the LP value round up to the same whole number of
            // bars, no column can change the rounded bound: the long tail of column
            // generation buys nothing here.
            if (best <= 1 + 1e-7 || std::ceil(bound - 1e-6) >= std::ceil(z - 1e-6))
                return true;
            if (std::chrono::steady_clock::now() > deadline || added >= maxColumns)
                return false;
            add(pattern);
        }
    }

    const std::vector<Pattern>& patterns() const { return patterns_; }
    const double* values() const { return lp_.primalColumnSolution(); }

private:
    const StockProblem& problem_;
    ClpSimplex lp_;
    std::vector<Pattern> patterns_;
};

// A pattern cut down to what is still demanded, and taken off the demand.
Pattern takeFrom(std::vector<int>& demand, const Pattern& pattern)
{
    Pattern bar(pattern.size());
    for (size_t j = 0; j < pattern.size(); ++j) {
        bar[j] = std::min(pattern[j], demand[j]);
        demand[j] -= bar[j];
    }
    return bar;
}

bool anyDemand(const std::vector<int>& demand)
{
    return std::any_of(demand.begin(), demand.end(), [](int d) { return d > 0; });
}

} // namespace

Pattern bestFill(const std::vector<int>& size, const std::vector<double>& value, const std::vector<int>& bound,
                 int capacity, double* bestValue)
{
    // Bounded counts split into powers of two make a 0/1 knapsack of few parts.
    struct Part {
        int type, count, weight;
        double value;
    };
    std::vector<Part> parts;
    for (size_t j = 0; j < size.size(); ++j) {
        if (value[j] <= Eps || size[j] > capacity)
            continue;
        int left = std::min(bound[j], capacity / size[j]);
        for (int k = 1; left > 0; k *= 2) {
            const int c = std::min(k, left);
            parts.push_back({int(j), c, c * size[j], c * value[j]});
            left -= c;
        }
    }
    const size_t width = size_t(capacity) + 1;
    // Two rows swapped after each part keep the inner loop free of dependencies, so
    // the compiler vectorises it: this loop is most of the time of a plan.
    std::vector<double> best(width, 0.0), next(width, 0.0);
    std::vector<unsigned char> taken(parts.size() * width, 0);
    for (size_t i = 0; i < parts.size(); ++i) {
        const Part& part = parts[i];
        unsigned char* row = taken.data() + i * width;
        const double* from = best.data();
        double* to = next.data();
        const size_t w = size_t(part.weight);
        std::copy_n(from, w, to);
        for (size_t c = w; c < width; ++c) {
            const double v = from[c - w] + part.value;
            const bool take = v > from[c] + Eps;
            row[c] = take;
            to[c] = take ? v : from[c];
        }
        best.swap(next);
    }
    Pattern pattern(size.size(), 0);
    int c = capacity;
    for (size_t i = parts.size(); i-- > 0;)
        if (taken[i * width + c]) {
            pattern[parts[i].type] += parts[i].count;
            c -= parts[i].weight;
        }
    if (bestValue)
        *bestValue = best[capacity];
    return pattern;
}

std::vector<Pattern> firstFitDecreasing(const StockProblem& problem, std::vector<Pattern> bars)
{
    const size_t m = problem.size.size();
    std::vector<int> order(m);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return problem.size[a] > problem.size[b]; });
    std::vector<int> free;
    for (const Pattern& bar : bars)
        free.push_back(problem.capacity - patternUse(problem, bar));
    for (int j : order)
        for (int n = 0; n < problem.demand[j]; ++n) {
            size_t b = 0;
            while (b < bars.size() && free[b] < problem.size[j])
                ++b;
            if (b == bars.size()) {
                bars.emplace_back(m, 0);
                free.push_back(problem.capacity);
            }
            ++bars[b][j];
            free[b] -= problem.size[j];
        }
    return bars;
}

namespace {

// Reachable sums of piece lengths as a bit set over 0..capacity.
class SumSet {
public:
    explicit SumSet(int capacity) : bits_(size_t(capacity) / 64 + 1, 0), capacity_(capacity) { bits_[0] = 1; }
    bool has(int sum) const { return sum >= 0 && sum <= capacity_ && (bits_[size_t(sum) / 64] >> (sum % 64)) & 1; }
    // Adds `weight` to every sum: this | (this << weight), cut at the capacity.
    void addWeight(int weight)
    {
        const size_t words = size_t(weight) / 64, shift = size_t(weight) % 64;
        for (size_t i = bits_.size(); i-- > words;) {
            std::uint64_t moved = bits_[i - words] << shift;
            if (shift && i > words)
                moved |= bits_[i - words - 1] >> (64 - shift);
            bits_[i] |= moved;
        }
        const int extra = int(bits_.size()) * 64 - 1 - capacity_;
        if (extra > 0)
            bits_.back() &= ~std::uint64_t(0) >> extra;
    }
    int highest() const
    {
        for (size_t i = bits_.size(); i-- > 0;)
            if (bits_[i])
                return int(i * 64) + 63 - __builtin_clzll(bits_[i]);
        return 0;
    }

private:
    std::vector<std::uint64_t> bits_;
    int capacity_;
};

} // namespace

std::vector<Pattern> fillDecreasing(const StockProblem& problem)
{
    const size_t m = problem.size.size();
    std::vector<int> order(m);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return problem.size[a] > problem.size[b]; });
    std::vector<int> left = problem.demand;
    std::vector<Pattern> bars;
    struct Part {
        int type, count, weight;
    };
    std::vector<Part> parts;
    std::vector<SumSet> states;
    for (size_t first = 0; first < m;) {
        if (left[order[first]] == 0) {
            ++first;
            continue;
        }
        Pattern bar(m, 0);
        const int longest = order[first];
        ++bar[longest];
        --left[longest];
        const int room = problem.capacity - problem.size[longest];
        // Fill the rest exactly if the pieces allow, longer pieces tried first.
        parts.clear();
        states.assign(1, SumSet(room));
        for (size_t k = first; k < m && !states.back().has(room); ++k) {
            const int j = order[k];
            if (problem.size[j] > room)
                continue;
            int count = std::min(left[j], room / problem.size[j]);
            for (int c = 1; count > 0 && !states.back().has(room); c *= 2) {
                const int take = std::min(c, count);
                parts.push_back({j, take, take * problem.size[j]});
                states.push_back(states.back());
                states.back().addWeight(take * problem.size[j]);
                count -= take;
            }
        }
        int sum = states.back().highest();
        for (size_t i = parts.size(); i-- > 0 && sum > 0;)
            if (!states[i].has(sum)) {
                bar[parts[i].type] += parts[i].count;
                left[parts[i].type] -= parts[i].count;
                sum -= parts[i].weight;
            }
        bars.push_back(std::move(bar));
    }
    return bars;
}

StockProblem groupedDown(const StockProblem& problem, int groups)
{
    // Linear grouping: the pieces longest first in groups of equal count, each piece
    // shortened to the shortest of its group. Any bar of the real pieces fits the
    // shortened ones, so the grouped LP bounds the real one from below.
    std::vector<int> pieces;
    for (size_t j = 0; j < problem.size.size(); ++j)
        pieces.insert(pieces.end(), size_t(problem.demand[j]), problem.size[j]);
    std::sort(pieces.begin(), pieces.end(), std::greater<>());
    const size_t per = (pieces.size() + size_t(groups) - 1) / size_t(groups);
    std::map<int, int> demand;
    for (size_t g = 0; g < pieces.size(); g += per) {
        const size_t end = std::min(pieces.size(), g + per);
        demand[pieces[end - 1]] += int(end - g);
    }
    StockProblem grouped;
    grouped.capacity = problem.capacity;
    for (const auto& [size, count] : demand) {
        grouped.size.push_back(size);
        grouped.demand.push_back(count);
    }
    return grouped;
}

double lpLowerBound(const StockProblem& problem, Deadline deadline)
{
    if (problem.size.empty())
        return 0;
    MasterLp master(problem);
    for (size_t j = 0; j < problem.size.size(); ++j) {
        Pattern p(problem.size.size(), 0);
        p[j] = std::min(problem.demand[j], problem.capacity / problem.size[j]);
        master.add(p);
    }
    for (const Pattern& p : firstFitDecreasing(problem))
        master.add(p);
    double bound = 0;
    master.solve(problem.demand, deadline, bound);
    return bound;
}

StockSolution solveCuttingStock(const StockProblem& problem, Deadline deadline)
{
    const size_t m = problem.size.size();
    StockSolution solution;
    if (m == 0)
        return solution;
    MasterLp master(problem);
    // Start from the homogeneous patterns and the first-fit bars.
    for (size_t j = 0; j < m; ++j) {
        Pattern p(m, 0);
        p[j] = std::min(problem.demand[j], problem.capacity / problem.size[j]);
        master.add(p);
    }
    for (const Pattern& p : firstFitDecreasing(problem))
        master.add(p);

    std::vector<int> demand = problem.demand;
    double bound = 0;
    solution.lpSolved = master.solve(demand, deadline, bound);
    solution.lpBound = bound;

    // Dive: take every pattern the LP uses a whole number of times, or else the one
    // it uses most, once; re-solve for what is left.
    while (anyDemand(demand) && std::chrono::steady_clock::now() <= deadline) {
        const double* x = master.values();
        const auto& patterns = master.patterns();
        bool took = false;
        for (size_t p = 0; p < patterns.size(); ++p)
            for (int n = int(std::floor(x[p] + 1e-7)); n > 0 && anyDemand(demand); --n) {
                solution.bars.push_back(takeFrom(demand, patterns[p]));
                took = true;
            }
        if (!took) {
            const size_t most = size_t(std::max_element(x, x + patterns.size()) - x);
            if (x[most] <= Eps)
                break;
            solution.bars.push_back(takeFrom(demand, patterns[most]));
        }
        if (!anyDemand(demand))
            break;
        master.setDemand(demand);
        double ignored = 0;
        master.solve(demand, deadline, ignored, 5); // a few new columns for what is left
    }
    StockProblem rest = problem;
    rest.demand = demand;
    solution.bars = firstFitDecreasing(rest, std::move(solution.bars));
    std::erase_if(solution.bars,
                  [](const Pattern& p) { return std::all_of(p.begin(), p.end(), [](int c) { return c == 0; }); });
    return solution;
}

} // namespace velaris::production
