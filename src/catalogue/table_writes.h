// Steps the catalogue writers share: taking the next number of a table inside the
// write transaction, copying a row with every column of the table, and committing a
// change so that no window answers from rows read before it.
#pragma once

#include <QString>
#include <QVariantMap>

class QSqlQuery;

namespace velaris::db {
class Engine;
class Transaction;
} // namespace velaris::db

namespace velaris::catalogue {

// `maxSql` (one column: the largest number so far) + 1, or 1 for an empty table.
// Runs inside the caller's transaction, which holds `table` against other writers
// until it ends, so two workstations never take the same number.
int nextNumber(db::Engine& engine, const char* table, const QString& maxSql, const QVariantMap& params = {});

// Commits a catalogue write and tells every keeper of catalogue rows that what it
// kept is stale (catalogue/changes.h).
void commitChange(db::Transaction& transaction);

// Inserts a copy of the current row of `source` (a SELECT * of table `tableNo`) with
// the columns of `changes` replaced.
void copyRow(db::Engine& engine, int tableNo, const QSqlQuery& source, const QVariantMap& changes);

} // namespace velaris::catalogue
