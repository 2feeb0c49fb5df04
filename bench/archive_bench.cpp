// Moving 1 000 invoices to the archive: a working database of 2 000 invoices with
// products, works, construction rows, specification rows and a payment each (about
// 64 rows an invoice), the first 1 000 moved to a local archive by "Перенести в
// архив", against copying the same rows of the eleven tables with INSERT ... SELECT
// between the two files attached to one SQLite connection. scripts/bench-sales
// prints the ratio.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>

#include "bench_database.h"
#include "sales/invoice_archive.h"

using namespace velaris;
using namespace velaris::db;
using velaris::bench::BenchDatabase;

namespace {

// Invoices are numbered from 1 without gaps, so the counter inserts below can take their numbers
// straight from the Invoices table.
constexpr int Invoices = 2000;
// Both benchmarks pick their rows by this number: one lists the keys 1..1000, the other filters on
// a number <= 1000. It must not exceed Invoices, or the check on the moved count fails.
constexpr int Moved = 1000;

// Members are destroyed in reverse order, so the archive engine closes before its temporary
// directory is removed.
struct Office {
    std::unique_ptr<BenchDatabase> working;
    QTemporaryDir archiveDir;
    std::unique_ptr<Engine> archive;
    RecordingMessages messages;
};
std::unique_ptr<Office> office; // dropped before the application ends

// Builds the data on the first call and hands back the same object afterwards, so both benchmarks
// work on one pair of files and the filling is paid for once, outside the timed loops.
Office& theOffice()
{
    if (office)
        return *office;
    office = std::make_unique<Office>();
    office->working = bench::makeBenchDatabase(Driver::Local, QStringLiteral("archive"));
    Engine& e = *office->working->engine;
    bench::seedInvoices(e, Invoices, QDateTime(QDate(2025, 1, 1), QTime(9, 0)));
    // One transaction covers all the inserts below. Each invoice gets 2 + 2 + 16 + 2 + 40 + 1 rows
    // from them, which with its own row makes 64.
    Transaction t(e);
    bench::execWithCounter(e, 2,
                           QStringLiteral("INSERT INTO InvSpec (InvNum, Department, OrdNo, Qty, Price, S, Made) "
                                          "SELECT i.InvNum, 1, n.k + 1, 1, 400, 1.5, 0 FROM Invoices i, n"));
    bench::execWithCounter(e, 2,
                           QStringLiteral("INSERT INTO DopWork (InvNo, DepNo, NameWork) SELECT i.InvNum, 1, "
                                          "CASE WHEN n.k=0 THEN 'Монтаж' ELSE 'Доставка' END FROM Invoices i, n"));
    // The counter is split into product and element: k = 11 gives OrdNo 1 + 11/8 = 2 and ElNo 11 %
    // 8 = 3, so each of the two products has elements 0..7.
    bench::execWithCounter(e, 16,
                           QStringLiteral("INSERT INTO Ords (InvNo, DepNo, OrdNo, ElNo, ConstNo, Artikl, X1) SELECT "
                                          "i.InvNum, 1, 1 + n.k / 8, n.k % 8, 1, 'PROF', 100 FROM Invoices i, n"));
    bench::execWithCounter(e, 2,
                           QStringLiteral("INSERT INTO OrdGl (InvNo, DepNo, OrdNo, GlassNo, GlPartNo, X, Y) SELECT "
                                          "i.InvNum, 1, n.k + 1, 1, 0, 10, 20 FROM Invoices i, n"));
    // The same split with 20 lines a product: k = 25 gives OrdNo 2 and ElemNo 5.
    bench::execWithCounter(
        e, 40,
        QStringLiteral("INSERT INTO OrdSpec (InvNo, DepNo, OrdNo, ElemNo, ConsNo, Artikl, Qty, Len, Width, Radius, "
                       "GlassNo, Alp1, Alp2, Dop, Price, TotQty, Sqr) SELECT i.InvNum, 1, 1 + n.k / 20, n.k % 20, 0, "
                       "'ART', 1, 1000, 0, 0, 0, 0, 0, 0, 2.5, 2, 0 FROM Invoices i, n"));
    e.exec(QStringLiteral("INSERT INTO Paymnt (InvNo, DepNo, PDate, PayDate, Amnt, Curency, Ratio) "
                          "SELECT InvNum, 1, InvDate, InvDate, 500, 1, 1 FROM Invoices"));
    t.commit();
    office->archive = sales::openInvoiceArchive(office->archiveDir.path(), office->messages);
    return *office;
}

std::vector<sales::InvoiceKey> movedKeys()
{
    std::vector<sales::InvoiceKey> keys;
    for (int i = 1; i <= Moved; ++i)
        keys.push_back({i, 1});
    return keys;
}

// Each pass times the move out and then, with the clock stopped, moves the invoices back, so the
// next pass finds them in the working database again.
void BM_MoveToArchive(benchmark::State& state)
{
    Office& o = theOffice();
    Engine& working = *o.working->engine;
    for (auto _ : state) {
        const int moved = sales::moveInvoices(working, working, *o.archive, movedKeys(), std::nullopt, o.messages);
        state.PauseTiming();
        if (moved != Moved)
            state.SkipWithError("not every invoice moved");
        // Source and destination change places here, while the first argument stays the working
        // engine.
        sales::moveInvoices(working, *o.archive, working, movedKeys(), std::nullopt, o.messages);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MoveToArchive)->Unit(benchmark::kMillisecond);

// The yardstick: a plain Qt connection to the working file with the archive attached, bypassing
// Engine. It only copies, so the working rows stay and only the archive has to be emptied between
// passes.
void BM_InsertSelectBetweenAttachedFiles(benchmark::State& state)
{
    Office& o = theOffice();
    QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench_raw"));
    raw.setDatabaseName(QDir(o.working->target.path).filePath(QStringLiteral("WinData.db")));
    raw.open();
    {
        // The query lives in an inner block because it must be gone before the connection is
        // closed and removed.
        QSqlQuery q(raw);
        q.exec(QStringLiteral("ATTACH DATABASE '%1' AS arc")
                   .arg(QDir(o.archiveDir.path()).filePath(QStringLiteral("WinData.db"))));
        for (auto _ : state) {
            // One transaction spans the tables, so the cost of a commit is paid once a pass and
            // not once a table.
            q.exec(QStringLiteral("BEGIN IMMEDIATE"));
            for (const char* table : sales::ArchiveTables) {
                const QString t = QString::fromLatin1(table);
                // These two tables name their key columns InvNum and Department, the others InvNo
                // and DepNo.
                const bool invoices = t == QLatin1String("Invoices") || t == QLatin1String("InvSpec");
                const QString where = invoices ? QStringLiteral(" WHERE InvNum<=%1 AND Department=1")
                                               : QStringLiteral(" WHERE InvNo<=%1 AND DepNo=1");
                // SELECT * matches columns by position, so both files must have them in the same
                // order.
                if (!q.exec(QStringLiteral("INSERT INTO arc.") + t + QStringLiteral(" SELECT * FROM main.") + t +
                            where.arg(Moved)))
                    state.SkipWithError(qPrintable(q.lastError().text()));
            }
            q.exec(QStringLiteral("COMMIT"));
            state.PauseTiming();
            // Untimed. Without it the next pass would insert the same rows a second time.
            for (const char* table : sales::ArchiveTables)
                q.exec(QStringLiteral("DELETE FROM arc.") + QString::fromLatin1(table));
            state.ResumeTiming();
        }
        q.exec(QStringLiteral("DETACH DATABASE arc"));
    }
    raw.close();
    // Drops the last handle to the connection, since Qt warns when a connection is removed while
    // still in use.
    raw = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("bench_raw"));
}
BENCHMARK(BM_InsertSelectBetweenAttachedFiles)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The global would otherwise outlive app, which is a local of main, and close its databases
    // without an application.
    office.reset();
    return 0;
}
