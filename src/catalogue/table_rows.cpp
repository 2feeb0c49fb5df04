/*
 * Builds SQL for catalogue tables from the schema's column list instead of naming columns by hand.
 * Reads run the caller's own SELECT and turn each record into a map. Checks, deletes and updates
 * take such a map, build the WHERE clause from its key columns through one shared helper and bind
 * the values as parameters. No state is kept between calls.
 */
#include "catalogue/table_rows.h"

#include <QStringList>

#include "db/engine.h"
#include "db/schema.h"

namespace velaris::catalogue {

namespace {

// The name must be one the schema knows, as the pointer the lookup returns is dereferenced
// directly.
const db::TableDef& tableOf(const char* table) { return *db::findTable(table); }

// "(K1=:K1) AND (K2=:K2) ..." over the table's key with the values of `row`.
QString keyCondition(const char* table, const Row& row, QVariantMap& params)
{
    QStringList parts;
    for (const db::ColumnDef& c : db::columnsOf(tableOf(table).no)) {
        if (!c.key)
            continue;
        const QString name = QLatin1String(c.name);
        // Both %1 marks take the same name, so K1 gives "(K1=:K1)", bound by the params entry K1.
        parts << QStringLiteral("(%1=:%1)").arg(name);
        params.insert(name, db::Engine::fitValue(c, row.value(name)));
    }
    return parts.join(QStringLiteral(" AND "));
}

} // namespace

std::vector<Row> readRows(db::Engine& engine, const char* table, const QString& sql, const QVariantMap& params)
{
    const auto columns = db::columnsOf(tableOf(table).no);
    std::vector<Row> rows;
    QSqlQuery q = engine.query(sql, params);
    while (q.next()) {
        Row row;
        for (const db::ColumnDef& c : columns) {
            const QVariant v = q.value(QLatin1String(c.name));
            row.insert(QLatin1String(c.name), c.kind == db::ColumnKind::Char ? QVariant(db::Engine::readString(v)) : v);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

Row readRow(db::Engine& engine, const char* table, const QString& sql, const QVariantMap& params)
{
    std::vector<Row> rows = readRows(engine, table, sql, params);
    return rows.empty() ? Row{} : rows.front();
}

bool rowExists(db::Engine& engine, const char* table, const Row& row)
{
    QVariantMap params;
    const QString where = keyCondition(table, row, params);
    return engine.scalar(QStringLiteral("SELECT 1 FROM %1 WHERE %2").arg(QLatin1String(table), where), params)
        .isValid();
}

int deleteRow(db::Engine& engine, const char* table, const Row& row)
{
    QVariantMap params;
    const QString where = keyCondition(table, row, params);
    return engine.exec(QStringLiteral("DELETE FROM %1 WHERE %2").arg(QLatin1String(table), where), params);
}

int updateRow(db::Engine& engine, const char* table, const Row& row)
{
    QVariantMap params;
    const QString where = keyCondition(table, row, params);
    QStringList sets;
    for (const db::ColumnDef& c : db::columnsOf(tableOf(table).no)) {
        const QString name = QLatin1String(c.name);
        // Keys stay out of SET because they already locate the row; columns absent from the map
        // keep their stored values.
        if (c.key || !row.contains(name))
            continue;
        sets << QStringLiteral("%1=:%1").arg(name);
        params.insert(name, db::Engine::fitValue(c, row.value(name)));
    }
    // An UPDATE with an empty SET list is invalid SQL, so nothing is sent and 0 rows are reported.
    if (sets.isEmpty())
        return 0;
    return engine.exec(QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(QLatin1String(table), sets.join(u','), where),
                       params);
}

} // namespace velaris::catalogue
