// Rows of a catalogue table as maps of column name to value, with the column names as
// the schema spells them whatever case the engine reports, and writes by primary key.
// The connection and insert catalogues edit their rows through these.
#pragma once

#include <QString>
#include <QVariantMap>
#include <vector>

namespace velaris::db {
class Engine;
}

namespace velaris::catalogue {

using Row = QVariantMap;

// The rows of `sql` over table `table`'s columns (strings without trailing blanks).
std::vector<Row> readRows(db::Engine& engine, const char* table, const QString& sql, const QVariantMap& params = {});
// The first row, or an empty map.
Row readRow(db::Engine& engine, const char* table, const QString& sql, const QVariantMap& params = {});
// Whether a row with the key values of `row` exists.
bool rowExists(db::Engine& engine, const char* table, const Row& row);
// Deletes the row with the key values of `row`.
int deleteRow(db::Engine& engine, const char* table, const Row& row);
// Writes the non-key columns present in `row` into the row of its key.
int updateRow(db::Engine& engine, const char* table, const Row& row);

} // namespace velaris::catalogue
