// The permanent invoice list on SQLite: 20 000 permanent invoices, each with a client,
// two works, two payments and two products, read as the "Счета" tab reads them (the
// works' names, the paid share and the warehouse state from grouped sub-selects of
// the same statement), against the bare SELECT of the same Invoices columns.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <memory>

#include "db/bootstrap.h"
#include "db/engine.h"
#include "platform/messages.h"
#include "sales/invoice_list.h"

using namespace velaris;
using namespace velaris::db;

namespace {

constexpr int Invoices = 20000;

struct Office {
    QTemporaryDir dir;
    std::unique_ptr<Engine> engine;

    Office()
    {
        engine = std::make_unique<Engine>(ConnectionTarget::parse(dir.path()));
        engine->open();
        RecordingMessages m;
        BootstrapOptions o;
        o.employee = QStringLiteral("Продавец");
        Bootstrap(*engine, m).run(o);
        Engine& e = *engine;
        Transaction t(e);
        for (int c = 1; c <= 500; ++c)
            e.exec(QStringLiteral("INSERT INTO Clients (ClNum, ClDep, ClName) VALUES (:c, 1, :n)"),
                   {{QStringLiteral("c"), c}, {QStringLiteral("n"), QStringLiteral("Клиент %1").arg(c)}});
        const QDateTime day(QDate(2026, 1, 1), QTime(9, 0));
        for (int i = 1; i <= Invoices; ++i) {
            const QVariantMap k{{QStringLiteral("i"), i},
                                {QStringLiteral("c"), i % 500 + 1},
                                {QStringLiteral("d"), day.addSecs(i * 60)}};
            e.exec(
                QStringLiteral("INSERT INTO Invoices (InvNum, Department, InvN, InvDate, ClNum, Amount, Ratio, Paid, "
                               "InvState, Sp, Arch, TermPaym) VALUES (:i, 1, :i, :d, :c, 1000, 1, 0, 0, 0, 0, 0)"),
                k);
            e.exec(QStringLiteral(
                       "INSERT INTO DopWork (InvNo, DepNo, NameWork) VALUES (:i, 1, 'Монтаж'), (:i, 1, 'Доставка')"),
                   k);
            e.exec(QStringLiteral("INSERT INTO Paymnt (InvNo, DepNo, PDate, Amnt, Curency, Ratio) VALUES "
                                  "(:i, 1, :d, 100, 1, 1)"),
                   k);
            e.exec(QStringLiteral("INSERT INTO InvSpec (InvNum, Department, OrdNo, Qty, Price, Made) VALUES "
                                  "(:i, 1, 1, 1, 500, 0), (:i, 1, 2, 1, 500, 3)"),
                   k);
        }
        t.commit();
    }
};

Office& office()
{
    static Office o;
    return o;
}

void BM_PermanentList(benchmark::State& state)
{
    Engine& e = *office().engine;
    for (auto _ : state) {
        auto rows = sales::permanentInvoices(e, false);
        benchmark::DoNotOptimize(rows.data());
        if (rows.size() != size_t(Invoices))
            state.SkipWithError("wrong row count");
    }
}
BENCHMARK(BM_PermanentList)->Unit(benchmark::kMillisecond);

void BM_BareSelectOfTheSameColumns(benchmark::State& state)
{
    Engine& e = *office().engine;
    for (auto _ : state) {
        QSqlQuery q =
            e.query(QStringLiteral("SELECT InvNum, Department, InvN, InvDate, ClNum, TermPaym, InvState, Sp, "
                                   "Arch, Paid, FinDate, Amount, Ratio FROM Invoices WHERE InvN<>0 AND Arch=0 "
                                   "ORDER BY InvN, InvNum, Department"));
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
BENCHMARK(BM_BareSelectOfTheSameColumns)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
