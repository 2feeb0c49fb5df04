// Bootstrap on SQLite against the engine alone: creating a new database against the
// sqlite3 shell running the same DDL and statements in one transaction, and
// rebuilding a 100 000-row OrdSpec against a bare INSERT INTO ... SELECT.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "db/bootstrap.h"
#include "db/engine.h"
#include "db/schema.h"
#include "platform/messages.h"

using namespace velaris;
using namespace velaris::db;

namespace {

constexpr int OrdSpecRows = 100000;

// Wraps a string as an SQL literal, doubling inner quotes: O'Neil becomes 'O''Neil'.
QString sqlLiteral(const QString& s)
{
    QString q = s;
    q.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

// Everything "Создать" writes into a new database, as one script.
QString creationScript(Engine& engine)
{
    // The builder is used here only to produce the CREATE TABLE text; the script itself is run
    // elsewhere, by the shell.
    RecordingMessages m;
    TableBuilder builder(engine, m);
    QStringList sql{QStringLiteral("PRAGMA journal_mode=WAL;"), QStringLiteral("PRAGMA synchronous=NORMAL;"),
                    QStringLiteral("BEGIN IMMEDIATE;")};
    for (const TableDef& t : tables())
        sql << builder.createStatement(t) + QLatin1Char(';');
    // Table numbers start at 1 while the list starts at 0, hence the minus one: tableNo 1 is
    // tables()[0]. Indexes follow the tables they refer to.
    for (const IndexDef& i : indexes())
        sql << QStringLiteral("CREATE INDEX %1 ON %2 (%3);")
                   .arg(QLatin1String(i.name), QLatin1String(tables()[i.tableNo - 1].name), QLatin1String(i.columns));
    for (const UpgradeStatement& u : upgradeStatements())
        sql << QString::fromUtf8(u.sql) + QLatin1Char(';');
    sql << QStringLiteral("INSERT INTO Employer (EmployName, Department, ChangeCac, NewInv, PayInv, OtherInv, Whs) "
                          "VALUES ('Иванов', 1, 1, 1, 1, 1, 1);");
    for (const QString& key : {QStringLiteral("Отдел"), QStringLiteral("Главный отдел"), QStringLiteral("Версия"),
                               QStringLiteral("Версия: тип")})
        sql << QStringLiteral(
                   "INSERT INTO SysIni (INIItem, INIInt, INIDate) VALUES (%1, 1, '2026-01-01 00:00:00.000');")
                   .arg(sqlLiteral(key));
    sql << QStringLiteral("COMMIT;");
    return sql.join(QLatin1Char('\n'));
}

// Only making the directory is left out of the time. The engine and the directory are locals of
// the loop body, so closing the one and deleting the other happen with the clock running.
void BM_CreateDatabase_Bootstrap(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        state.ResumeTiming();
        Engine engine(ConnectionTarget::parse(dir.path()));
        engine.open();
        RecordingMessages m;
        BootstrapOptions o;
        o.employee = QStringLiteral("Иванов");
        if (Bootstrap(engine, m).run(o) != BootstrapResult::Done)
            state.SkipWithError("bootstrap failed");
    }
}
BENCHMARK(BM_CreateDatabase_Bootstrap)->Unit(benchmark::kMillisecond);

void BM_CreateDatabase_Sqlite3Shell(benchmark::State& state)
{
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (shell.isEmpty()) {
        state.SkipWithError("sqlite3 shell not installed (scripts/install-deps)");
        return;
    }
    // A scratch database lends its engine to the script builder. The script is made once before
    // the loop, so its making is not measured.
    QTemporaryDir scratch;
    Engine scratchEngine(ConnectionTarget::parse(scratch.path()));
    scratchEngine.open();
    const QByteArray script = creationScript(scratchEngine).toUtf8();
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        state.ResumeTiming();
        QProcess p;
        p.start(shell, {QDir(dir.path()).filePath(QStringLiteral("WinData.db"))});
        p.write(script);
        // End of input is what makes the shell quit; with the channel left open the endless wait
        // on the next line would never return.
        p.closeWriteChannel();
        p.waitForFinished(-1);
        // The check runs off the clock. A normal exit says only that the shell did not crash, so
        // the result is tested too: the script's own INSERTs fill Employer and SysIni, and the six
        // Unit rows show that the upgrade statements ran as well.
        state.PauseTiming();
        Engine check(ConnectionTarget::parse(dir.path()));
        check.open();
        if (p.exitStatus() != QProcess::NormalExit || check.rowCount(QStringLiteral("Unit")) != 6)
            state.SkipWithError("the sqlite3 shell did not create the database");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CreateDatabase_Sqlite3Shell)->Unit(benchmark::kMillisecond);

// A database whose OrdSpec lacks TotQty and holds `OrdSpecRows` rows.
struct OldOrdSpec {
    // Must stay before engine, which takes its path on construction and, being destroyed first,
    // closes before the directory goes.
    QTemporaryDir dir;
    Engine engine{ConnectionTarget::parse(dir.path())};
    OldOrdSpec()
    {
        engine.open();
        RecordingMessages m;
        BootstrapOptions o;
        o.employee = QStringLiteral("Иванов");
        // Creates the whole current schema; OrdSpec alone is then dropped and made again in its
        // older shape.
        Bootstrap(engine, m).run(o);
        engine.dropTable(QStringLiteral("OrdSpec"));
        // The old table is derived from the current column list, so a column added to the schema
        // appears here too, and only TotQty is missing.
        QStringList cols, keys;
        for (const ColumnDef& c : columnsOf(findTable("OrdSpec")->no)) {
            if (QLatin1String(c.name) == QLatin1String("TotQty"))
                continue;
            cols << QLatin1String(c.name) + QLatin1Char(' ') + engine.typeName(c.kind, c.size) +
                        (c.key ? QStringLiteral(" NOT NULL") : QString());
            if (c.key)
                keys << QLatin1String(c.name);
        }
        engine.exec(QStringLiteral("CREATE TABLE OrdSpec (") + cols.join(',') + QStringLiteral(",PRIMARY KEY(") +
                    keys.join(',') + QStringLiteral("))"));
        // For i = 1234 the row gets InvNo 1234/400 = 3, OrdNo (1234/40) % 10 = 0 and ElemNo 1234 %
        // 40 = 34. The three together determine i, so no two rows share them. The last i is 99999,
        // which gives InvNo 249.
        Transaction t(engine);
        // Rows spread over invoices and products, as a real specification is.
        engine.exec(
            QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < %1) "
                           "INSERT INTO OrdSpec (InvNo, DepNo, OrdNo, ElemNo, ConsNo, Artikl, Qty, Len, Width, Radius, "
                           "GlassNo, Alp1, Alp2, Dop, Price, Sqr) SELECT i / 400, 1, (i / 40) % 10, i % 40, 0, "
                           "'ART-' || (i % 997), 1 + i % 3, 500 + i % 1500, 0, 0, 0, 45, 45, 0, 12.5, 0 FROM n")
                .arg(OrdSpecRows));
        t.commit();
    }
};

void BM_RebuildOrdSpec_Bootstrap(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        // A fresh old database for every pass, because a rebuilt table already has TotQty and
        // leaves nothing to measure.
        OldOrdSpec db;
        RecordingMessages m;
        TableBuilder builder(db.engine, m);
        state.ResumeTiming();
        if (!builder.rebuild(*findTable("OrdSpec")))
            state.SkipWithError("rebuild failed");
        // The row count is compared off the clock, so a rebuild that drops rows fails instead of
        // looking fast.
        state.PauseTiming();
        if (db.engine.rowCount(QStringLiteral("OrdSpec")) != OrdSpecRows)
            state.SkipWithError("rows lost");
        state.ResumeTiming();
    }
}
// The count is fixed because the library picks it from measured time, which leaves out the 100 000
// rows filled before each pass.
BENCHMARK(BM_RebuildOrdSpec_Bootstrap)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_RebuildOrdSpec_BareInsertSelect(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        OldOrdSpec db;
        RecordingMessages m;
        TableBuilder builder(db.engine, m);
        // Renaming the old table and creating the new one are done untimed, leaving just the copy
        // and its commit to be measured.
        db.engine.renameTable(QStringLiteral("OrdSpec"), TempTable);
        db.engine.exec(builder.createStatement(*findTable("OrdSpec")));
        QStringList cols;
        // The INSERT names no columns, so this list has to follow the column order of the new
        // table. TotQty does not exist in the old one and is given as 0.
        for (const ColumnDef& c : columnsOf(findTable("OrdSpec")->no))
            cols << (QLatin1String(c.name) == QLatin1String("TotQty") ? QStringLiteral("0") : QLatin1String(c.name));
        const QString copy =
            QStringLiteral("INSERT INTO OrdSpec SELECT ") + cols.join(',') + QStringLiteral(" FROM ") + TempTable;
        state.ResumeTiming();
        Transaction t(db.engine);
        db.engine.exec(copy);
        t.commit();
    }
}
BENCHMARK(BM_RebuildOrdSpec_BareInsertSelect)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

// No database outlives its benchmark here, as each is a local of its function, so there is nothing
// to release before app ends.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
