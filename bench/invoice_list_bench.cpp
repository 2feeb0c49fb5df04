// The permanent invoice list: 20 000 permanent invoices, each with a client, two
// works, a payment and two products, read as the "Счета" tab reads them (the works'
// names, the paid share and the warehouse state from sub-selects of the same
// statement, every value converted for the grid), against the bare SELECT of the
// same Invoices columns. Both drivers; the server runs need VELARIS_TEST_PG
// (scripts/bench-sales runs them and prints the ratios).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QSqlQuery>
#include <map>

#include "bench_database.h"
#include "sales/invoice_list.h"

using namespace velaris;
using namespace velaris::db;
using velaris::bench::BenchDatabase;

namespace {

constexpr int Invoices = 20000;

// The databases, dropped before the application ends.
std::map<Driver, std::unique_ptr<BenchDatabase>> offices;

BenchDatabase* office(Driver driver)
{
    auto& slot = offices[driver];
    if (!slot) {
        slot = bench::makeBenchDatabase(driver, QStringLiteral("invoice_list"));
        if (!slot)
            return nullptr;
        Engine& e = *slot->engine;
        bench::seedInvoices(e, Invoices, QDateTime(QDate(2025, 1, 1), QTime(9, 0)));
        Transaction t(e);
        bench::execWithCounter(e, 2,
                               QStringLiteral("INSERT INTO DopWork (InvNo, DepNo, NameWork) SELECT i.InvNum, 1, "
                                              "CASE WHEN n.k=0 THEN 'Монтаж' ELSE 'Доставка' END FROM Invoices i, n"));
        e.exec(QStringLiteral("INSERT INTO Paymnt (InvNo, DepNo, PDate, PayDate, Amnt, Curency, Ratio) "
                              "SELECT InvNum, 1, InvDate, InvDate, 100, 1, 1 FROM Invoices"));
        bench::execWithCounter(e, 2,
                               QStringLiteral("INSERT INTO InvSpec (InvNum, Department, OrdNo, Qty, Price, Made) "
                                              "SELECT i.InvNum, 1, n.k+1, 1, 500, n.k*3 FROM Invoices i, n"));
        t.commit();
        if (driver == Driver::Server)
            e.exec(QStringLiteral("ANALYZE"));
    }
    return slot.get();
}

void BM_PermanentList(benchmark::State& state, Driver driver)
{
    BenchDatabase* d = office(driver);
    if (!d) {
        state.SkipWithError("no database (VELARIS_TEST_PG unset?)");
        return;
    }
    for (auto _ : state) {
        auto rows = sales::permanentInvoices(*d->engine, false);
        benchmark::DoNotOptimize(rows.data());
        if (rows.size() != size_t(Invoices) || rows.front().works.isEmpty() || rows.front().paidShare != 10 ||
            !rows.front().issued)
            state.SkipWithError("wrong rows");
    }
}
BENCHMARK_CAPTURE(BM_PermanentList, Local, Driver::Local)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PermanentList, Server, Driver::Server)->Unit(benchmark::kMillisecond);

void BM_BareSelectOfTheSameColumns(benchmark::State& state, Driver driver)
{
    BenchDatabase* d = office(driver);
    if (!d) {
        state.SkipWithError("no database (VELARIS_TEST_PG unset?)");
        return;
    }
    for (auto _ : state) {
        QSqlQuery q =
            d->engine->query(QStringLiteral("SELECT InvNum, Department, InvN, InvDate, ClNum, TermPaym, InvState, Sp, "
                                            "Arch, Paid, FinDate, Amount, Ratio FROM Invoices WHERE InvN<>0 AND "
                                            "(:All=1 OR Arch=0) ORDER BY InvN, InvNum, Department"),
                             {{QStringLiteral("All"), 0}});
        int n = 0;
        while (q.next()) {
            for (int c = 0; c < 13; ++c)
                benchmark::DoNotOptimize(q.value(c));
            ++n;
        }
        if (n != Invoices)
            state.SkipWithError("wrong row count");
    }
}
BENCHMARK_CAPTURE(BM_BareSelectOfTheSameColumns, Local, Driver::Local)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BareSelectOfTheSameColumns, Server, Driver::Server)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    offices.clear();
    return 0;
}
