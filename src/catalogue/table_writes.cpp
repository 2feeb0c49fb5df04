/*
 * Gives catalogue writers a number for a new row, copies a row with chosen changes, and announces
 * a change once it is committed.
 */
#include "catalogue/table_writes.h"

#include <QSqlQuery>

#include "catalogue/changes.h"
#include "db/engine.h"
#include "db/schema.h"

namespace velaris::catalogue {

int nextNumber(db::Engine& engine, const char* table, const QString& maxSql, const QVariantMap& params)
{
    if (!engine.inTransaction())
        throw db::DbError(db::DbError::Kind::Other, QStringLiteral("Нет начатой транзакции"));
    // SQLite's write transaction already excludes other writers.
    if (engine.driver() == db::Driver::Server)
        engine.exec(QStringLiteral("LOCK TABLE %1 IN EXCLUSIVE MODE").arg(QLatin1String(table)));
    // MAX over no rows gives NULL, which reads as 0, so the first number is 1; a maximum of 41
    // gives 42.
    return engine.scalar(maxSql, params).toInt() + 1;
}

void commitChange(db::Transaction& transaction)
{
    // If the commit throws, the change is not announced.
    transaction.commit();
    markChanged();
}

void copyRow(db::Engine& engine, int tableNo, const QSqlQuery& source, const QVariantMap& changes)
{
    QVariantMap row;
    for (const db::ColumnDef& c : db::columnsOf(tableNo)) {
        const QString name = QLatin1String(c.name);
        row.insert(name, source.value(name));
    }
    for (auto it = changes.begin(); it != changes.end(); ++it)
        row.insert(it.key(), it.value());
    // Table numbers count from 1, the list from 0.
    engine.insertRow(QLatin1String(db::tables()[tableNo - 1].name), row);
}

} // namespace velaris::catalogue
