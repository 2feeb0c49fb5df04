// Cost of ElementCrossing over every pair of a product's elements (the innermost loop of
// a rebuild), against a bare segment–segment intersection of the same pairs.
#include "construction/geometry.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

using namespace velaris;

namespace {

TElement Straight(TRealPoint p1, TRealPoint p2, int kind)
{
    TElement e;
    e.ElementType = kind;
    e.P1 = e.Corner1 = p1;
    e.P2 = e.Corner2 = p2;
    return e;
}

TElement Arc(TRealPoint p1, TRealPoint p2, double r, int kind)
{
    TElement e = Straight(p1, p2, kind);
    e.R = e.WorkR = r;
    e.ArcClockw = true;
    MakeArcCentre(e);
    e.WorkCentre = e.Centre;
    return e;
}

// One arched window 1000 wide: frame with an arched head, a transom with a mullion below
// it, an arched transom above and a mullion up to the head — 8 elements, 2 of them arcs.
void AddWindow(std::vector<TElement>& out, double x, double y)
{
    const double apex = y + 1000 - std::sqrt(800.0 * 800 - 500.0 * 500) + 800;
    out.push_back(Straight({x, y}, {x, y + 1000}, etFrame));
    out.push_back(Arc({x, y + 1000}, {x + 1000, y + 1000}, 800, etFrame));
    out.push_back(Straight({x + 1000, y + 1000}, {x + 1000, y}, etFrame));
    out.push_back(Straight({x + 1000, y}, {x, y}, etFrame));
    out.push_back(Straight({x, y + 600}, {x + 1000, y + 600}, etImpost));
    out.push_back(Straight({x + 500, y}, {x + 500, y + 600}, etImpost));
    out.push_back(Arc({x, y + 800}, {x + 1000, y + 800}, 900, etImpost));
    out.push_back(Straight({x + 500, y + 600}, {x + 500, apex}, etImpost));
}

// 200 elements: 5 rows of 5 coupled windows (neighbouring jambs overlap).
std::vector<TElement> Product(int rows, int columns)
{
    std::vector<TElement> elements;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            AddWindow(elements, c * 1000.0, r * 1300.0);
    return elements;
}

// Plain parametric intersection of two segments (an arc taken as its chord).
bool SegmentsMeet(TRealPoint p1, TRealPoint p2, TRealPoint q1, TRealPoint q2, TRealPoint& at)
{
    const double rx = p2.X - p1.X, ry = p2.Y - p1.Y, sx = q2.X - q1.X, sy = q2.Y - q1.Y;
    const double d = rx * sy - ry * sx;
    if (d == 0)
        return false;
    const double qx = q1.X - p1.X, qy = q1.Y - p1.Y;
    const double t = (qx * sy - qy * sx) / d, u = (qx * ry - qy * rx) / d;
    if (t < 0 || t > 1 || u < 0 || u > 1)
        return false;
    at = {p1.X + rx * t, p1.Y + ry * t};
    return true;
}

void PerPair(benchmark::State& state, double pairs)
{
    state.counters["pairs"] = pairs;
    // seconds per pair, shown with its prefix ("12.3n" = 12.3 ns)
    state.counters["per_pair"] =
        benchmark::Counter(pairs, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ElementCrossing(benchmark::State& state)
{
    const auto elements = Product(int(state.range(0)), int(state.range(1)));
    const size_t n = elements.size();
    int found = 0, near = 0;
    for (auto _ : state) {
        found = 0;
        for (size_t i = 0; i < n; ++i)
            for (size_t j = i + 1; j < n; ++j)
                found += ElementCrossing(elements[i], elements[j]).Count;
        benchmark::DoNotOptimize(found);
    }
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 1; j < n; ++j)
            near += MayMeet(elements[i], elements[j]);
    PerPair(state, double(n * (n - 1) / 2));
    state.counters["meetings"] = found;
    state.counters["near_pairs"] = near;
}

// The same crossings with each element's reach box computed once per pass (as a rebuild
// can do): a far pair then costs one box comparison.
void BM_ElementCrossingCachedBoxes(benchmark::State& state)
{
    const auto elements = Product(int(state.range(0)), int(state.range(1)));
    const size_t n = elements.size();
    std::vector<TReach> reach(n);
    int found = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < n; ++i)
            reach[i] = ReachOf(elements[i]);
        found = 0;
        for (size_t i = 0; i < n; ++i)
            for (size_t j = i + 1; j < n; ++j)
                if (!Apart(reach[i], reach[j]) && IsProfile(elements[i]) && IsProfile(elements[j]))
                    found += CrossingOfNear(elements[i], elements[j]).Count;
        benchmark::DoNotOptimize(found);
    }
    PerPair(state, double(n * (n - 1) / 2));
    state.counters["meetings"] = found;
}

void BM_BareSegments(benchmark::State& state)
{
    const auto elements = Product(int(state.range(0)), int(state.range(1)));
    const size_t n = elements.size();
    for (auto _ : state) {
        int found = 0;
        TRealPoint at;
        for (size_t i = 0; i < n; ++i)
            for (size_t j = i + 1; j < n; ++j)
                found += SegmentsMeet(elements[i].P1, elements[i].P2, elements[j].P1, elements[j].P2, at);
        benchmark::DoNotOptimize(found);
        benchmark::DoNotOptimize(at);
    }
    PerPair(state, double(n * (n - 1) / 2));
}

} // namespace

// 5×5 windows = 200 elements; 1×1 = one window of 8, where every pair lies close.
BENCHMARK(BM_ElementCrossing)->Args({5, 5})->Args({1, 1});
BENCHMARK(BM_ElementCrossingCachedBoxes)->Args({5, 5})->Args({1, 1});
BENCHMARK(BM_BareSegments)->Args({5, 5})->Args({1, 1});

BENCHMARK_MAIN();
