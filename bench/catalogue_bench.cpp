// Article catalogue on SQLite: renaming an article named by 100 000 OrdSpec rows and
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

struct Catalogue {
    QTemporaryDir dir;
    std::unique_ptr<Engine> engine;
    QString current = QStringLiteral("PROFILE-A"); // the article's code now

    Catalogue()
    {
        engine = std::make_unique<Engine>(ConnectionTarget::parse(dir.path()));
        engine->open();
        RecordingMessages m;
        BootstrapOptions o;
        o.employee = QStringLiteral("Технолог");
        Bootstrap(*engine, m).run(o);
        Engine& e = *engine;
        Transaction t(e);
        e.exec("INSERT INTO TypeProf (Artikl, ElementType, Name, Unit) VALUES ('PROFILE-A', 2, 'Рама', 1)");
        e.exec("INSERT INTO TypeProf (Artikl, ElementType, Name, Unit) VALUES ('OTHER', 4, 'Створка', 1)");
        const QString spec = QStringLiteral("INSERT INTO OrdSpec (InvNo, DepNo, OrdNo, ElemNo, ConsNo, Artikl, Qty, "
                                            "Len, Width, Radius, GlassNo, Alp1, Alp2, Dop) VALUES ");
        insertMany(e, spec, SpecRows, [](int i) {
            return QStringLiteral("(%1, 1, %2, %3, 0, 'PROFILE-A', 1, 1.5, 0, 0, 0, 45, 45, 0)")
                .arg(1 + i / 10000)
                .arg(1 + (i / 100) % 100)
                .arg(1 + i % 100);
        });
        insertMany(e, spec, OtherRows, [](int i) {
            return QStringLiteral("(%1, 1, %2, %3, 0, 'OTHER', 1, 1.5, 0, 0, 0, 45, 45, 0)")
                .arg(1 + i / 10000)
                .arg(1 + (i / 100) % 100)
                .arg(1 + i % 100);
        });
        insertMany(e, QStringLiteral("INSERT INTO Connect (ConNo, Artikl1, Artikl2, Name) VALUES "), Connections,
                   [](int i) { return QStringLiteral("(%1, 'OTHER', 'PROFILE-A', 'Угол')").arg(i + 1); });
        t.commit();
    }
    QString next() const
    {
        return current == QStringLiteral("PROFILE-A") ? QStringLiteral("PROFILE-B") : QStringLiteral("PROFILE-A");
    }
};

Catalogue& catalogue()
{
    static Catalogue c;
    return c;
}

void BM_Rename_Service(benchmark::State& state)
{
    Catalogue& c = catalogue();
    for (auto _ : state) {
        catalogue::renameArticle(*c.engine, c.current, c.next());
        c.current = c.next();
    }
    state.counters["specRows"] =
        c.engine->scalar("SELECT COUNT(*) FROM OrdSpec WHERE Artikl=:a", {{"a", c.current}}).toDouble();
}
BENCHMARK(BM_Rename_Service)->Unit(benchmark::kMillisecond);

void BM_Rename_BareUpdates(benchmark::State& state)
{
    Catalogue& c = catalogue();
    for (auto _ : state) {
        const QVariantMap codes{{"Old", c.current}, {"New", c.next()}};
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
BENCHMARK(BM_Rename_BareUpdates)->Unit(benchmark::kMillisecond);

void BM_UsageCheck_Service(benchmark::State& state)
{
    Catalogue& c = catalogue();
    for (auto _ : state)
        if (catalogue::isArticleUsed(*c.engine, QStringLiteral("UNUSED")))
            state.SkipWithError("found in use");
}
BENCHMARK(BM_UsageCheck_Service)->Unit(benchmark::kMillisecond);

void BM_UsageCheck_BareQueries(benchmark::State& state)
{
    Catalogue& c = catalogue();
    QStringList queries;
    for (const catalogue::ArticleColumn& col : catalogue::articleColumns())
        queries << QStringLiteral("SELECT 1 FROM %1 WHERE %2=:Artikl LIMIT 1")
                       .arg(QLatin1String(col.table), QLatin1String(col.column));
    for (auto _ : state) {
        bool used = false;
        for (const QString& sql : queries)
            used = c.engine->scalar(sql, {{"Artikl", QStringLiteral("UNUSED")}}).isValid() || used;
        benchmark::DoNotOptimize(used);
    }
    state.counters["queries"] = double(queries.size());
}
BENCHMARK(BM_UsageCheck_BareQueries)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
