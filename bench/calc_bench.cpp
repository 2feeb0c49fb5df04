// Calculating and saving the demo two-sash window against the bare writing of the
// same OrdSpec, Ords and OrdCons rows in one transaction, on SQLite and (when
// VELARIS_TEST_PG names a server) on PostgreSQL. The ratio of the two is the cost
// of the calculation beyond the I/O it cannot avoid; `trips` counts the catalogue
// statements of one run.
#include <benchmark/benchmark.h>

#include "gui_bench_main.h"
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <memory>

#include "calc/calculation.h"
#include "calc/product_calculation.h"
#include "catalogue/catalogue.h"
#include "construction/demo_products.h"
#include "construction/model_dialogs.h"
#include "construction/persistence.h"
#include "catalogue/demo_catalogue.h"
#include "calc/spec_save.h"
#include "db/bootstrap.h"
#include "db/engine.h"
#include "db/numbering.h"
#include "platform/messages.h"

using namespace velaris;
using namespace velaris::calc;

namespace {

// One database per driver. The directory is set only for SQLite, the admin target and server name
// only for PostgreSQL.
struct Database {
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<db::Engine> engine;
    db::ConnectionTarget admin;
    QString serverName;
    // Turns true only after the whole setup has run; the benchmarks skip themselves while it is
    // false.
    bool ok = false;
};

// Made on first use, closed (and the server database dropped) before the program ends.
Database databases[2];

// Closes each engine before removing what lies under it. The server database is dropped through a
// second connection, because PostgreSQL refuses to drop the one a session is connected to; FORCE
// ends sessions still open on it.
void closeDatabases()
{
    for (Database& d : databases) {
        d.engine.reset();
        if (!d.serverName.isEmpty()) {
            db::Engine a(d.admin);
            a.open();
            a.exec("DROP DATABASE IF EXISTS " + d.serverName + " WITH (FORCE)");
        }
        d.dir.reset();
    }
}

// Returns the ready database or sets it up on first use. With no server named it returns an entry
// without an engine and with ok false, so a later call looks at the variable again.
Database& database(bool server)
{
    Database& d = databases[server ? 1 : 0];
    if (d.engine)
        return d;
    db::ConnectionTarget target;
    if (server) {
        const QString url = qEnvironmentVariable("VELARIS_TEST_PG");
        if (url.isEmpty())
            return d;
        const db::ConnectionTarget admin = db::ConnectionTarget::parse(url);
        db::Engine a(admin);
        a.open();
        // A random number in the name keeps runs on the same server from clashing, barring an
        // equal draw.
        const QString name = QStringLiteral("velaris_bench_%1").arg(QRandomGenerator::global()->bounded(1000000));
        a.exec("CREATE DATABASE " + name);
        // Recorded only after CREATE DATABASE has succeeded, so that closeDatabases does not try
        // to drop a database that was never made.
        d.admin = admin;
        d.serverName = name;
        // Starts from the admin target to keep its other settings, then points the path at the new
        // database in the form host:port/name.
        target = admin;
        target.path = admin.host() + ':' + QString::number(admin.port()) + '/' + name;
    } else {
        d.dir = std::make_unique<QTemporaryDir>();
        target.driver = db::Driver::Local;
        target.path = d.dir->path();
    }
    d.engine = std::make_unique<db::Engine>(target);
    d.engine->open();
    RecordingMessages quiet;
    db::BootstrapOptions o;
    o.employee = "Бенчмарк";
    o.department = 1;
    // The order matters: the schema must exist before the catalogue, the invoice and the demo
    // products can be stored in it.
    db::Bootstrap(*d.engine, quiet).run(o);
    catalogue::loadDemoCatalogue(*d.engine);
    db::newInvoice(*d.engine, quiet, 1, "Бенчмарк", 0, 5);
    storeDemoProducts(*d.engine, 1);
    d.ok = true;
    return d;
}

// The demo two-sash scheme loaded, calculated and stored with its construction rows and
// pictures, against writing the same rows bare.
void ModelCalculateAndSave(benchmark::State& state, bool server)
{
    Database& d = database(server);
    if (!d.ok) {
        state.SkipWithError("no PostgreSQL server (VELARIS_TEST_PG)");
        return;
    }
    catalogue::DbCatalogue cat(*d.engine);
    HeadlessDialogs dialogs(1);
    RecordingMessages quiet;
    int trips = 0;
    for (auto _ : state) {
        // Loading is not timed. The model is made anew for each pass, so a calculation never
        // starts from one already calculated.
        state.PauseTiming();
        TIzdData izd(&cat, &dialogs);
        LoadProduct(*d.engine, TProductKey{0, 1, 2}, izd, &quiet, true);
        state.ResumeTiming();
        CalcReporter reporter;
        // Keys read invoice, department, product. The result goes to product 3 of invoice 5 and
        // the bare write uses product 4, so the two benchmarks do not touch each other's rows.
        TProductKey key{5, 1, 3};
        const ProductCalcResult r = CalculateProduct(*d.engine, izd, key, CalcModes{true, false, false}, reporter);
        if (!r.ok)
            state.SkipWithError(r.failText.toStdString().c_str());
        // Overwritten each time, so the counter shows the last pass and not a sum.
        trips = r.roundTrips;
    }
    state.counters["trips"] = trips;
}

// Calculates once before the loop and then only writes the finished result, so the time holds no
// calculation.
void ModelBareWrite(benchmark::State& state, bool server)
{
    Database& d = database(server);
    if (!d.ok) {
        state.SkipWithError("no PostgreSQL server (VELARIS_TEST_PG)");
        return;
    }
    catalogue::DbCatalogue cat(*d.engine);
    HeadlessDialogs dialogs(1);
    RecordingMessages quiet;
    TIzdData izd(&cat, &dialogs);
    LoadProduct(*d.engine, TProductKey{0, 1, 2}, izd, &quiet, true);
    CalcReporter reporter;
    TProductKey dry{5, 1, 4};
    const ProductCalcResult r = CalculateProduct(*d.engine, izd, dry, CalcModes{true, false, true}, reporter);
    const TProductKey key{5, 1, 4};
    for (auto _ : state) {
        db::Transaction tx(*d.engine);
        // Deleting first makes each pass replace the same product instead of adding its rows
        // again.
        DeleteProductRows(*d.engine, key);
        WriteProductRows(*d.engine, key, izd);
        // The numbers 5, 1, 4 are written into the statement and must agree with key above. One
        // statement is run per line, with Dop and Price constant, as only the cost of writing
        // matters.
        for (const TSpecLine& l : r.lines) {
            d.engine->exec("INSERT INTO OrdSpec (InvNo, DepNo, OrdNo, ElemNo, ConsNo, Artikl, Qty, Len, Width, Radius, "
                           "GlassNo, Alp1, Alp2, Dop, Price, Sqr, TotQty) VALUES (5, 1, 4, :ElemNo, :ConsNo, :Artikl, "
                           ":Qty, :Len, :Width, :Radius, :GlassNo, :Alp1, :Alp2, 0, 1, :Sqr, :TotQty)",
                           {{"ElemNo", l.ElemNo},
                            {"ConsNo", l.ConsNo},
                            {"Artikl", l.Artikl},
                            {"Qty", l.Qty},
                            {"Len", l.Len},
                            {"Width", l.Width},
                            {"Radius", l.Radius},
                            {"GlassNo", l.GlassNo},
                            {"Alp1", l.Alp1},
                            {"Alp2", l.Alp2},
                            {"Sqr", l.Sqr},
                            {"TotQty", l.totQty()}});
        }
        tx.commit();
    }
    // The number of specification lines written per pass, to read the time against.
    state.counters["lines"] = double(r.lines.size());
}

// The last argument picks the driver, false for SQLite and true for the server. Each pair shares
// one database, set up by whichever of the two runs first.
BENCHMARK_CAPTURE(ModelCalculateAndSave, sqlite, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ModelBareWrite, sqlite, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ModelCalculateAndSave, postgres, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ModelBareWrite, postgres, true)->Unit(benchmark::kMillisecond);

} // namespace

// The stored pictures are drawn.
int main(int argc, char** argv) { return velaris::bench::RunWithGuiApplication(argc, argv, closeDatabases); }
