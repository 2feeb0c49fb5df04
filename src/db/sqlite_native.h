// Direct use of SQLite on the connection Qt's SQLite driver opened: one prepared
// statement stepped for many rows, and the online backup, which Qt does not offer.
#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QVariantList>
#include <string>
#include <vector>

typedef struct sqlite3 sqlite3;
typedef struct sqlite3_stmt sqlite3_stmt;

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

// One prepared INSERT stepped row after row with values bound straight from text, for
// rows that arrive as text (a server's COPY) and need no QVariant each.
class TextRowInserter {
public:
    enum class Type { Integer, Real, Text, HexBlob };
    // A field of a row: its text, or null.
    struct Field {
        const char* data = nullptr;
        qsizetype size = 0;
    };
    TextRowInserter(sqlite3* db, const QString& sql, std::vector<Type> types);
    ~TextRowInserter();
    TextRowInserter(const TextRowInserter&) = delete;
    TextRowInserter& operator=(const TextRowInserter&) = delete;

    // False with `failure` set when the statement could not be prepared or the row
    // not written (a field that is no number of a number column included).
    bool insert(const std::vector<Field>& fields, Failure& failure);
    bool prepared(Failure& failure) const;

private:
    sqlite3* db_;
    sqlite3_stmt* statement_ = nullptr;
    std::vector<Type> types_;
    Failure prepareFailure_;
};

// Copies the whole database of `source` into the new file `target` page by page with
// SQLite's online backup, in one step: one read snapshot, which writers of other
// connections in WAL mode do not wait for. Returns false with `failure` set.
bool backupTo(sqlite3* source, const QString& target, Failure& failure);

} // namespace velaris::db::lite
