// Backup and restore against each engine's own tools, side by side in one run, on
// SQLite and (when VELARIS_TEST_PG names a server) on PostgreSQL:
//   backup of VELARIS_BENCH_ROWS OrdSpec rows (default 1 000 000): backupDatabase
//   against SQLite's online backup API and against pg_dump -Fc;
//   restore of 100 000 rows: restoreDatabase against ATTACH + INSERT … SELECT and
//   against pg_restore --clean.
// `peak_MB` is the resident memory a run added at its peak (the kernel's high-water
// mark, reset before the run), so a table read whole shows here.
#include <benchmark/benchmark.h>

#include "bench_database.h"
#include "gui_bench_main.h"
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>

#include "db/backup.h"
#include "db/bootstrap.h"
#include "db/engine.h"
#include "db/schema.h"
#include "db/sqlite_native.h"
#include "platform/messages.h"

using namespace velaris;

namespace {

// Resident memory in kB: the current size and the peak since the last reset.
long statusKb(const char* field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLong();
    return 0;
}

struct PeakMemory {
    PeakMemory()
    {
        QFile reset(QStringLiteral("/proc/self/clear_refs"));
        if (reset.open(QIODevice::WriteOnly))
            reset.write("5");
        base = statusKb("VmRSS:");
    }
    double addedMb() const { return std::max(0L, statusKb("VmHWM:") - base) / 1024.0; }
    long base;
};

qint64 benchRows()
{
    return qEnvironmentVariableIsSet("VELARIS_BENCH_ROWS") ? qEnvironmentVariableIntValue("VELARIS_BENCH_ROWS")
                                                           : 1000000;
}
constexpr qint64 RestoreRows = 100000;
// What a backup of any size may add to the program's memory at its peak.
constexpr double MemoryLimitMb = 64;

// Made on first use, closed (and the server databases dropped) before the program ends.
std::unique_ptr<bench::BenchDatabase> databases[4]; // [server][restore]

void closeDatabases()
{
    for (auto& d : databases)
        d.reset();
}

// OrdSpec rows of 1 000 products of 20 × 50 lines each, made by the engine itself.
void fill(db::Engine& engine, qint64 rows)
{
    const QString columns = "InvNo, DepNo, OrdNo, ElemNo, ConsNo, Artikl, Qty, Len, Width, Radius, GlassNo, Alp1, "
                            "Alp2, Dop, Price, Sqr, TotQty";
    const QString values = "i/1000 + 1, 1, (i%1000)/50 + 1, i%50 + 1, 0, 'ART-' || (i%300), 1 + i%3, "
                           "i%2500 + 0.5, 0, 0, 0, 45, 90, 0, 12.34, 0, (1 + i%3) * (i%2500 + 0.5)";
    if (engine.driver() == db::Driver::Local)
        engine.exec("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                    QString::number(rows - 1) + ") INSERT INTO OrdSpec (" + columns + ") SELECT " + values + " FROM n");
    else
        engine.exec("INSERT INTO OrdSpec (" + columns + ") SELECT " + values + " FROM generate_series(0, " +
                    QString::number(rows - 1) + ") AS n(i)");
}

// Null when the server is asked for and none is named.
bench::BenchDatabase* database(bool server, bool restore)
{
    const int slot = (server ? 2 : 0) + (restore ? 1 : 0);
    static bool tried[4] = {};
    if (!tried[slot]) {
        tried[slot] = true;
        databases[slot] = bench::makeBenchDatabase(server ? db::Driver::Server : db::Driver::Local,
                                                   restore ? QStringLiteral("restore") : QStringLiteral("backup"));
        if (databases[slot]) {
            fill(*databases[slot]->engine, restore ? RestoreRows : benchRows());
            if (server)
                databases[slot]->engine->exec("ANALYZE");
        }
    }
    return databases[slot].get();
}

QStringList serverArguments(const bench::BenchDatabase* d)
{
    const db::ConnectionTarget& t = d->engine->target();
    return {"-h", t.host(), "-p", QString::number(t.port()), "-U", t.user};
}

void runTool(benchmark::State& state, const QString& program, const QStringList& arguments)
{
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        state.SkipWithError((program + ": " + QString::fromLocal8Bit(p.readAllStandardError())).toStdString().c_str());
}

#define REQUIRE_DATABASE(d)                                                                                            \
    if (!(d)) {                                                                                                        \
        state.SkipWithError("no PostgreSQL server (VELARIS_TEST_PG)");                                                 \
        return;                                                                                                        \
    }

void Backup(benchmark::State& state, bool server)
{
    bench::BenchDatabase* d = database(server, false);
    REQUIRE_DATABASE(d);
    QTemporaryDir archive;
    double peak = 0;
    for (auto _ : state) {
        PeakMemory memory;
        const db::BackupResult r = db::backupDatabase(*d->engine, archive.path());
        peak = std::max(peak, memory.addedMb());
        if (!r.complete())
            state.SkipWithError(db::backupReport(r).toStdString().c_str());
    }
    state.counters["peak_MB"] = peak;
    state.counters["rows"] = double(benchRows());
    if (peak >= MemoryLimitMb)
        state.SkipWithError("the backup's peak memory passed 64 MB");
}

// SQLite's own online backup of the same file, nothing checked.
void SqliteBackupApi(benchmark::State& state)
{
    bench::BenchDatabase* d = database(false, false);
    QTemporaryDir archive;
    for (auto _ : state) {
        const QString file = QDir(archive.path()).filePath("copy.db");
        QFile::remove(file);
        db::lite::Failure failure;
        if (!db::lite::backupTo(db::lite::connectionOf(d->engine->database()), file, failure))
            state.SkipWithError(failure.text.toStdString().c_str());
    }
}

void PgDumpCustom(benchmark::State& state)
{
    bench::BenchDatabase* d = database(true, false);
    REQUIRE_DATABASE(d);
    QTemporaryDir archive;
    for (auto _ : state)
        runTool(state, "pg_dump",
                serverArguments(d) +
                    QStringList{"-Fc", "-f", QDir(archive.path()).filePath("dump"), "-d", d->serverDatabase});
}

void Restore(benchmark::State& state, bool server)
{
    bench::BenchDatabase* d = database(server, true);
    REQUIRE_DATABASE(d);
    QTemporaryDir archive;
    if (!db::backupDatabase(*d->engine, archive.path()).complete()) {
        state.SkipWithError("no archive");
        return;
    }
    double peak = 0;
    for (auto _ : state) {
        PeakMemory memory;
        const db::RestoreResult r = db::restoreDatabase(*d->engine, archive.path());
        peak = std::max(peak, memory.addedMb());
        state.counters["rows"] = double(r.rows);
    }
    state.counters["peak_MB"] = peak;
}

// Every table replaced from the attached archive by plain INSERT … SELECT in one
// transaction: what SQLite does with no value checked.
void AttachInsertSelect(benchmark::State& state)
{
    bench::BenchDatabase* d = database(false, true);
    QTemporaryDir archive;
    if (!db::backupDatabase(*d->engine, archive.path()).complete()) {
        state.SkipWithError("no archive");
        return;
    }
    db::Engine& e = *d->engine;
    for (auto _ : state) {
        e.exec("ATTACH DATABASE :f AS a", {{"f", db::localDatabaseFile(archive.path())}});
        {
            db::Transaction tx(e);
            for (const db::TableDef& t : db::tables()) {
                QStringList names;
                for (const db::ColumnDef& c : db::columnsOf(t.no))
                    names << QString::fromLatin1(c.name);
                const QString table = QString::fromLatin1(t.name);
                e.exec("DELETE FROM main." + table);
                e.exec("INSERT INTO main." + table + " (" + names.join(',') + ") SELECT " + names.join(',') +
                       " FROM a." + table);
            }
            tx.commit();
        }
        e.exec("DETACH DATABASE a");
    }
}

void PgRestoreClean(benchmark::State& state)
{
    bench::BenchDatabase* d = database(true, true);
    REQUIRE_DATABASE(d);
    QTemporaryDir archive;
    const QString dump = QDir(archive.path()).filePath("dump");
    runTool(state, "pg_dump", serverArguments(d) + QStringList{"-Fc", "-f", dump, "-d", d->serverDatabase});
    d->engine->close(); // pg_restore --clean drops the tables this connection would hold
    for (auto _ : state)
        runTool(state, "pg_restore",
                serverArguments(d) +
                    QStringList{"--clean", "--if-exists", "--single-transaction", "-d", d->serverDatabase, dump});
    d->engine->open();
}

BENCHMARK_CAPTURE(Backup, sqlite, false)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(SqliteBackupApi)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(Backup, postgres, true)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(PgDumpCustom)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK_CAPTURE(Restore, sqlite, false)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(AttachInsertSelect)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(Restore, postgres, true)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(PgRestoreClean)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv) { return velaris::bench::RunWithGuiApplication(argc, argv, closeDatabases); }
