/*
 * Gathers rows for one table in a flat list of values and writes them in chunks. The column
 * definitions give that list its row width, so they may change only while it is empty. Both forms
 * of add() end in the same queue, which is flushed when a chunk fills, when the column set changes
 * or on finish(). Rows after the last full chunk reach the table only through finish().
 */
#include "db/batch_insert.h"

#include <algorithm>

namespace velaris::db {

namespace {

// Longer statements gain nothing more: the round trip is already shared by enough rows.
constexpr int MaxChunkRows = 1000;

} // namespace

BatchInsert::BatchInsert(Engine& engine, const QString& table, const QStringList& columns) : engine_(engine)
{
    table_ = findTable(table.toUtf8().constData());
    if (!table_)
        throw DbError(DbError::Kind::TableAbsent, QStringLiteral("Таблица ") + table + QStringLiteral(" не описана"));
    if (!columns.isEmpty())
        useColumns(columns);
}

void BatchInsert::useColumns(const QStringList& columns)
{
    // Names are resolved into a local list first, so an unknown name throws with the previous
    // columns still in place.
    const auto all = columnsOf(table_->no);
    std::vector<const ColumnDef*> defs;
    for (const QString& name : columns) {
        const auto it = std::find_if(all.begin(), all.end(), [&name](const ColumnDef& c) {
            return name.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0;
        });
        if (it == all.end())
            throw DbError(DbError::Kind::Other, QStringLiteral("Неизвестный столбец таблицы ") +
                                                    QLatin1String(table_->name) + QStringLiteral(": ") + name);
        defs.push_back(&*it);
    }
    columns_ = columns;
    defs_ = std::move(defs);
}

int BatchInsert::chunkRows() const
{
    // With 8 columns and a limit of 999 parameters, 999 / 8 gives 124 rows; the clamp keeps at
    // least one row per chunk.
    const int perRow = std::max<int>(1, int(defs_.size()));
    return std::clamp(engine_.maxParameters() / perRow, 1, MaxChunkRows);
}

void BatchInsert::add(const QVariantMap& row)
{
    // A map yields keys and values in the same sorted key order, so the names taken here line up
    // with row.values() below.
    const QStringList names = row.keys();
    if (names.size() != columns_.size() ||
        !std::equal(names.begin(), names.end(), columns_.begin(),
                    [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; })) {
        // Must come before useColumns(): the waiting values can only be split into rows by the old
        // width.
        flush();
        useColumns(names);
    }
    add(row.values());
}

void BatchInsert::add(const QVariantList& values)
{
    if (values.size() != qsizetype(defs_.size()))
        throw DbError(DbError::Kind::Other,
                      QStringLiteral("Число значений не равно числу столбцов таблицы ") + QLatin1String(table_->name));
    for (qsizetype i = 0; i < values.size(); ++i)
        pending_ << Engine::fitValue(*defs_[size_t(i)], values[i]);
    if (pending_.size() / qsizetype(defs_.size()) >= chunkRows())
        flush();
}

// The statement text for `rows` rows of the columns.
QString BatchInsert::statement(qsizetype rows) const
{
    QString sql = QStringLiteral("INSERT INTO ") + QLatin1String(table_->name) + QStringLiteral(" (");
    for (const ColumnDef* c : defs_)
        sql += QLatin1String(c->name) + QLatin1Char(',');
    sql.chop(1);
    sql += QStringLiteral(") VALUES ");
    int mark = 0;
    for (qsizetype r = 0; r < rows; ++r) {
        sql += QLatin1Char('(');
        // Marks number on across rows: with 2 columns, the second row takes 2 and 3.
        for (size_t c = 0; c < defs_.size(); ++c)
            sql += engine_.positionalMark(mark++) + QLatin1Char(',');
        sql.back() = QLatin1Char(')');
        sql += QLatin1Char(',');
    }
    sql.chop(1);
    return sql;
}

void BatchInsert::flush()
{
    if (pending_.isEmpty())
        return;
    const int width = int(defs_.size());
    const qsizetype rows = pending_.size() / width;
    QVariantList values;
    // Empties the queue before the write, so rows of a failed statement are not sent again by a
    // later flush.
    values.swap(pending_);
    // SQLite has no round trip to save: one prepared statement stepped per row is its
    // fastest form (a statement of many rows costs it more to bind).
    if (engine_.driver() == Driver::Local)
        engine_.execRows(statement(1), width, values);
    else
        engine_.execPositional(statement(rows), values);
    // Reached only when the write did not throw.
    written_ += rows;
}

qint64 BatchInsert::finish()
{
    flush();
    return written_;
}

} // namespace velaris::db
