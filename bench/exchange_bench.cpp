// Exchange on SQLite: writing a package of 1 000 invoices with 10 products each (their
// construction and specification rows) and the reference catalogue, and reading it
// into another department's database, against copying the same rows between two
// attached SQLite files with INSERT ... SELECT; and packing the package file against
// a plain copy of the same bytes.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "db/bootstrap.h"
#include "db/engine.h"
#include "db/settings.h"
#include "exchange/exchange_run.h"
#include "exchange/package_tables.h"
#include "platform/messages.h"

using namespace velaris;
using namespace velaris::db;

namespace {

// 1000 invoices of 10 products make 10 000 products. Each gets 40 rows (1 InvSpec, 1 OrdCnstr, 8
// Ords, 8 OrdCons, 2 OrdGl, 20 OrdSpec), so these two numbers scale a sender of about 400 000
// rows.
constexpr int Invoices = 1000;
constexpr int ProductsPerInvoice = 10;
constexpr int Articles = 3000;

// Sends `count` rows as multi-row INSERT statements. `head` must end in "VALUES "; `row` returns
// one parenthesised tuple and gets the absolute index, the row's number within its statement as a
// suffix for placeholder names, and the map for bound values. A count of 0 sends nothing.
template <typename Row>
void insertMany(Engine& e, const QString& head, int count, Row row)
{
    constexpr int PerStatement = 200;
    for (int start = 0; start < count; start += PerStatement) {
        QStringList values;
        QVariantMap params;
        // The minimum shortens the last statement when `count` is no multiple of 200. Suffixes
        // restart at 0 for each statement, which is enough because `params` is new for each one
        // too.
        for (int i = start; i < std::min(count, start + PerStatement); ++i)
            values << row(i, QString::number(i - start), params);
        e.exec(head + values.join(QLatin1Char(',')), params);
    }
}

std::unique_ptr<Engine> newDatabase(const QString& dir, int department)
{
    auto engine = std::make_unique<Engine>(ConnectionTarget::parse(dir));
    engine->open();
    RecordingMessages m;
    BootstrapOptions o;
    o.employee = QStringLiteral("Бенчмарк");
    Bootstrap(*engine, m).run(o);
    // The two databases differ only in this number and their directory; both name department 1 as
    // the central one and hold the same DepChng row for the pair 2 and 1.
    writeSettingInt(*engine, key::Department, department);
    writeSettingInt(*engine, key::CentralDepartment, 1);
    engine->exec("INSERT INTO DepChng (Dep1,Dep2,SysOut,InvOut,WhsOut,WhSpOut,FinInvOut) VALUES (2,1,1,1,0,0,0)");
    return engine;
}

// The tables the package carries here, for the plain copy.
const int CopiedTables[] = {16, 18, 19, 20, 21, 22, 23, 27, 39};

struct Departments {
    // Members are destroyed in reverse order, so the engines declared below go before the
    // directories that hold their database files are removed.
    QTemporaryDir senderDir, receiverDir, temp, carrier;
    std::unique_ptr<Engine> sender, receiver;
    RecordingMessages messages;

    // Fills only the sender, department 2. The receiver keeps just what newDatabase gave it, so
    // the rows it gains later come from the package.
    Departments()
    {
        sender = newDatabase(senderDir.path(), 2);
        receiver = newDatabase(receiverDir.path(), 1);
        Engine& e = *sender;
        // One transaction spans the whole fill; without it SQLite would commit after each INSERT
        // statement, some 2 000 times.
        Transaction t(e);
        // The SQL quotes are part of the string, since it is spliced into the statement text and
        // not bound.
        const QString now = QStringLiteral("'2026-12-01 10:00:00.000'");
        insertMany(e, "INSERT INTO TypeProf (Artikl, ElementType, Name, Price, DealPrice, Ratio) VALUES ", Articles,
                   [](int i, const QString& n, QVariantMap& p) {
                       // Row 203 is the fourth of its statement: it binds a3 to "ART-203" and its
                       // tuple refers to :a3.
                       p.insert("a" + n, QStringLiteral("ART-%1").arg(i));
                       return QStringLiteral("(:a%1, 7, 'Артикул', 100, 60, 1)").arg(n);
                   });
        insertMany(
            e, "INSERT INTO Colors (ColorNo, Color, Name) VALUES ", 200,
            [](int i, const QString&, QVariantMap&) { return QStringLiteral("(%1, %2, 'Цвет')").arg(i + 100).arg(i); });
        insertMany(e, "INSERT INTO Invoices (InvNum, Department, InvState, LastUpd, Amount, ClNum) VALUES ", Invoices,
                   [&](int i, const QString&, QVariantMap&) {
                       return QStringLiteral("(%1, 2, 2, %2, 1000, 0)").arg(i + 1).arg(now);
                   });
        const int products = Invoices * ProductsPerInvoice;
        auto product = [](int i) {
            // Gives the three leading key columns: invoice, department 2, product within the
            // invoice. Index 25 becomes "3, 2, 6" and the last, 9999, becomes "1000, 2, 10", so
            // each product belongs to an invoice inserted above.
            return QStringLiteral("%1, 2, %2").arg(i / ProductsPerInvoice + 1).arg(i % ProductsPerInvoice + 1);
        };
        insertMany(
            e, "INSERT INTO InvSpec (InvNum, Department, OrdNo, Qty, Made, Price, PriceDeal, SysNo, DateUpd) VALUES ",
            products, [&](int i, const QString&, QVariantMap&) {
                return QStringLiteral("(%1, 1, 1, 500, 300, 1, %2)").arg(product(i)).arg(now);
            });
        insertMany(
            e, "INSERT INTO OrdCnstr (InvNo, DepNo, OrdNo, ConsNo, W, H) VALUES ", products,
            [&](int i, const QString&, QVariantMap&) { return QStringLiteral("(%1, 1, 1200, 1400)").arg(product(i)); });
        for (int el = 1; el <= 8; ++el) {
            insertMany(e, "INSERT INTO Ords (InvNo, DepNo, OrdNo, ElNo, ConstNo, Artikl, X1, Y1, X2, Y2) VALUES ",
                       products, [&](int i, const QString&, QVariantMap&) {
                           // arg() replaces both %2 markers at once, so element 3 also gets
                           // article ART-3.
                           return QStringLiteral("(%1, %2, 1, 'ART-%2', 0, 0, 1200, 0)").arg(product(i)).arg(el);
                       });
            insertMany(e, "INSERT INTO OrdCons (InvNo, DepNo, OrdNo, Elem1, Elem2, Code, X1, Y1, ConNo) VALUES ",
                       products, [&](int i, const QString&, QVariantMap&) {
                           // The second element is the next one in a ring: 1 goes with 2, 7 with
                           // 8, and 8 % 8 + 1 brings 8 back to 1.
                           return QStringLiteral("(%1, %2, %3, 17, 0, 0, 1)").arg(product(i)).arg(el).arg(el % 8 + 1);
                       });
        }
        for (int glass = 1; glass <= 2; ++glass)
            insertMany(e, "INSERT INTO OrdGl (InvNo, DepNo, OrdNo, GlassNo, GlPartNo, X, Y) VALUES ", products,
                       [&](int i, const QString&, QVariantMap&) {
                           return QStringLiteral("(%1, %2, 1, 600, 700)").arg(product(i)).arg(glass);
                       });
        for (int line = 1; line <= 20; ++line)
            insertMany(e,
                       "INSERT INTO OrdSpec (InvNo, DepNo, OrdNo, ElemNo, ConsNo, Artikl, Qty, Len, Width, Radius, "
                       "GlassNo, Alp1, Alp2, Dop, Price) VALUES ",
                       products, [&](int i, const QString&, QVariantMap&) {
                           // Uses articles ART-1 to ART-20, all of them among the ones inserted
                           // into TypeProf.
                           return QStringLiteral("(%1, %2, 1, 'ART-%2', 1, 1200, 0, 0, 0, 45, 45, 0, 12.5)")
                               .arg(product(i))
                               .arg(line);
                       });
        t.commit();
    }

    exchange::Installation installation(Engine& engine, int department)
    {
        return exchange::Installation{engine, messages, department, 3, 3, temp.path()};
    }

    // Undoes a reading so that the next iteration starts alike: empties the tables in CopiedTables
    // and drops the SysIni entry kept for sender 2. A table missing from that list keeps its rows
    // between iterations.
    void clearReceiver()
    {
        Transaction t(*receiver);
        for (int tableNo : CopiedTables)
            receiver->exec(QStringLiteral("DELETE FROM ") + exchange::tableName(tableNo));
        receiver->exec(QStringLiteral("DELETE FROM SysIni WHERE INIItem=:k"), {{"k", exchange::receivedKey(2)}});
        t.commit();
    }
};

Departments& departments()
{
    // Built on the first call and shared afterwards. The benchmarks call it ahead of their timed
    // loops, which keeps the long fill out of the results.
    static Departments d;
    return d;
}

void BM_Exchange_WriteAndReadPackage(benchmark::State& state)
{
    Departments& d = departments();
    exchange::Installation sender = d.installation(*d.sender, 2);
    exchange::Installation receiver = d.installation(*d.receiver, 1);
    for (auto _ : state) {
        state.PauseTiming();
        d.clearReceiver();
        state.ResumeTiming();
        // The run directory is made inside the timed part, so its cost counts, as do both the
        // writing and the reading.
        exchange::RunDirectory run(d.temp.path());
        const QString file = QDir(d.carrier.path()).filePath(exchange::PackageFileName);
        exchange::writePackage(sender, 1, true, run.step("out"), file);
        const exchange::ReadResult read = exchange::readPackage(receiver, file, run.step("in"));
        if (!read.applied)
            state.SkipWithError("package not applied");
    }
}
BENCHMARK(BM_Exchange_WriteAndReadPackage)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same rows from the sender's file into an attached empty one, table by table.
void BM_Exchange_AttachedInsertSelect(benchmark::State& state)
{
    Departments& d = departments();
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir target;
        {
            RecordingMessages quiet;
            // The inner scope destroys this engine before the sender attaches the file it created.
            auto engine = exchange::createPackageDatabase(target.path());
        }
        state.ResumeTiming();
        d.sender->exec(QStringLiteral("ATTACH DATABASE :f AS copy"),
                       {{"f", QDir(target.path()).filePath(exchange::PackageDatabaseFile)}});
        {
            Transaction t(*d.sender);
            for (int tableNo : CopiedTables) {
                const QString table = exchange::tableName(tableNo);
                // SELECT * pairs columns by position, so both databases must declare each table
                // with the same column order. Table names cannot be bound, hence the joined text.
                d.sender->exec(QStringLiteral("INSERT INTO copy.") + table + QStringLiteral(" SELECT * FROM main.") +
                               table);
            }
            t.commit();
        }
        // Must follow the commit, as SQLite refuses to detach inside a transaction, and it frees
        // the name "copy" for the next iteration's ATTACH.
        d.sender->exec(QStringLiteral("DETACH DATABASE copy"));
    }
}
BENCHMARK(BM_Exchange_AttachedInsertSelect)->Unit(benchmark::kMillisecond)->Iterations(3);

// A package's tables file as the writer leaves it, for the packing pair.
QString packageTablesFile()
{
    // Static, so both packing benchmarks work from the same file, made once by whichever runs
    // first.
    static QTemporaryDir dir;
    static bool made = false;
    if (!made) {
        Departments& d = departments();
        exchange::Installation sender = d.installation(*d.sender, 2);
        exchange::RunDirectory run(d.temp.path());
        const QString file = QDir(dir.path()).filePath(exchange::PackageFileName);
        exchange::writePackage(sender, 1, true, run.step("out"), file);
        RecordingMessages m;
        exchange::unpackToDirectory(file, dir.path(), m, [](const QString&) { return true; });
        // The package has served its purpose once unpacked; the tables file beside it is what
        // callers get.
        QFile::remove(file);
        made = true;
    }
    return QDir(dir.path()).filePath(exchange::PackageDatabaseFile);
}

void BM_Exchange_PackContainer(benchmark::State& state)
{
    const QString source = packageTablesFile();
    QTemporaryDir target;
    RecordingMessages m;
    for (auto _ : state) {
        state.PauseTiming();
        // Each iteration packs a directory of its own holding only the tables file, copied there
        // while the clock is stopped.
        QTemporaryDir work;
        QFile::copy(source, QDir(work.path()).filePath(exchange::PackageDatabaseFile));
        state.ResumeTiming();
        exchange::packDirectory(work.path(), QDir(target.path()).filePath(exchange::PackageFileName), m);
    }
    // Size of the tables file going in, not of the resulting package.
    state.counters["bytes"] = double(QFileInfo(source).size());
}
BENCHMARK(BM_Exchange_PackContainer)->Unit(benchmark::kMillisecond)->Iterations(5);

// The bytes read and written again, as cp does; QFile::copy may clone the file on a
// file system that shares blocks, which copies nothing.
void BM_Exchange_PlainFileCopy(benchmark::State& state)
{
    const QString source = packageTablesFile();
    QTemporaryDir target;
    for (auto _ : state) {
        QFile in(source);
        // Truncation lets every iteration rewrite the same target from the start.
        QFile out(QDir(target.path()).filePath(exchange::PackageFileName));
        if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            state.SkipWithError("cannot copy");
        // Blocks of 1 MiB: a file of 2.5 MiB takes three reads. Both files close at the end of the
        // loop body, so flushing the output is timed too.
        while (!in.atEnd())
            out.write(in.read(1 << 20));
    }
}
BENCHMARK(BM_Exchange_PlainFileCopy)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    // Qt's SQL drivers need an application object, and the databases are first opened while the
    // benchmarks run, so it has to exist before them.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
