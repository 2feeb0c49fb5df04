// Statistics of a year: 10 000 permanent invoices with two products, one payment and
// a hundred OrdSpec rows each (1 000 000 rows, a fifth of them accessories), a tenth
// completed. The whole "Пересчитать" (every line of "Счета и изделия" and the
// payments text) against the sum of the bare aggregate queries behind it, each run
// once. Both drivers; the server runs need VELARIS_TEST_PG (scripts/bench-sales).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QSqlQuery>
#include <QSqlRecord>
#include <map>

#include "bench_database.h"
#include "sales/statistics.h"

using namespace velaris;
using namespace velaris::db;
using velaris::bench::BenchDatabase;

namespace {

// The check in BM_Recalculate spells this number out in the expected first line, so the two have
// to change together.
constexpr int Invoices = 10000;
constexpr int OrdSpecPerInvoice = 100;

// The queries take the start as included and the end as excluded: an invoice of 31 December 2025,
// 23:59 counts, one of 1 January 2026, 00:00 does not.
const sales::Period Year{QDateTime(QDate(2025, 1, 1), QTime(0, 0)), QDateTime(QDate(2026, 1, 1), QTime(0, 0))};

std::map<Driver, std::unique_ptr<BenchDatabase>> offices; // dropped before the application ends

// Creates and seeds the database of a driver at its first use and returns the same one later. When
// no database can be made the slot stays null, and the caller skips its benchmark.
BenchDatabase* office(Driver driver)
{
    auto& slot = offices[driver];
    if (!slot) {
        slot = bench::makeBenchDatabase(driver, QStringLiteral("statistics"));
        if (!slot)
            return nullptr;
        Engine& e = *slot->engine;
        bench::seedInvoices(e, Invoices, QDateTime(QDate(2025, 1, 1), QTime(9, 0)));
        // The rows are written in one transaction, so more than a million inserted rows cost a
        // single commit.
        Transaction t(e);
        // Invoices 10, 20, 30 and so on are completed on their own date, which puts their
        // completion in the same period as their issue.
        e.exec(QStringLiteral("UPDATE Invoices SET FinDate=InvDate WHERE InvNum % 10 = 0"));
        bench::execWithCounter(e, 2,
                               QStringLiteral("INSERT INTO InvSpec (InvNum, Department, OrdNo, Qty, Price, S, Made) "
                                              "SELECT i.InvNum, 1, n.k, 1, 400, 1.5, 0 FROM Invoices i, n"));
        // The currency follows the parity of the number, 1 for invoice 10 and 2 for invoice 11, so
        // the payments have two currency codes to be grouped by.
        e.exec(QStringLiteral("INSERT INTO Paymnt (InvNo, DepNo, PDate, PayDate, Amnt, Curency, Ratio) "
                              "SELECT InvNum, 1, InvDate, InvDate, 500, 1 + InvNum % 2, 1 FROM Invoices"));
        // The counter k is split into product and element: k = 49 gives OrdNo 1, ElemNo 49, and k
        // = 50 gives OrdNo 2, ElemNo 0. Multiples of 5 get Dop = 1 and form the accessories.
        bench::execWithCounter(
            e, OrdSpecPerInvoice,
            QStringLiteral("INSERT INTO OrdSpec (InvNo, DepNo, OrdNo, ElemNo, ConsNo, Artikl, Qty, Len, Width, Radius, "
                           "GlassNo, Alp1, Alp2, Dop, Price, TotQty, Sqr) SELECT i.InvNum, 1, 1 + n.k / 50, n.k % 50, "
                           "0, 'ART', 1, 1000, 0, 0, 0, 0, 0, CASE WHEN n.k % 5 = 0 THEN 1 ELSE 0 END, 2.5, 2, 0 "
                           "FROM Invoices i, n"));
        t.commit();
        // Gathers planner statistics after the bulk load; without them the first queries could be
        // planned as if the tables were still small.
        e.exec(QStringLiteral("ANALYZE"));
    }
    return slot.get();
}

// Times the two library calls behind the recalculation together, so the result compares with the
// sum of the bare queries in BM_BareAggregateQueries.
void BM_Recalculate(benchmark::State& state, Driver driver)
{
    BenchDatabase* d = office(driver);
    if (!d) {
        state.SkipWithError("no database (VELARIS_TEST_PG unset?)");
        return;
    }
    for (auto _ : state) {
        const QStringList lines = sales::statisticsLines(*d->engine, Year);
        const QString payments = sales::paymentsReceived(*d->engine, Year.from, Year.to);
        benchmark::DoNotOptimize(payments.size());
        // A fast but wrong result must not pass as a timing, so the number of lines and the
        // invoice count are checked. The size is tested first, which keeps front() off an empty
        // list.
        if (lines.size() != 9 || lines.front() != QStringLiteral("Количество выписанных счетов: 10000"))
            state.SkipWithError(qPrintable(QStringLiteral("wrong lines: ") + lines.join(QLatin1Char('|'))));
    }
}
BENCHMARK_CAPTURE(BM_Recalculate, Local, Driver::Local)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Recalculate, Server, Driver::Server)->Unit(benchmark::kMillisecond);

// The aggregates of the lines and the payments text, each once, written out by hand.
void BM_BareAggregateQueries(benchmark::State& state, Driver driver)
{
    BenchDatabase* d = office(driver);
    if (!d) {
        state.SkipWithError("no database (VELARIS_TEST_PG unset?)");
        return;
    }
    // Both shared endings close with an open WHERE clause, so a query can add its own condition by
    // appending AND.
    const QString written = QStringLiteral(" FROM Invoices i WHERE i.InvN<>0 AND i.InvDate>=:Dat1 AND i.InvDate<:Dat2");
    const QString products =
        QStringLiteral(" FROM InvSpec s JOIN Invoices i ON i.InvNum=s.InvNum AND i.Department=s.Department "
                       "WHERE i.InvN<>0 AND i.InvDate>=:Dat1 AND i.InvDate<:Dat2");
    // The figure to read is the last column of each query. Ratio<>0 stands wherever a sum divides
    // by the rate, because PostgreSQL raises an error on division by zero where SQLite yields
    // NULL.
    const QStringList queries{
        QStringLiteral("SELECT COUNT(*)") + written,
        QStringLiteral("SELECT SUM(s.Qty)") + products + QStringLiteral(" AND s.OrdNo<>0"),
        QStringLiteral("SELECT SUM(s.Qty * s.S)") + products,
        QStringLiteral("SELECT COUNT(*) FROM Invoices WHERE InvN<>0 AND FinDate>=:Dat1 AND FinDate<:Dat2"),
        QStringLiteral("SELECT SUM(s.Price * s.Qty / i.Ratio)") + products + QStringLiteral(" AND i.Ratio<>0"),
        QStringLiteral("SELECT SUM(o.Price * o.TotQty) FROM OrdSpec o JOIN Invoices i ON i.InvNum=o.InvNo AND "
                       "i.Department=o.DepNo WHERE o.Dop>0 AND i.InvN<>0 AND i.InvDate>=:Dat1 AND i.InvDate<:Dat2"),
        QStringLiteral("SELECT SUM((i.DiscountPcnt / 100 * i.Amount + i.DiscountAbs) / i.Ratio)") + written +
            QStringLiteral(" AND i.Ratio<>0"),
        QStringLiteral("SELECT SUM(i.Amount / i.Ratio)") + written + QStringLiteral(" AND i.Ratio<>0"),
        QStringLiteral("SELECT c.CurShortName, SUM(p.Amnt) FROM Paymnt p LEFT JOIN Curency c ON c.Curency=p.Curency "
                       "WHERE p.PayDate>=:Dat1 AND p.PayDate<:Dat2 GROUP BY c.CurShortName"),
    };
    // One map serves the whole list, which works because each of the nine queries names both Dat1
    // and Dat2. A query added without one of them would need its own map.
    const QVariantMap period{{QStringLiteral("Dat1"), Year.from}, {QStringLiteral("Dat2"), Year.to}};
    for (auto _ : state) {
        double total = 0;
        for (const QString& sql : queries) {
            QSqlQuery q = d->engine->query(sql, period);
            // The last column is index 0 for the single aggregates and index 1 for the payments by
            // currency. A SUM over no rows is NULL and adds 0.
            while (q.next())
                total += q.value(q.record().count() - 1).toDouble();
        }
        benchmark::DoNotOptimize(total);
    }
}
// Registered after BM_Recalculate, so a full run finds the local database already seeded.
BENCHMARK_CAPTURE(BM_BareAggregateQueries, Local, Driver::Local)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BareAggregateQueries, Server, Driver::Server)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Closes the databases while app still exists; the map itself is destroyed only after main has
    // returned.
    offices.clear();
    return 0;
}
