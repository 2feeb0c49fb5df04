// Rows written into one table in as few round trips as the engine allows: on
// PostgreSQL a multi-row INSERT … VALUES (…),(…) with bound parameters per chunk (within
// the protocol's parameter limit), one round trip each; on SQLite one prepared
// statement stepped for every row of a chunk.
//
//   db::BatchInsert ords(engine, "Ords");
//   for (...) ords.add({{"InvNo", 1}, {"ElNo", n}, ...});
//   ords.finish();  // inside the caller's transaction
//
// Rows wait in memory until a chunk is full or finish() is called; rows not
// finished are dropped with the object (a failed save writes nothing more).
#pragma once

#include "db/engine.h"

#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <vector>

namespace velaris::db {

class BatchInsert {
public:
    // `table` is one of the schema list; strings are cut to their column's size as
    // insertRow does. Columns come from the first row added by name, or are given here
    // for rows added as value lists.
    BatchInsert(Engine& engine, const QString& table, const QStringList& columns = {});
    BatchInsert(const BatchInsert&) = delete;
    BatchInsert& operator=(const BatchInsert&) = delete;

    // A row by column name. A row with another set of columns than the rows before
    // it writes those first and starts a chunk of its own.
    void add(const QVariantMap& row);
    // A row as values in the order of the columns.
    void add(const QVariantList& values);
    // Writes the rows still waiting; returns the rows written since construction.
    qint64 finish();

    // Rows per statement for this table's columns (a chunk).
    int chunkRows() const;

private:
    void useColumns(const QStringList& columns);
    void flush();
    QString statement(qsizetype rows) const;

    Engine& engine_;
    const TableDef* table_ = nullptr;
    QStringList columns_;
    std::vector<const ColumnDef*> defs_;
    QVariantList pending_; // values of the waiting rows, row after row
    qint64 written_ = 0;
};

} // namespace velaris::db
