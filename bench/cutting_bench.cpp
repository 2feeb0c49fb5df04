// The cutting plan against the physical limit and against first fit decreasing alone,
// on the pieces of 10, 100 and 1000 demo products of mixed sizes and on random jobs.
// The table (printed first, all figures from this one run) gives per job the new bars
// of the plan beside the simple bound ⌈Σ(piece + kerf) / (bar − 2 × trim)⌉ and the LP
// bound, the worst article's bars over its rounded LP bound (the goal is at most 1),
// the waste, and the same for first fit decreasing; the benchmarks then time both
// methods on the 1000-product job.
#include <benchmark/benchmark.h>

#include "gui_bench_main.h"
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>
#include <map>
#include <random>

#include "catalogue/demo_catalogue.h"
#include "calc/product_calculation.h"
#include "catalogue/catalogue.h"
#include "construction/demo_products.h"
#include "construction/model_dialogs.h"
#include "construction/persistence.h"
#include "db/bootstrap.h"
#include "db/engine.h"
#include "platform/messages.h"
#include "production/cutting_job.h"
#include "production/cutting_plan.h"
#include "production/cutting_plan_drawing.h"

using namespace velaris;
using namespace velaris::production;

namespace {

// The pieces of the six demo standard products, calculated and read back as the
// cutting job reads released products: one job per article.
std::vector<ArticleJob> demoProductPieces()
{
    QTemporaryDir dir;
    db::ConnectionTarget target;
    target.path = dir.path();
    db::Engine engine(target);
    engine.open();
    RecordingMessages quiet;
    db::BootstrapOptions o;
    o.employee = "Бенчмарк";
    o.department = 1;
    db::Bootstrap(engine, quiet).run(o);
    catalogue::loadDemoCatalogue(engine);
    const int schemes = storeDemoProducts(engine, 1);
    std::vector<TProductKey> keys;
    for (int p = 1; p <= schemes; ++p) {
        catalogue::DbCatalogue catalogue(engine);
        HeadlessDialogs dialogs;
        TIzdData izd(&catalogue, &dialogs);
        const TProductKey key{0, 1, p};
        LoadProduct(engine, key, izd, &quiet, true);
        calc::CalcReporter reporter;
        calc::ProductKey calcKey{0, 1, p};
        calc::CalculateProduct(engine, izd, calcKey, calc::CalcModes{true, false, false}, reporter);
        keys.push_back(key);
    }
    return readCuttingJob(engine, keys);
}

// n products, each a demo product drawn at random and scaled by a size factor of
// 0.7 to 1.4 (lengths to whole millimetres).
std::vector<ArticleJob> demoJob(const std::vector<ArticleJob>& demo, int n, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> scheme(1, 6);
    std::uniform_real_distribution<double> size(0.7, 1.4);
    std::vector<ArticleJob> jobs;
    for (const ArticleJob& a : demo) {
        ArticleJob j = a;
        j.pieces.clear();
        jobs.push_back(j);
    }
    for (int p = 0; p < n; ++p) {
        const int s = scheme(random);
        const double factor = size(random);
        for (size_t a = 0; a < demo.size(); ++a)
            for (const CutPiece& piece : demo[a].pieces)
                if (piece.product.OrdNo == s) {
                    CutPiece c = piece;
                    c.length = std::round(piece.length * factor);
                    c.product = {1000 + p, 1, 1};
                    jobs[a].pieces.push_back(c);
                }
    }
    std::erase_if(jobs, [](const ArticleJob& j) { return j.pieces.empty(); });
    return jobs;
}

std::vector<ArticleJob> randomJob(int pieces, double from, double to, double step, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> length(from, to);
    ArticleJob j;
    j.artikl = "RANDOM";
    j.barLength = 6000;
    for (int i = 0; i < pieces; ++i)
        j.pieces.push_back({std::round(length(random) / step) * step, 90, 90, {1, 1, 1}, i});
    return {j};
}

struct Job {
    QString name;
    std::vector<ArticleJob> articles;
};

std::vector<Job>& jobs()
{
    static std::vector<Job> list;
    return list;
}

const Job& job(const QString& name)
{
    for (const Job& j : jobs())
        if (j.name == name)
            return j;
    std::abort();
}

void printTable()
{
    std::printf("%-28s %7s %5s | %5s %6s %6s %7s %7s %8s | %5s %7s %8s\n", "job", "pieces", "art.", "bars", "simple",
                "ceilLP", "maxOver", "waste%", "ms", "FFD", "waste%", "ms");
    for (const Job& j : jobs()) {
        int pieces = 0;
        for (const ArticleJob& a : j.articles)
            pieces += int(a.pieces.size());
        CuttingSettings s;
        s.timeLimitMs = 60000;
        QElapsedTimer t;
        t.start();
        const CuttingPlan plan = planCutting(j.articles, s);
        const double ms = t.nsecsElapsed() / 1e6;
        CuttingSettings f = s;
        f.firstFitOnly = true;
        t.restart();
        const CuttingPlan ffd = planCutting(j.articles, f);
        const double ffdMs = t.nsecsElapsed() / 1e6;
        int simple = 0, lp = 0, worst = -99;
        bool solved = true;
        for (const ArticlePlan& a : plan.articles) {
            simple += a.simpleBound;
            lp += a.lpRounded();
            worst = std::max(worst, a.newBars - a.lpRounded());
            solved = solved && (a.lpSolved || a.newBars == a.simpleBound);
        }
        std::printf("%-28s %7d %5zu | %5d %6d %6d %7d %7.2f %8.1f | %5d %7.2f %8.1f%s\n", j.name.toUtf8().constData(),
                    pieces, j.articles.size(), plan.newBars(), simple, lp, worst, wastePercent(plan), ms, ffd.newBars(),
                    wastePercent(ffd), ffdMs, solved ? "" : "  (LP stopped at the time limit)");
    }
    std::fflush(stdout);
}

void Plan(benchmark::State& state, const char* name, bool firstFitOnly)
{
    const Job& j = job(QString::fromUtf8(name));
    CuttingSettings s;
    s.timeLimitMs = 60000;
    s.firstFitOnly = firstFitOnly;
    int bars = 0;
    for (auto _ : state)
        bars = planCutting(j.articles, s).newBars();
    state.counters["bars"] = bars;
}

BENCHMARK_CAPTURE(Plan, demo1000_lp, "demo 1000 products", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Plan, demo1000_ffd, "demo 1000 products", true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Plan, demo100_lp, "demo 100 products", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Plan, demo100_ffd, "demo 100 products", true)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const std::vector<ArticleJob> demo = demoProductPieces();
    for (int n : {10, 100, 1000})
        jobs().push_back({QStringLiteral("demo %1 products").arg(n), demoJob(demo, n, 26 + n)});
    jobs().push_back({QStringLiteral("random 200 in 300-2500"), randomJob(200, 300, 2500, 1, 1)});
    jobs().push_back({QStringLiteral("random 500 in 200-1500/10"), randomJob(500, 200, 1500, 10, 2)});
    for (unsigned seed : {3u, 5u, 7u})
        jobs().push_back(
            {QStringLiteral("random 100 in 1000-3000 #%1").arg(seed), randomJob(100, 1000, 3000, 1, seed)});
    jobs().push_back({QStringLiteral("random 300 in 800-2500"), randomJob(300, 800, 2500, 1, 9)});
    jobs().push_back({QStringLiteral("random 60 in 1900-2100"), randomJob(60, 1900, 2100, 1, 11)});
    jobs().push_back({QStringLiteral("random 1000 in 400-2000/5"), randomJob(1000, 400, 2000, 5, 4)});
    printTable();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
