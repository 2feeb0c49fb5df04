// The package tables: one SQLite file in the run's directory holding the tables a
// package carries, with the columns of the schema. Written with a rollback journal
// and closed before it is packed; read back read-only, and only after its schema was
// checked: known tables and columns alone, no views, no triggers, untrusted schema.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <map>
#include <memory>
#include <span>

#include "db/engine.h"

class QSqlQuery;

namespace velaris::exchange {

// The file of the package tables, the only file a package may hold.
inline const QString PackageDatabaseFile = QStringLiteral("WinData.db");

// Table numbers of the reference tables sent whole.
std::span<const int> systemTables();
bool isSystemTable(int tableNo);
// Table numbers of every table a package may hold.
std::span<const int> packageTables();

// Creates the package tables in `dir`. The engine is the package's; close it before packing.
std::unique_ptr<db::Engine> createPackageDatabase(const QString& dir);

// The package tables of an unpacked package, open read-only. Throws DamagedPackage
// unless the file holds only known tables with known columns and nothing else.
class PackageDatabase {
public:
    explicit PackageDatabase(const QString& dir);
    db::Engine& engine() { return *engine_; }
    bool hasTable(int tableNo) const;
    // The schema columns the package table has, in schema order.
    QStringList columns(int tableNo) const;
    int rowCount(int tableNo);

private:
    std::unique_ptr<db::Engine> engine_;
    std::map<int, QStringList> columns_;
};

// How rows are written into the target table.
enum class CopyMode {
    Insert,  // plain insert: the target holds no row of the same key
    Replace, // a row with the same key is replaced
};

// Copies rows of `table` from one engine into another: `select` returns `columns`
// (schema columns of the table) in that order, with `params`. Rows for which `keep`
// answers false are left out. Returns the rows written. Throws DbError.
qint64 copyRows(db::Engine& from, const QString& select, const QVariantMap& params, db::Engine& to, int tableNo,
                const QStringList& columns, CopyMode mode, const std::function<bool(const QSqlQuery&)>& keep = {});

// The package file attached to a working database of the local driver as schema
// "pkg", so that rows move by INSERT ... SELECT inside the engine. Attach before the
// transaction begins; the file is detached when this ends. A package from elsewhere
// is attached only after PackageDatabase checked it, with an untrusted schema.
class AttachedPackage {
public:
    AttachedPackage(db::Engine& working, const QString& dir);
    ~AttachedPackage();
    AttachedPackage(const AttachedPackage&) = delete;
    AttachedPackage& operator=(const AttachedPackage&) = delete;
    // Whether the working database can attach the package (the local driver).
    static bool possible(const db::Engine& working);

private:
    db::Engine& working_;
    QString trusted_;
};

// "INSERT INTO to (columns) SELECT columns FROM from alias WHERE where": the select
// list of `columns` prefixed by `alias`, with an upsert on the key for Replace.
QString insertSelect(int tableNo, const QStringList& columns, const QString& to, const QString& from,
                     const QString& alias, const QString& where, CopyMode mode);

// The schema column names of a table, in order.
QStringList schemaColumns(int tableNo);
QString tableName(int tableNo);

} // namespace velaris::exchange
