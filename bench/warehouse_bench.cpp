// Warehouse on SQLite: posting an issue note of 50 products (2 500 lines) into a stock
// of 5 000 articles with 200 000 posted lines, against the bare UPDATE of the note's
// lines plus the bare grouped INSERT ... SELECT rebuild of Whs; and "Заполнить" of an
// order over the 5 000 articles with its grouped queries, against the same values read
// with one query per article and quantity over a tenth of the articles (its counter:
// the statements sent).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <memory>

#include "db/bootstrap.h"
#include "db/engine.h"
#include "db/settings.h"
#include "platform/messages.h"
#include "warehouse/component_orders.h"
#include "warehouse/posting.h"
#include "warehouse/stock_notes.h"

using namespace velaris;
using namespace velaris::db;

namespace {

// The per-article benchmark takes its sample size from this number, and the products draw their
// articles from the same range.
constexpr int Articles = 5000;
constexpr int Receipts = 40; // × 5 000 lines = 200 000 posted lines
constexpr int Products = 50;
constexpr int ArticlesPerProduct = 50;

// Pads the number to five digits: article(42) is "ART-00042".
QString article(int i) { return QStringLiteral("ART-%1").arg(i, 5, 10, QLatin1Char('0')); }

// Rows written many at a time: `row(i, n)` gives the VALUES group of row i with its
// parameters suffixed by n.
template <typename Row>
void insertMany(Engine& e, const QString& head, int count, Row row)
{
    // Bounds the number of bound parameters, which SQLite limits per statement: 200 TypeProf rows
    // with two parameters each bind 400, and 5000 rows go out in 25 statements.
    constexpr int PerStatement = 200;
    for (int start = 0; start < count; start += PerStatement) {
        QStringList values;
        QVariantMap params;
        // The suffix restarts at 0 in each statement, so row 203 binds a3 in a fresh map. The
        // min() shortens the last statement when count is not a multiple of 200.
        for (int i = start; i < std::min(count, start + PerStatement); ++i)
            values << row(i, QString::number(i - start), params);
        e.exec(head + values.join(QLatin1Char(',')), params);
    }
}

// The stock shared by the four benchmarks. They run one after another on the same data, so a
// benchmark that changes the balances has to put them back.
struct Stock {
    // Declared before the engine and therefore destroyed after it: the connection closes before
    // the directory is deleted.
    QTemporaryDir dir;
    std::unique_ptr<Engine> engine;
    // MoveNo of the issue note that the posting benchmarks post and take back.
    int issue = 0;
    warehouse::Order order;

    Stock()
    {
        engine = std::make_unique<Engine>(ConnectionTarget::parse(dir.path()));
        engine->open();
        RecordingMessages m;
        BootstrapOptions o;
        o.employee = QStringLiteral("Кладовщик");
        Bootstrap(*engine, m).run(o);
        Engine& e = *engine;
        // One transaction for the whole seed, more than 200 000 rows, instead of a commit per
        // statement.
        Transaction t(e);
        insertMany(e, QStringLiteral("INSERT INTO TypeProf (Artikl, ElementType, Name, Unit, Pack1, Pack2) VALUES "),
                   Articles, [](int i, const QString& n, QVariantMap& p) {
                       p.insert("a" + n, article(i));
                       p.insert("n" + n, QStringLiteral("Артикул %1").arg(i));
                       return QStringLiteral("(:a%1, 7, :n%1, 1, 6, 0)").arg(n);
                   });
        // Receipt 1 is dated 89 days ago and receipt 40 is dated 50 days ago. The lines are
        // inserted already posted, 10 pieces each, so an article ends with 40 * 10 = 400 in stock.
        for (int r = 1; r <= Receipts; ++r) {
            e.exec(QStringLiteral("INSERT INTO MoveWhs (MoveNo, WhsNo, NaklNo, MovDate, Prihod, Proved) "
                                  "VALUES (:m, 1, :m, :d, 1, 1)"),
                   {{"m", r}, {"d", sqlTimestamp(QDate::currentDate().addDays(-90 + r).startOfDay())}});
            insertMany(e,
                       QStringLiteral("INSERT INTO SpcMvWh (MoveNo, WhsNo, InvNo, DepNo, OrdNo, Artikl, Artikl1, "
                                      "QtyIn, QtyOut, Proved) VALUES "),
                       Articles, [r](int i, const QString& n, QVariantMap& p) {
                           // One parameter fills both Artikl and Artikl1, as the placeholder
                           // appears twice in the row.
                           p.insert("a" + n, article(i));
                           return QStringLiteral("(%1, 1, 0, 0, 0, :a%2, :a%2, 10, 0, 1)").arg(r).arg(n);
                       });
        }
        // InvState 2 and a nonzero InvN, with Made = 1 on the products below, let these rows pass
        // the conditions of both OrdSpec look-ups in BM_FillOrder_QueryPerArticle.
        e.exec(QStringLiteral(
            "INSERT INTO Invoices (InvNum, Department, InvState, TermPaym, InvN) VALUES (1, 1, 2, 1, 1)"));
        for (int p = 1; p <= Products; ++p) {
            e.exec(QStringLiteral("INSERT INTO InvSpec (InvNum, Department, OrdNo, Qty, Made) VALUES (1, 1, :o, 2, 1)"),
                   {{"o", p}});
            insertMany(e,
                       QStringLiteral("INSERT INTO OrdSpec (InvNo, DepNo, OrdNo, ElemNo, ConsNo, Artikl, Qty, Len, "
                                      "Width, Radius, GlassNo, Alp1, Alp2, Dop, TotQty) VALUES "),
                       ArticlesPerProduct, [p](int i, const QString& n, QVariantMap& v) {
                           // Within a product the 50 articles differ, since 13 * 49 = 637 is less
                           // than 5000. Product 1 starts at article 97; for product 50, i = 12
                           // gives 5006 and wraps to article 6.
                           v.insert("a" + n, article((p * 97 + i * 13) % Articles));
                           return QStringLiteral("(1, 1, %1, %2, 0, :a%3, 1, 0, 0, 0, 0, 0, 0, 0, 1.25)")
                               .arg(p)
                               .arg(i + 1)
                               .arg(n);
                       });
        }
        t.commit();
        // The receipts were inserted as posted without going through postNote, so the balances in
        // Whs have to be built from them here.
        warehouse::rebuildBalances(e);
        issue = warehouse::createNote(e, false, QStringLiteral("Кладовщик")).MoveNo;
        for (int p = 1; p <= Products; ++p)
            warehouse::addProduct(e, issue, {1, 1, p});
        order = warehouse::createOrder(e, 1);
    }
    // Counts the lines that addProduct really put on the note; the posting benchmark reports it as
    // its counter.
    int lines() { return engine->scalar("SELECT COUNT(*) FROM SpcMvWh WHERE MoveNo=:m", {{"m", issue}}).toInt(); }
};

Stock& stock()
{
    // Built at the first call, which happens inside main after QCoreApplication exists; Qt's SQL
    // drivers need that object. A global would be constructed before it.
    static Stock s;
    return s;
}

// The note is posted under the clock and taken back with the clock paused, so each pass starts
// from an unposted note.
void BM_PostIssueNote_Service(benchmark::State& state)
{
    Stock& s = stock();
    for (auto _ : state) {
        if (!warehouse::postNote(*s.engine, s.issue, true).posted)
            state.SkipWithError("not posted");
        state.PauseTiming();
        warehouse::unpostNote(*s.engine, s.issue);
        state.ResumeTiming();
    }
    state.counters["lines"] = s.lines();
}
BENCHMARK(BM_PostIssueNote_Service)->Unit(benchmark::kMillisecond);

// The same effect on lines and balances in plain SQL. The note's lines are marked first because
// the rebuild sums posted lines alone: marked later, they would be missing from Whs.
void BM_PostIssueNote_BareUpdateAndRebuild(benchmark::State& state)
{
    Stock& s = stock();
    Engine& e = *s.engine;
    for (auto _ : state) {
        e.begin();
        e.exec("UPDATE SpcMvWh SET Proved=1 WHERE MoveNo=:m", {{"m", s.issue}});
        // Whs is emptied and refilled in the same transaction as the update, so no other
        // connection sees it empty.
        e.exec("DELETE FROM Whs");
        e.exec("INSERT INTO Whs (WhsNo, Artikl, TotQty) SELECT WhsNo, Artikl, SUM(QtyIn-QtyOut) FROM SpcMvWh "
               "WHERE Proved>0 GROUP BY WhsNo, Artikl");
        e.commit();
        state.PauseTiming();
        // Takes the note back untimed. The flags are cleared before the rebuild, so the balances
        // return to the receipts alone and the next pass meets the same stock.
        e.exec("UPDATE SpcMvWh SET Proved=0 WHERE MoveNo=:m", {{"m", s.issue}});
        warehouse::rebuildBalances(e);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PostIssueNote_BareUpdateAndRebuild)->Unit(benchmark::kMillisecond);

warehouse::OrderInputs inputs() { return {QDate::currentDate().addMonths(-2), 10, QDateTime::currentDateTime()}; }

// Refills the one order of the shared stock in each pass, reading and writing included.
void BM_FillOrder_GroupedQueries(benchmark::State& state)
{
    Stock& s = stock();
    for (auto _ : state)
        warehouse::fillOrder(*s.engine, s.order, inputs());
    // Sent: seven grouped reads (articles, stock, reserve, other orders, demand, first
    // receipts, article data), one delete and one insert per 200 lines.
}
BENCHMARK(BM_FillOrder_GroupedQueries)->Unit(benchmark::kMillisecond);

// The same quantities asked article by article, as a form reading each line's
// look-ups would: five queries per article, over a tenth of the articles (the whole
// catalogue takes minutes).
constexpr int PerArticleSample = Articles / 10;

// Times reading alone, for 500 of the 5000 articles: multiply by ten before comparing with the
// grouped variant, which also writes the order's lines.
void BM_FillOrder_QueryPerArticle(benchmark::State& state)
{
    Stock& s = stock();
    Engine& e = *s.engine;
    // Each query binds just :a. The second and fourth multiply TotQty by the product quantity
    // unless Dop is set: a seeded row counts 1.25 * 2 = 2.5. The second also leaves out products
    // with Made of 3 or more and invoices with InvState above 2, taking NULL as 0.
    const QStringList lookups{
        "SELECT SUM(TotQty) FROM Whs WHERE Artikl=:a",
        "SELECT SUM(s.TotQty * CASE WHEN s.Dop>0 THEN 1 ELSE p.Qty END) FROM OrdSpec s JOIN InvSpec p ON "
        "p.InvNum=s.InvNo AND p.Department=s.DepNo AND p.OrdNo=s.OrdNo JOIN Invoices i ON i.InvNum=p.InvNum AND "
        "i.Department=p.Department WHERE s.Artikl=:a AND COALESCE(p.Made,0)<3 AND COALESCE(i.InvState,0)<=2 AND "
        "(i.InvState=2 OR i.TermPaym>0 OR i.InvN<>0)",
        "SELECT SUM(s.Qty) FROM OrdWhsSp s JOIN OrdWhs o ON o.WhOrdNo=s.WhOrdNo AND o.DepNo=s.DepNo WHERE "
        "s.Artikl=:a AND COALESCE(o.Mad,0)=0",
        "SELECT SUM(s.TotQty * CASE WHEN s.Dop>0 THEN 1 ELSE p.Qty END) FROM OrdSpec s JOIN InvSpec p ON "
        "p.InvNum=s.InvNo AND p.Department=s.DepNo AND p.OrdNo=s.OrdNo JOIN Invoices i ON i.InvNum=p.InvNum AND "
        "i.Department=p.Department WHERE s.Artikl=:a AND (i.TermPaym>0 OR i.InvN<>0)",
        "SELECT MIN(m.MovDate) FROM SpcMvWh l JOIN MoveWhs m ON m.MoveNo=l.MoveNo WHERE m.Prihod>0 AND l.Artikl=:a",
    };
    for (auto _ : state) {
        // Adds up unlike quantities, so the total means nothing; it keeps the reads from being
        // optimized away.
        double sink = 0;
        for (int i = 0; i < PerArticleSample; ++i)
            for (const QString& sql : lookups)
                sink += e.scalar(sql, {{"a", article(i)}}).toDouble();
        benchmark::DoNotOptimize(sink);
    }
    // Five look-ups for 500 articles make 2500 statements.
    state.counters["statements"] = double(lookups.size()) * PerArticleSample;
}
// Fixed at one pass, because the library would otherwise choose the number of iterations itself
// and repeat a slow run.
BENCHMARK(BM_FillOrder_QueryPerArticle)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
