// Re-pricing an invoice after a change of rate, on SQLite and on PostgreSQL: the
// batch re-pricing of every product (one grouped query for all specification rows,
// batched updates) against the bare grouped SELECT plus one bare UPDATE per product.
// The server runs need VELARIS_TEST_PG (scripts/with-postgres); scripts/bench-reprice
// prints the ratios.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <map>
#include <memory>

#include "calc/pricing.h"
#include "db/bootstrap.h"
#include "db/engine.h"
#include "platform/messages.h"

using namespace velaris;
using namespace velaris::db;

namespace {

// With 30 rows over 15 articles, rows r and r+15 share an article and a price, so grouping by
// OrdNo, Artikl and Price halves the rows: 50 products give 1500 OrdSpec rows in 750 groups.
constexpr int RowsPerProduct = 30;
constexpr int ArticlesPerProduct = 15;

// A database with invoice 1 of `products` products, made once per driver and size.
struct Fixture {
    // Set for the local driver alone; the directory holds the SQLite database, so it has to stay
    // until the engine is closed.
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<Engine> engine;
    // Empty for a local run. A name here tells the destructor that there is a server database to
    // drop.
    QString serverDatabase;
    ConnectionTarget admin;

    // The engine is closed first because PostgreSQL refuses to drop a database that still has
    // sessions. The drop goes through a second connection to the administrative database, since a
    // database cannot be dropped from a connection to itself.
    ~Fixture()
    {
        engine.reset();
        if (!serverDatabase.isEmpty()) {
            Engine a(admin);
            a.open();
            a.tryExec(QStringLiteral("DROP DATABASE IF EXISTS ") + serverDatabase);
        }
    }
};

// Returns null when the server URL is unset or the bootstrap fails. In the second case the
// half-made fixture is destroyed on return, and its destructor removes what was already created.
std::unique_ptr<Fixture> makeFixture(Driver driver, int products)
{
    auto f = std::make_unique<Fixture>();
    ConnectionTarget target;
    if (driver == Driver::Local) {
        f->dir = std::make_unique<QTemporaryDir>();
        target = ConnectionTarget::parse(f->dir->path());
    } else {
        const QString url = qEnvironmentVariable("VELARIS_TEST_PG");
        if (url.isEmpty())
            return nullptr;
        f->admin = ConnectionTarget::parse(url);
        Engine a(f->admin);
        a.open();
        // The name carries the size, so the fixtures of 50 and 200 products live side by side on
        // one server. It is stored before CREATE, and the DROP that follows clears a database left
        // by an interrupted run.
        f->serverDatabase = QStringLiteral("velaris_bench_reprice_%1").arg(products);
        a.tryExec(QStringLiteral("DROP DATABASE IF EXISTS ") + f->serverDatabase);
        a.exec(QStringLiteral("CREATE DATABASE ") + f->serverDatabase);
        target = f->admin;
        // The copy of the administrative target keeps its other fields; the path alone is
        // replaced, as host:port/database.
        target.path = QStringLiteral("%1:%2/%3").arg(f->admin.host()).arg(f->admin.port()).arg(f->serverDatabase);
    }
    f->engine = std::make_unique<Engine>(target);
    f->engine->open();
    RecordingMessages m;
    BootstrapOptions o;
    o.employee = QStringLiteral("Иванов");
    if (Bootstrap(*f->engine, m).run(o) != BootstrapResult::Done)
        return nullptr;
    Engine& e = *f->engine;
    // One transaction for the whole seed: 200 products take 1 + 200 * 31 = 6201 inserts, which
    // would otherwise be committed one by one.
    Transaction tx(e);
    e.exec(QStringLiteral("INSERT INTO Invoices (InvNum, Department, Curency, Ratio, Paid) VALUES (1, 1, 1, 30, 0)"));
    for (int o = 1; o <= products; ++o) {
        e.exec(QStringLiteral(
                   "INSERT INTO InvSpec (InvNum, Department, OrdNo, Qty, Price, Made) VALUES (1, 1, :o, 1, 0, 0)"),
               {{QStringLiteral("o"), o}});
        // Article and price follow r % 15 while the length follows r: rows 0 and 15 are both ART-0
        // at 1.25, with lengths 0.5 and 0.65, so the grouped sums really add different values.
        for (int r = 0; r < RowsPerProduct; ++r)
            e.exec(QStringLiteral(
                       "INSERT INTO OrdSpec (InvNo, DepNo, OrdNo, ElemNo, ConsNo, Artikl, Qty, Len, Width, Radius, "
                       "GlassNo, Alp1, Alp2, Dop, Price, Sqr) VALUES (1, 1, :o, :e, 0, :a, 1, :l, 0, 0, 0, 0, 0, "
                       "0, :p, 0)"),
                   {{QStringLiteral("o"), o},
                    {QStringLiteral("e"), r},
                    {QStringLiteral("a"), QStringLiteral("ART-%1").arg(r % ArticlesPerProduct)},
                    {QStringLiteral("l"), 0.5 + 0.01 * r},
                    {QStringLiteral("p"), 1.25 + 0.1 * (r % ArticlesPerProduct)}});
    }
    tx.commit();
    return f;
}

// The databases, dropped before the application ends.
std::map<std::pair<int, int>, std::unique_ptr<Fixture>>& fixtures()
{
    static std::map<std::pair<int, int>, std::unique_ptr<Fixture>> made;
    return made;
}

// Builds the fixture at the first request for a driver and size and hands out the same one
// afterwards. A failed build leaves the slot null, so the next request tries again.
Fixture* fixture(Driver driver, int products)
{
    auto& slot = fixtures()[{int(driver), products}];
    if (!slot)
        slot = makeFixture(driver, products);
    return slot.get();
}

// The round-trip counter is computed, not measured. Both sizes give 5, since (50 + 249) / 250 and
// (200 + 249) / 250 are both 1 in integer division.
void BM_Reprice(benchmark::State& state, Driver driver)
{
    const int products = int(state.range(0));
    // Fetched before the timed loop, so creating and seeding the database stays out of the
    // measurement.
    Fixture* f = fixture(driver, products);
    if (!f) {
        state.SkipWithError("no database (VELARIS_TEST_PG unset?)");
        return;
    }
    double ratio = 30;
    for (auto _ : state) {
        // The rate alternates 31, 30, 31, so two passes in a row never ask for the same one.
        ratio = ratio == 30 ? 31 : 30;
        benchmark::DoNotOptimize(calc::RepriceProducts(*f->engine, 1, 1, 0, ratio));
    }
    // The grouped SELECT of the specification, the SELECT of the products, one UPDATE
    // per 250 products, BEGIN and COMMIT.
    state.counters["round_trips"] = 2 + (products + 249) / 250 + 2;
}

// The lower bound for BM_Reprice: the same grouped read and the price writes, with no price
// calculation between them.
void BM_BareSelectAndUpdates(benchmark::State& state, Driver driver)
{
    const int products = int(state.range(0));
    Fixture* f = fixture(driver, products);
    if (!f) {
        state.SkipWithError("no database (VELARIS_TEST_PG unset?)");
        return;
    }
    Engine& e = *f->engine;
    double price = 1;
    for (auto _ : state) {
        QSqlQuery q =
            e.query(QStringLiteral("SELECT OrdNo, Artikl, Price, Sum(Qty), Sum(Len*Qty), Sum(Sqr*Qty) FROM OrdSpec "
                                   "WHERE InvNo=1 AND DepNo=1 AND Dop=0 GROUP BY OrdNo, Artikl, Price"));
        // Summing one column makes the loop fetch all the groups from the driver; the sum itself
        // has no use.
        double sum = 0;
        while (q.next())
            sum += q.value(4).toDouble();
        benchmark::DoNotOptimize(sum);
        // A new price for each pass, so the updates change the stored value from one pass to the
        // next.
        price += 1;
        Transaction tx(e);
        for (int o = 1; o <= products; ++o)
            e.exec(QStringLiteral("UPDATE InvSpec SET Price=:p WHERE InvNum=1 AND Department=1 AND OrdNo=:o"),
                   {{QStringLiteral("p"), price}, {QStringLiteral("o"), o}});
        tx.commit();
    }
    // One SELECT, one UPDATE per product, BEGIN and COMMIT: 53 for 50 products and 203 for 200.
    state.counters["round_trips"] = 1 + products + 2;
}

// Benchmarks run in the order of registration, so BM_Reprice builds the local databases and the
// bare variant below reuses them.
BENCHMARK_CAPTURE(BM_Reprice, Local, Driver::Local)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BareSelectAndUpdates, Local, Driver::Local)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Reprice, Server, Driver::Server)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BareSelectAndUpdates, Server, Driver::Server)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Statics are destroyed after main returns, when app is gone. Clearing the map here lets the
    // fixture destructors connect and drop their databases while the application object still
    // exists.
    fixtures().clear();
    return 0;
}
