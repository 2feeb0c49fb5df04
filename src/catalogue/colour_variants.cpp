/*
 * Rebuilds one owner's component rows from another's: the old rows are deleted, the main rows are
 * read, and each is given the new owner and, when its ClrDpn is not 0, its colour analogue before
 * it is inserted. Articles without an analogue stay as they are and yield a message for the
 * caller.
 */
#include "catalogue/colour_variants.h"

#include <QDebug>

#include "catalogue/colour_service.h"
#include "catalogue/table_rows.h"
#include "db/engine.h"

namespace velaris::catalogue {

QStringList copyComponents(db::Engine& engine, const ComponentTable& components, int mainNo, int dependentNo,
                           int colorNo)
{
    const QString owner = QLatin1String(components.owner);
    const QString table = QLatin1String(components.table);
    db::Transaction transaction(engine);
    // The delete runs before the read, so mainNo and dependentNo must differ or the source rows
    // would be lost.
    engine.exec(QStringLiteral("DELETE FROM %1 WHERE %2=:No").arg(table, owner), {{"No", dependentNo}});
    QStringList messages;
    QString colour;
    for (Row row : readRows(engine, components.table, QStringLiteral("SELECT * FROM %1 WHERE %2=:No").arg(table, owner),
                            {{"No", mainNo}})) {
        row[owner] = dependentNo;
        if (row.value("ClrDpn").toInt() != 0) {
            const QString artikl = row.value("Artikl").toString();
            if (const auto analogue = colourAnalogue(engine, artikl, colorNo)) {
                row["Artikl"] = *analogue;
            } else {
                // Looked up only when a message needs it, then kept for later ones.
                if (colour.isNull())
                    colour = colourName(engine, colorNo);
                messages << QStringLiteral("Не возможно подобрать аналог ") + artikl + QStringLiteral(" для цвета ") +
                                colour + u'!';
            }
        }
        // Two main components may meet in one analogue: the variant keeps the first.
        if (rowExists(engine, components.table, row)) {
            qWarning() << "colour variant" << dependentNo << "already has component" << row.value("Artikl");
            continue;
        }
        engine.insertRow(table, row);
    }
    transaction.commit();
    return messages;
}

} // namespace velaris::catalogue
