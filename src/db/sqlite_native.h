// Direct use of SQLite on the connection Qt's SQLite driver opened: one prepared
// statement stepped for many rows, and the online backup, which Qt does not offer.
#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

typedef struct sqlite3 sqlite3;

namespace velaris::db::lite {

struct Failure {
    QString code; // the extended result code, as Qt's driver reports it
    QString text;
};

// The SQLite connection behind an open QSQLITE connection, or nullptr.
sqlite3* connectionOf(const QSqlDatabase& database);

// Prepares `sql` (one row's statement with `width` "?" marks) once and runs it for each
// row of `values` (row after row). Returns the rows written, or -1 with `failure` set
// at the first failing row.
int execRows(sqlite3* db, const QString& sql, int width, const QVariantList& values, Failure& failure);

// Copies the whole database of `source` into the new file `target` page by page with
// SQLite's online backup, in one step: one read snapshot, which writers of other
// connections in WAL mode do not wait for. Returns false with `failure` set.
bool backupTo(sqlite3* source, const QString& target, Failure& failure);

} // namespace velaris::db::lite
