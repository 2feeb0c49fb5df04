// Time of the rebuild of a two-sash window and of a 3 × 4 grid of sashes, against the
// pairwise ElementCrossing step alone on the same products.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "construction/geometry.h"
#include "construction/rebuild.h"
#include "construction/window_fixtures.h"

using namespace velaris;
using namespace velaris::fixtures;

namespace {

void twoSash(Window& w)
{
    w.frame(0, 0, 1400, 1400);
    w.add("IMP", {700, 0}, {700, 1400});
    w.sash(0, 0, 700, 1400, 2);
    w.sash(700, 0, 700, 1400, 3);
}

void gridOfSashes(Window& w)
{
    grid(w, 3000, 2400, 3, 4, true);
}

using Build = void (*)(Window&);

// The product as it comes from its rows: joints to be derived again.
void asLoaded(TIzdData& izd)
{
    for (TJoint& j : izd.Joints)
        j.Changed = true;
    for (TConstruction& c : izd.Constructions)
        c.NeedsAxes = true;
}

void crossings(benchmark::State& state, Build build)
{
    Window w;
    build(w);
    Rebuild(w.izd);
    const int n = w.izd.Elements.count();
    for (auto _ : state) {
        int found = 0;
        for (int i = 0; i < n; ++i)
            for (int k = i + 1; k < n; ++k)
                found += ElementCrossing(w.izd.Elements[static_cast<std::size_t>(i)],
                                         w.izd.Elements[static_cast<std::size_t>(k)])
                             .Count;
        benchmark::DoNotOptimize(found);
    }
    state.counters["elements"] = n;
}

// The same step as the rebuild runs it: each element's reach box once per pass.
void crossingsCachedBoxes(benchmark::State& state, Build build)
{
    Window w;
    build(w);
    Rebuild(w.izd);
    const auto& el = w.izd.Elements;
    const std::size_t n = el.size();
    std::vector<TReach> reach(n);
    for (auto _ : state) {
        for (std::size_t i = 0; i < n; ++i)
            reach[i] = ReachOf(el[i]);
        int found = 0;
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t k = i + 1; k < n; ++k)
                if (!Apart(reach[i], reach[k]) && IsProfile(el[i]) && IsProfile(el[k]))
                    found += CrossingOfNear(el[i], el[k]).Count;
        benchmark::DoNotOptimize(found);
    }
}

void rebuildAgain(benchmark::State& state, Build build)
{
    Window w;
    build(w);
    Rebuild(w.izd);
    for (auto _ : state)
        Rebuild(w.izd);
    state.counters["elements"] = w.izd.Elements.count();
    state.counters["joints"] = static_cast<double>(w.izd.Joints.size());
}

void rebuildLoaded(benchmark::State& state, Build build)
{
    Window w;
    build(w);
    Rebuild(w.izd);
    asLoaded(w.izd);
    // The copies are made, and the previous ones destroyed, outside the timed part, a
    // batch at a time: pausing the clock for every rebuild costs about a small rebuild.
    constexpr int batch = 32;
    std::vector<TIzdData> copies(batch);
    for (auto _ : state) {
        state.PauseTiming();
        for (TIzdData& c : copies)
            c = w.izd;
        state.ResumeTiming();
        for (TIzdData& c : copies)
            Rebuild(c);
    }
    state.counters["per_rebuild"] = benchmark::Counter(static_cast<double>(state.iterations()) * batch,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// A user dragging the impost: it moves by 10 mm before every rebuild, so its joints,
// the sashes on it and their fills are derived again.
void rebuildAfterDrag(benchmark::State& state)
{
    Window w;
    twoSash(w);
    Rebuild(w.izd);
    TElement* imp = nullptr;
    for (TElement& e : w.izd.Elements)
        if (e.ElementType == etImpost)
            imp = &e;
    double step = 10;
    for (auto _ : state) {
        imp->P1.X += step;
        imp->P2.X += step;
        for (TElement& e : w.izd.Elements)
            if (e.ElementType == etSash) {
                for (TRealPoint* p : {&e.P1, &e.P2})
                    if (std::abs(p->X - (imp->P1.X - step)) < 1)
                        p->X += step;
            }
        step = -step;
        Rebuild(w.izd);
    }
    state.counters["closed"] = w.izd.ContoursClosed ? 1 : 0;
    state.counters["fills"] = static_cast<double>(w.fills().size());
}

} // namespace

BENCHMARK(rebuildAfterDrag);
BENCHMARK_CAPTURE(crossings, two_sash, twoSash);
BENCHMARK_CAPTURE(crossingsCachedBoxes, two_sash, twoSash);
BENCHMARK_CAPTURE(rebuildAgain, two_sash, twoSash);
BENCHMARK_CAPTURE(rebuildLoaded, two_sash, twoSash);
BENCHMARK_CAPTURE(crossings, grid_3x4, gridOfSashes);
BENCHMARK_CAPTURE(crossingsCachedBoxes, grid_3x4, gridOfSashes);
BENCHMARK_CAPTURE(rebuildAgain, grid_3x4, gridOfSashes);
BENCHMARK_CAPTURE(rebuildLoaded, grid_3x4, gridOfSashes);

BENCHMARK_MAIN();
