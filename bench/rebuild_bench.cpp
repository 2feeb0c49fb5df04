// Time of the rebuild of a two-sash window and of a 3 × 4 grid of sashes, against the
// pairwise ElementCrossing step alone on the same products; and of the demo two-sash
// window and the grid as the program opens them, read from their rows in a SQLite
// database. The ratio cases time the rebuild and the step in turns, so that a shared
// machine's drifting speed does not skew their ratio.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "catalogue/demo_catalogue.h"
#include "catalogue/catalogue.h"
#include "construction/demo_products.h"
#include "construction/geometry.h"
#include "construction/model_dialogs.h"
#include "construction/persistence.h"
#include "construction/rebuild.h"
#include "construction/window_fixtures.h"
#include "db/bootstrap.h"
#include "db/engine.h"
#include "gui_bench_main.h"
#include "platform/messages.h"

using namespace velaris;
using namespace velaris::fixtures;

namespace {

void gridOfSashes(Window& w) { grid(w, 3000, 2400, 3, 4, true); }

using Build = void (*)(Window&);

// The product as it comes from its rows: joints to be derived again.
void asLoaded(TIzdData& izd)
{
    for (TJoint& j : izd.Joints)
        j.Changed = true;
    for (TConstruction& c : izd.Constructions)
        c.NeedsAxes = true;
}

// The pairwise ElementCrossing step alone over a rebuilt product's elements, once.
int crossingsOnce(const TIzdData& izd)
{
    const int n = izd.Elements.count();
    int found = 0;
    for (int i = 0; i < n; ++i)
        for (int k = i + 1; k < n; ++k)
            found +=
                ElementCrossing(izd.Elements[static_cast<std::size_t>(i)], izd.Elements[static_cast<std::size_t>(k)])
                    .Count;
    return found;
}

void crossingStep(benchmark::State& state, const TIzdData& izd)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(crossingsOnce(izd));
    state.counters["elements"] = izd.Elements.count();
}

void crossings(benchmark::State& state, Build build)
{
    Window w;
    build(w);
    Rebuild(w.izd);
    crossingStep(state, w.izd);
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

// Rebuilds of copies of `read`. The copies are made, and the previous ones destroyed,
// outside the timed part, a batch at a time: pausing the clock for every rebuild costs
// about a small rebuild.
void rebuildCopies(benchmark::State& state, const TIzdData& read)
{
    constexpr int batch = 32;
    std::vector<TIzdData> copies(batch);
    for (auto _ : state) {
        state.PauseTiming();
        for (TIzdData& c : copies)
            c = read;
        state.ResumeTiming();
        for (TIzdData& c : copies)
            Rebuild(c);
    }
    state.counters["per_rebuild"] = benchmark::Counter(static_cast<double>(state.iterations()) * batch,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The rebuild of copies of `read` against the crossing step over the rebuilt product,
// timed in turns of 32 of each (a fraction of a millisecond): a shared machine's speed
// drifts over seconds, and each turn's ratio sees one speed. Each copy is rebuilt right
// after it is made, as the program rebuilds a product right after reading it; only the
// rebuild is timed. Reports the median ratio and the median times of one step and one
// rebuild.
void ratioToStep(benchmark::State& state, const TIzdData& read)
{
    constexpr int batch = 32;
    TIzdData rebuilt = read;
    Rebuild(rebuilt);
    TIzdData copy;
    std::vector<double> ratios, steps, rebuilds;
    using Clock = std::chrono::steady_clock;
    auto micros = [](Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); };
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < batch; ++i)
            benchmark::DoNotOptimize(crossingsOnce(rebuilt));
        const double step = micros(Clock::now() - start) / batch;
        Clock::duration spent{};
        for (int i = 0; i < batch; ++i) {
            copy = read;
            const Clock::time_point from = Clock::now();
            Rebuild(copy);
            spent += Clock::now() - from;
        }
        const double rebuild = micros(spent) / batch;
        steps.push_back(step);
        rebuilds.push_back(rebuild);
        ratios.push_back(rebuild / step);
    }
    auto median = [](std::vector<double>& v) {
        if (v.empty())
            return 0.0;
        std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    state.counters["ratio"] = median(ratios);
    state.counters["step_us"] = median(steps);
    state.counters["rebuild_us"] = median(rebuilds);
}

// `measure` over the product `build` makes, as it comes from its rows.
void overLoaded(benchmark::State& state, Build build, void (*measure)(benchmark::State&, const TIzdData&))
{
    Window w;
    build(w);
    Rebuild(w.izd);
    asLoaded(w.izd);
    measure(state, w.izd);
}

void ratioLoaded(benchmark::State& state, Build build) { overLoaded(state, build, ratioToStep); }
void rebuildLoaded(benchmark::State& state, Build build) { overLoaded(state, build, rebuildCopies); }

// "Двухстворчатое окно с импостом", the second demo product; 0 names the grid.
constexpr int demoTwoSash = 2;
constexpr int storedGrid = 0;

// The demo products stored as standard schemes in a SQLite database with the demo
// catalogue, made on first use. The catalogue stays open, as in the program, so its
// connection look-ups are kept from the first rebuild on.
struct StoredDemo {
    QTemporaryDir dir;
    std::unique_ptr<db::Engine> engine;
    std::unique_ptr<catalogue::DbCatalogue> catalogue;
    HeadlessDialogs dialogs;
    int gridNo = 0; // the 3 × 4 grid of sashes in the demo profiles, stored after them
};

// Made on first use, closed before the application ends.
std::unique_ptr<StoredDemo> stored;

StoredDemo& storedDemo()
{
    if (stored)
        return *stored;
    // The new database's upgrade statements warn of tables it never had: not for here.
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    stored = std::make_unique<StoredDemo>();
    db::ConnectionTarget target;
    target.driver = db::Driver::Local;
    target.path = stored->dir.path();
    stored->engine = std::make_unique<db::Engine>(target);
    stored->engine->open();
    RecordingMessages quiet;
    db::BootstrapOptions o;
    o.employee = QStringLiteral("Бенчмарк");
    o.department = 1;
    db::Bootstrap(*stored->engine, quiet).run(o);
    catalogue::loadDemoCatalogue(*stored->engine);
    storeDemoProducts(*stored->engine, 1);
    stored->catalogue = std::make_unique<catalogue::DbCatalogue>(*stored->engine);
    {
        Window w;
        w.izd.catalogue = stored->catalogue.get();
        w.frameArticle = QStringLiteral("KV70-R");
        w.impostArticle = QStringLiteral("KV70-I");
        w.sashArticle = QStringLiteral("KV70-S");
        gridOfSashes(w);
        Rebuild(w.izd);
        TProductKey key{0, 1, 0};
        StoreProduct(*stored->engine, key, w.izd);
        stored->gridNo = key.OrdNo;
    }
    qInstallMessageHandler(previous);
    return *stored;
}

// The stored product `ordNo` (0: the grid) read from its rows, not yet rebuilt.
TIzdData readDemo(int ordNo)
{
    StoredDemo& d = storedDemo();
    if (ordNo == storedGrid)
        ordNo = d.gridNo;
    TIzdData izd(d.catalogue.get(), &d.dialogs);
    ReadProductRows(*d.engine, TProductKey{0, 1, ordNo}, izd);
    izd.Loading = true;
    return izd;
}

void rebuildStored(benchmark::State& state, int ordNo)
{
    const TIzdData read = readDemo(ordNo);
    TIzdData first = read;
    Rebuild(first); // the catalogue's look-ups, as when the product was drawn
    rebuildCopies(state, read);
    state.counters["elements"] = first.Elements.count();
    state.counters["joints"] = static_cast<double>(first.Joints.size());
}

void crossingsStored(benchmark::State& state, int ordNo)
{
    TIzdData izd = readDemo(ordNo);
    Rebuild(izd);
    crossingStep(state, izd);
}

void ratioStored(benchmark::State& state, int ordNo)
{
    const TIzdData read = readDemo(ordNo);
    TIzdData first = read;
    Rebuild(first); // the catalogue's look-ups, as when the product was drawn
    ratioToStep(state, read);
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

BENCHMARK_CAPTURE(crossingsStored, demo_two_sash, demoTwoSash);
BENCHMARK_CAPTURE(rebuildStored, demo_two_sash, demoTwoSash);
BENCHMARK_CAPTURE(crossingsStored, grid_3x4, storedGrid);
BENCHMARK_CAPTURE(rebuildStored, grid_3x4, storedGrid);

BENCHMARK_CAPTURE(ratioLoaded, two_sash, twoSash);
BENCHMARK_CAPTURE(ratioStored, demo_two_sash, demoTwoSash);
BENCHMARK_CAPTURE(ratioStored, grid_3x4, storedGrid);

// Storing the demo products draws their pictures.
int main(int argc, char** argv)
{
    return velaris::bench::RunWithGuiApplication(argc, argv, [] { stored.reset(); });
}
