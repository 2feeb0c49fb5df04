// The 19 × 19 size–price table of the demo two-sash window (widths 1000…2800, heights
// 600…2400, every cell priced) on SQLite: the time per cell against one cold price-only
// calculation of the same scheme in this process (loaded, rebuilt and calculated with
// fresh catalogue caches, as `velaris-cli calc --no-save` does), and the table on four
// worker threads against one. scripts/bench-price-table prints the two ratios.
#include <benchmark/benchmark.h>

#include "gui_bench_main.h"
#include <QTemporaryDir>
#include <memory>

#include "catalogue/demo_catalogue.h"
#include "calc/product_calculation.h"
#include "catalogue/catalogue.h"
#include "construction/demo_products.h"
#include "construction/model_dialogs.h"
#include "construction/persistence.h"
#include "db/bootstrap.h"
#include "db/engine.h"
#include "platform/messages.h"
#include "schemes/price_table.h"

using namespace velaris;

namespace {

const TProductKey TwoSash{0, 1, 2};
const schemes::PriceTableParams Grid{1000, 2800, 100, 600, 2400, 100};

struct Database {
    QTemporaryDir dir;
    std::unique_ptr<db::Engine> engine;
};
std::unique_ptr<Database> database;

db::Engine& engine()
{
    if (database)
        return *database->engine;
    database = std::make_unique<Database>();
    db::ConnectionTarget target;
    target.path = database->dir.path();
    database->engine = std::make_unique<db::Engine>(target);
    database->engine->open();
    RecordingMessages quiet;
    db::BootstrapOptions o;
    o.employee = "Бенчмарк";
    o.department = 1;
    db::Bootstrap(*database->engine, quiet).run(o);
    catalogue::loadDemoCatalogue(*database->engine);
    storeDemoProducts(*database->engine, 1);
    return *database->engine;
}

void ColdCalculation(benchmark::State& state)
{
    db::Engine& e = engine();
    RecordingMessages quiet;
    for (auto _ : state) {
        catalogue::DbCatalogue catalogue(e);
        HeadlessDialogs dialogs;
        TIzdData izd(&catalogue, &dialogs);
        LoadProduct(e, TwoSash, izd, &quiet, true);
        TProductKey key = TwoSash;
        calc::CalcReporter silent;
        const calc::ProductCalcResult r = calc::CalculateProduct(e, izd, key, {true, false, true}, silent);
        if (!r.ok)
            state.SkipWithError("the demo window does not calculate");
        benchmark::DoNotOptimize(r.PriceTotal);
    }
}
BENCHMARK(ColdCalculation)->Unit(benchmark::kMillisecond);

void PriceTable(benchmark::State& state)
{
    db::Engine& e = engine();
    int cells = 0;
    for (auto _ : state) {
        schemes::PriceTableRun run(e, TwoSash, Grid);
        run.threads = int(state.range(0));
        const schemes::PriceTable t = run.compute();
        if (t.cells.size() != 19 * 19)
            state.SkipWithError("not every cell priced");
        cells = t.cellsDone;
    }
    state.counters["cells"] = cells;
}
BENCHMARK(PriceTable)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return velaris::bench::RunWithGuiApplication(argc, argv, [] { database.reset(); });
}
