// Article catalogue on SQLite (argument 0) and, when VELARIS_TEST_PG names a server
// (scripts/with-postgres), on PostgreSQL (argument 1): renaming an article named by 100 000 OrdSpec rows and
// 1 000 connections against the bare UPDATEs of the same columns in one transaction,
// and the usage check of an unused article (every article column queried) against
// the same bare queries one after another.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <memory>

#include "catalogue/article_columns.h"
#include "catalogue/article_service.h"
#include "db/bootstrap.h"
#include "db/engine.h"
#include "platform/messages.h"

using namespace velaris;
using namespace velaris::db;

namespace {

constexpr int SpecRows = 100000;
constexpr int Connections = 1000;
constexpr int OtherRows = 20000; // specification rows of other articles beside them

// Joins the tuples that row(i) returns onto head, 200 to a statement, so 100 000 rows take 500
// statements; std::min cuts the last batch short, and a count of 0 runs none. The params map stays
// empty, so row must return finished SQL literals in parentheses and head must end in VALUES.
template <typename Row>
void insertMany(Engine& e, const QString& head, int count, Row row)
{
    constexpr int PerStatement = 200;
    for (int start = 0; start < count; start += PerStatement) {
        QStringList values;
        QVariantMap params;
        for (int i = start; i < std::min(count, start + PerStatement); ++i)
            values << row(i);
        e.exec(head + values.join(QLatin1Char(',')), params);
    }
}

// A throw-away database on the server named by VELARIS_TEST_PG.
ConnectionTarget serverDatabase()
{
    const ConnectionTarget admin = ConnectionTarget::parse(qEnvironmentVariable("VELARIS_TEST_PG"));
    Engine engine(admin);
    engine.open();
    // The process id in the name keeps two runs at the same time from sharing a database.
    const QString name = QStringLiteral("velaris_bench_%1").arg(QCoreApplication::applicationPid());
    // A run that was killed can leave a database behind, and a later process may get the same id,
    // so the name is freed first.
    engine.tryExec(QStringLiteral("DROP DATABASE IF EXISTS ") + name);
    // PostgreSQL refuses CREATE DATABASE inside a transaction block, so it runs here without a
    // Transaction.
    engine.exec(QStringLiteral("CREATE DATABASE ") + name);
    ConnectionTarget t = admin;
    // Only the path changes, to host:port/name; the other fields of the target stay as copied from
    // admin.
    t.path = admin.host() + QLatin1Char(':') + QString::number(admin.port()) + QLatin1Char('/') + name;
    return t;
}

// Members are destroyed in reverse order, so the engine goes before the directory that holds its
// SQLite database. The directory must stay declared first.
struct Catalogue {
    QTemporaryDir dir;
    std::unique_ptr<Engine> engine;
    // Must match the code that the constructor inserts, and has to be switched after every rename,
    // or the next one would look for a code that is gone.
    QString current = QStringLiteral("PROFILE-A"); // the article's code now
    // Stays empty for SQLite, which is how the destructor knows that there is no server database
    // to drop.
    QString serverName;

    explicit Catalogue(bool server)
    {
        const ConnectionTarget target = server ? serverDatabase() : ConnectionTarget::parse(dir.path());
        if (server)
            serverName = target.databaseName();
        engine = std::make_unique<Engine>(target);
        engine->open();
        RecordingMessages m;
        BootstrapOptions o;
        o.employee = QStringLiteral("Технолог");
        Bootstrap(*engine, m).run(o);
        Engine& e = *engine;
        // One transaction spans the whole fill, so its hundreds of INSERT statements share a
        // single commit.
        Transaction t(e);
        e.exec("INSERT INTO TypeProf (Artikl, ElementType, Name, Unit) VALUES ('PROFILE-A', 2, 'Рама', 1)");
        e.exec("INSERT INTO TypeProf (Artikl, ElementType, Name, Unit) VALUES ('OTHER', 4, 'Створка', 1)");
        const QString spec = QStringLiteral("INSERT INTO OrdSpec (InvNo, DepNo, OrdNo, ElemNo, ConsNo, Artikl, Qty, "
                                            "Len, Width, Radius, GlassNo, Alp1, Alp2, Dop) VALUES ");
        // The index is spread over three numbers: i = 12345 gives InvNo 2, OrdNo 24 and ElemNo 46.
        // The last row, 99 999, gives 10, 100 and 100.
        insertMany(e, spec, SpecRows, [](int i) {
            return QStringLiteral("(%1, 1, %2, %3, 0, 'PROFILE-A', 1, 1.5, 0, 0, 0, 45, 45, 0)")
                .arg(1 + i / 10000)
                .arg(1 + (i / 100) % 100)
                .arg(1 + i % 100);
        });
        // These numbers repeat those of the first 20 000 rows above, so such a pair of rows
        // differs in Artikl alone.
        insertMany(e, spec, OtherRows, [](int i) {
            return QStringLiteral("(%1, 1, %2, %3, 0, 'OTHER', 1, 1.5, 0, 0, 0, 45, 45, 0)")
                .arg(1 + i / 10000)
                .arg(1 + (i / 100) % 100)
                .arg(1 + i % 100);
        });
        // The renamed article stands in Artikl2 alone, so an UPDATE of Artikl1 has to search the
        // table but changes no row.
        insertMany(e, QStringLiteral("INSERT INTO Connect (ConNo, Artikl1, Artikl2, Name) VALUES "), Connections,
                   [](int i) { return QStringLiteral("(%1, 'OTHER', 'PROFILE-A', 'Угол')").arg(i + 1); });
        t.commit();
    }
    ~Catalogue()
    {
        if (serverName.isEmpty())
            return;
        // PostgreSQL does not drop a database that has open sessions, so our own connection closes
        // first; FORCE ends those that remain.
        engine.reset();
        Engine admin(ConnectionTarget::parse(qEnvironmentVariable("VELARIS_TEST_PG")));
        admin.open();
        admin.tryExec(QStringLiteral("DROP DATABASE IF EXISTS ") + serverName + QStringLiteral(" WITH (FORCE)"));
    }
    QString next() const
    {
        return current == QStringLiteral("PROFILE-A") ? QStringLiteral("PROFILE-B") : QStringLiteral("PROFILE-A");
    }
};

// The catalogue of the benchmark's driver; null when there is no server to run on.
Catalogue* catalogue(benchmark::State& state)
{
    // The argument of the benchmark picks the driver. Each catalogue is a static built on first
    // use, so the fill happens once, before the caller's timed loop, and the benchmarks that
    // follow share it in the state the last one left.
    if (state.range(0) == 0) {
        static Catalogue local(false);
        return &local;
    }
    if (qEnvironmentVariableIsEmpty("VELARIS_TEST_PG")) {
        // The caller must return on the null that follows, without entering its loop.
        state.SkipWithError("no server (VELARIS_TEST_PG)");
        return nullptr;
    }
    static Catalogue server(true);
    return &server;
}

void BM_Rename_Service(benchmark::State& state)
{
    Catalogue* on = catalogue(state);
    if (!on)
        return;
    Catalogue& c = *on;
    for (auto _ : state) {
        // The code swings between PROFILE-A and PROFILE-B, so each iteration finds the same number
        // of rows to change and nothing has to be restored between them.
        catalogue::renameArticle(*c.engine, c.current, c.next());
        c.current = c.next();
    }
    // Counted after the timed loop under the code now current; 100 000 shows that the renames
    // carried all the rows along.
    state.counters["specRows"] =
        c.engine->scalar("SELECT COUNT(*) FROM OrdSpec WHERE Artikl=:a", {{"a", c.current}}).toDouble();
}
BENCHMARK(BM_Rename_Service)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Rename_BareUpdates(benchmark::State& state)
{
    Catalogue* on = catalogue(state);
    if (!on)
        return;
    Catalogue& c = *on;
    for (auto _ : state) {
        const QVariantMap codes{{"Old", c.current}, {"New", c.next()}};
        // Opened and committed within the iteration, so the cost of the commit is part of the
        // measured time.
        Transaction t(*c.engine);
        c.engine->exec("UPDATE TypeProf SET Artikl=:New WHERE Artikl=:Old", codes);
        for (const catalogue::ArticleColumn& col : catalogue::articleColumns())
            c.engine->exec(QStringLiteral("UPDATE %1 SET %2=:New WHERE %2=:Old")
                               .arg(QLatin1String(col.table), QLatin1String(col.column)),
                           codes);
        t.commit();
        c.current = c.next();
    }
}
BENCHMARK(BM_Rename_BareUpdates)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_UsageCheck_Service(benchmark::State& state)
{
    Catalogue* on = catalogue(state);
    if (!on)
        return;
    Catalogue& c = *on;
    // The fill inserts no article of this code, so a hit means the measurement is void and is
    // reported as an error.
    for (auto _ : state)
        if (catalogue::isArticleUsed(*c.engine, QStringLiteral("UNUSED")))
            state.SkipWithError("found in use");
}
BENCHMARK(BM_UsageCheck_Service)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_UsageCheck_BareQueries(benchmark::State& state)
{
    Catalogue* on = catalogue(state);
    if (!on)
        return;
    Catalogue& c = *on;
    // The texts are built before the loop, so the time covers running the queries and not
    // composing them.
    QStringList queries;
    for (const catalogue::ArticleColumn& col : catalogue::articleColumns())
        queries << QStringLiteral("SELECT 1 FROM %1 WHERE %2=:Artikl LIMIT 1")
                       .arg(QLatin1String(col.table), QLatin1String(col.column));
    for (auto _ : state) {
        bool used = false;
        // The query stands to the left of ||, so it runs even when used is already true; the other
        // way round, a hit would skip the remaining queries.
        for (const QString& sql : queries)
            used = c.engine->scalar(sql, {{"Artikl", QStringLiteral("UNUSED")}}).isValid() || used;
        benchmark::DoNotOptimize(used);
    }
    state.counters["queries"] = double(queries.size());
}
BENCHMARK(BM_UsageCheck_BareQueries)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
