// The package tables: creation, the checked read-only opening, and row copies
// between the working database and the package.
#include "exchange/package_tables.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>

#include "db/backup.h"
#include "db/bootstrap_tables.h"
#include "exchange/container.h"
#include "platform/messages.h"

namespace velaris::exchange {

namespace {

// Blankfr, Connect, Conspec, Curency, ArtChn, Furndet, FurnSpc, FurnStmt, FurnType,
// DepChng, SysProf, TypeEl, TypeProf, Vkladka, VklSpec, Colors, TypSch.
constexpr int SystemTableList[] = {1, 4, 5, 6, 8, 12, 13, 14, 15, 17, 25, 26, 27, 29, 30, 39, 44};

// Clients, Docs, DopWork, Invoices, InvSpec, OrdCnstr, OrdCons, OrdGl, Ords, OrdSpec,
// SysIni, Whs, MoveWhs, SpcMvWh, InvDocs, InvParam, DelDocs, Paymnt and the system list.
constexpr int PackageTableList[] = {3, 7, 9, 16, 18, 19, 20, 21, 22, 23, 24, 31, 32, 33, 34, 35, 43, 45,
                                    1, 4, 5, 6,  8,  12, 13, 14, 15, 17, 25, 26, 27, 29, 30, 39, 44};

// The engine comes back unopened, so each caller picks the mode: createPackageDatabase opens it
// with Create, PackageDatabase with ReadOnly.
std::unique_ptr<db::Engine> localEngine(const QString& dir)
{
    db::ConnectionTarget target;
    target.driver = db::Driver::Local;
    target.path = dir;
    return std::make_unique<db::Engine>(target);
}

// Table numbers start at 1 while the array starts at 0, so table 1 is element 0. Nothing checks
// the range here: the number must be one of the schema's.
const db::TableDef& tableDef(int tableNo) { return db::tables()[tableNo - 1]; }

// Gives the key columns in schema order, or an empty list for a table without a key, which
// onConflict then treats as a plain insert.
QStringList keyColumns(int tableNo)
{
    QStringList keys;
    for (const db::ColumnDef& c : db::columnsOf(tableNo))
        if (c.key)
            keys << QString::fromLatin1(c.name);
    return keys;
}

// The lookup result is dereferenced unchecked, so the name must be a schema column of this table.
// Lists from schemaColumns or PackageDatabase::columns meet that.
const db::ColumnDef& columnDef(int tableNo, const QString& name)
{
    return *db::findColumn(tableNo, name.toLatin1().constData());
}

// The upsert clause of a Replace copy: a row with the same key takes the new values.
QString onConflict(int tableNo, const QStringList& columns, CopyMode mode)
{
    // With key A and columns A, B the clause is " ON CONFLICT (A) DO UPDATE SET B=excluded.B",
    // where excluded is the row that was to be inserted. Without a key there is nothing to
    // conflict on, so even Replace adds no clause.
    const QStringList keys = keyColumns(tableNo);
    if (mode != CopyMode::Replace || keys.isEmpty())
        return {};
    // Only listed columns are updated, so a column the package lacks keeps its value in an
    // existing row. If every listed column is a key, the list stays empty and DO NOTHING is used,
    // as UPDATE SET needs at least one assignment.
    QStringList updates;
    for (const QString& c : columns)
        if (!keys.contains(c))
            updates << c + QStringLiteral("=excluded.") + c;
    return QStringLiteral(" ON CONFLICT (") + keys.join(QLatin1Char(',')) + QStringLiteral(") DO ") +
           (updates.isEmpty() ? QStringLiteral("NOTHING") : QStringLiteral("UPDATE SET ") + updates.join(','));
}

// The marks are positional: mark i stands for columns[i], and copyRows binds by that index.
QString insertStatement(int tableNo, const QStringList& columns, CopyMode mode)
{
    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    return QStringLiteral("INSERT INTO ") + tableName(tableNo) + QStringLiteral(" (") + columns.join(QLatin1Char(',')) +
           QStringLiteral(") VALUES (") + marks.join(QLatin1Char(',')) + QLatin1Char(')') +
           onConflict(tableNo, columns, mode);
}

} // namespace

std::span<const int> systemTables() { return SystemTableList; }
bool isSystemTable(int tableNo) { return std::ranges::find(SystemTableList, tableNo) != std::end(SystemTableList); }
std::span<const int> packageTables() { return PackageTableList; }

QString tableName(int tableNo) { return QString::fromLatin1(tableDef(tableNo).name); }

QStringList schemaColumns(int tableNo)
{
    QStringList names;
    for (const db::ColumnDef& c : db::columnsOf(tableNo))
        names << QString::fromLatin1(c.name);
    return names;
}

std::unique_ptr<db::Engine> createPackageDatabase(const QString& dir)
{
    auto engine = localEngine(dir);
    engine->open(db::OpenMode::Create);
    // One file alone: no write-ahead log beside it when it is packed.
    engine->query(QStringLiteral("PRAGMA journal_mode=DELETE"));
    // A work file: made anew when a run fails, so it needs no flush to the disk.
    engine->query(QStringLiteral("PRAGMA synchronous=OFF"));
    RecordingMessages quiet;
    // The builder reports into a local object, so creating the work tables shows the user nothing.
    db::TableBuilder builder(*engine, quiet);
    db::Transaction transaction(*engine);
    for (int tableNo : PackageTableList)
        engine->exec(builder.createStatement(tableDef(tableNo)));
    transaction.commit();
    return engine;
}

// Works in two passes: first every object in the file must be a known table or an index on one,
// then every column must be known. Only after that does a table enter columns_, which the other
// methods answer from. A database error on the way becomes DamagedPackage, so an unreadable file
// and a database error in the checks look the same to the caller.
PackageDatabase::PackageDatabase(const QString& dir) : engine_(localEngine(dir))
{
    try {
        engine_->open(db::OpenMode::ReadOnly);
        // Before the schema is read: its SQL may not call functions with side effects.
        engine_->query(QStringLiteral("PRAGMA trusted_schema=OFF"));
        engine_->query(QStringLiteral("PRAGMA query_only=ON"));
        QSqlQuery objects = engine_->query(QStringLiteral("SELECT type, name, tbl_name FROM sqlite_master"));
        std::vector<std::pair<int, QString>> tables;
        while (objects.next()) {
            const QString type = objects.value(0).toString();
            // For an index, tbl_name is the table it belongs to, so an index is judged by its
            // table. A trigger on a known table also carries that table's name, which is why the
            // type is tested as well.
            const QString table = objects.value(2).toString();
            const db::TableDef* def = db::findTable(table.toLatin1().constData());
            // Being in the schema is not enough: a table outside PackageTableList is refused too.
            const bool known = def && std::ranges::find(PackageTableList, def->no) != std::end(PackageTableList);
            if ((type != QLatin1String("table") && type != QLatin1String("index")) || !known) {
                qWarning("package: %s %s refused", qPrintable(type), qPrintable(objects.value(1).toString()));
                throw DamagedPackage();
            }
            if (type == QLatin1String("table"))
                tables.emplace_back(def->no, table);
        }
        for (const auto& [tableNo, name] : tables) {
            QStringList present;
            for (const db::ColumnInfo& c : engine_->columns(name)) {
                // An unknown column refuses the package, but a missing one does not: it is just
                // left out of the list built below.
                if (!db::findColumn(tableNo, c.name.toLatin1().constData())) {
                    qWarning("package: column %s.%s refused", qPrintable(name), qPrintable(c.name));
                    throw DamagedPackage();
                }
                // SQLite compares column names without regard to case, so both sides are lowered
                // before they are compared.
                present << c.name.toLower();
            }
            // Takes the schema's order and spelling, whatever the file uses: with schema columns
            // A, B, C and a file holding c, a, the list is A, C.
            QStringList ordered;
            for (const QString& c : schemaColumns(tableNo))
                if (present.contains(c.toLower()))
                    ordered << c;
            columns_[tableNo] = ordered;
        }
    } catch (const db::DbError& e) {
        qWarning("package tables: %s", qPrintable(e.text()));
        throw DamagedPackage();
    }
}

bool PackageDatabase::hasTable(int tableNo) const { return columns_.count(tableNo) > 0; }

// A table missing from the package gives an empty list, which cannot form a valid statement, so
// ask hasTable before building one.
QStringList PackageDatabase::columns(int tableNo) const
{
    auto it = columns_.find(tableNo);
    return it == columns_.end() ? QStringList() : it->second;
}

int PackageDatabase::rowCount(int tableNo) { return hasTable(tableNo) ? engine_->rowCount(tableName(tableNo)) : 0; }

AttachedPackage::AttachedPackage(db::Engine& working, const QString& dir) : working_(working)
{
    // Kept for the working database's own schema, which is trusted.
    QSqlQuery trusted = working_.query(QStringLiteral("PRAGMA trusted_schema"));
    trusted_ = trusted.next() ? trusted.value(0).toString() : QStringLiteral("1");
    working_.query(QStringLiteral("PRAGMA trusted_schema=OFF"));
    // The path is bound as a parameter, so quotes in a directory name cannot break the statement.
    working_.exec(QStringLiteral("ATTACH DATABASE :File AS pkg"), {{"File", QDir(dir).filePath(PackageDatabaseFile)}});
    working_.query(QStringLiteral("PRAGMA pkg.synchronous=OFF"));
}

// A transaction using pkg must have ended before this runs, since SQLite will not detach a
// database in use. Database errors are only logged, because an exception leaving a destructor
// would end the program.
AttachedPackage::~AttachedPackage()
{
    try {
        working_.exec(QStringLiteral("DETACH DATABASE pkg"));
        working_.query(QStringLiteral("PRAGMA trusted_schema=") + (trusted_ == QLatin1String("0") ? "0" : "1"));
    } catch (const db::DbError& e) {
        qWarning("package: detach: %s", qPrintable(e.text()));
    }
}

// ATTACH is a statement of SQLite, so with another driver rows have to travel through copyRows.
bool AttachedPackage::possible(const db::Engine& working) { return working.driver() == db::Driver::Local; }

// For columns A, B, alias r and the condition 1=1 this gives "INSERT INTO pkg.T (A,B) SELECT
// r.A,r.B FROM T r WHERE 1=1". The condition must not be empty: besides completing the statement,
// WHERE keeps SQLite from reading the ON of an upsert as a join condition.
QString insertSelect(int tableNo, const QStringList& columns, const QString& to, const QString& from,
                     const QString& alias, const QString& where, CopyMode mode)
{
    QStringList selected;
    for (const QString& c : columns)
        selected << alias + QLatin1Char('.') + c;
    return QStringLiteral("INSERT INTO ") + to + QStringLiteral(" (") + columns.join(QLatin1Char(',')) +
           QStringLiteral(") SELECT ") + selected.join(QLatin1Char(',')) + QStringLiteral(" FROM ") + from +
           QLatin1Char(' ') + alias + QStringLiteral(" WHERE ") + where + onConflict(tableNo, columns, mode);
}

// Opens no transaction itself: rows written before a failure stay until the caller's transaction
// rolls them back.
qint64 copyRows(db::Engine& from, const QString& select, const QVariantMap& params, db::Engine& to, int tableNo,
                const QStringList& columns, CopyMode mode, const std::function<bool(const QSqlQuery&)>& keep)
{
    std::vector<const db::ColumnDef*> defs;
    for (const QString& c : columns)
        defs.push_back(&columnDef(tableNo, c));
    QSqlQuery source = from.query(select, params);
    QSqlQuery insert(to.database());
    if (!insert.prepare(insertStatement(tableNo, columns, mode)))
        throw db::DbError(db::DbError::Kind::Other, insert.lastError().text());
    qint64 rows = 0;
    while (source.next()) {
        if (keep && !keep(source))
            continue;
        // Binding goes by position, so the select must return its values in the order of
        // `columns`; a different order would put values under the wrong names.
        for (int i = 0; i < int(defs.size()); ++i)
            insert.bindValue(i, db::Engine::fitValue(*defs[i], db::portableValue(source.value(i), defs[i]->kind)));
        if (!insert.exec())
            throw db::DbError(db::DbError::Kind::Other,
                              tableName(tableNo) + QStringLiteral(": ") + insert.lastError().databaseText());
        ++rows;
    }
    // next() returns false both at the end and on a read error. Without this check a broken read
    // would pass for a shorter table.
    if (source.lastError().isValid())
        throw db::DbError(db::DbError::Kind::Other, source.lastError().text());
    return rows;
}

} // namespace velaris::exchange
