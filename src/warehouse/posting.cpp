// Posting, unposting and the rebuild of the balances.
#include "warehouse/posting.h"

#include <QDateTime>
#include <QSqlQuery>

#include "db/deletes.h"
#include "db/engine.h"
#include "db/settings.h"
#include "platform/user_error.h"
#include "warehouse/stock_notes.h"
#include "warehouse/write_lock.h"

namespace velaris::warehouse {

using db::Engine;

namespace {

// The article a line actually moves; lines of older databases may lack Artikl1.
const QString MovedArticle = QStringLiteral("COALESCE(NULLIF(Artikl1,''),Artikl)");

// Sets lines and note to the same mark, 1 for posted or 0 for open, with the balances rebuilt in
// between. Posting and unposting both go through here, so the stock is never adjusted by a
// difference but summed afresh from the lines.
void markLinesAndNote(Engine& engine, int moveNo, int proved)
{
    const QVariantMap params{{QStringLiteral("MoveNo"), moveNo}, {QStringLiteral("Proved"), proved}};
    // The lines must be marked before the rebuild, since it sums only lines with Proved above 0;
    // in the other order this note's quantities would be counted by their old state.
    engine.exec(QStringLiteral("UPDATE SpcMvWh SET Proved=:Proved WHERE MoveNo=:MoveNo"), params);
    rebuildBalances(engine);
    engine.exec(QStringLiteral("UPDATE MoveWhs SET Proved=:Proved, DateUpd=:now WHERE MoveNo=:MoveNo"),
                {{QStringLiteral("MoveNo"), moveNo},
                 {QStringLiteral("Proved"), proved},
                 {QStringLiteral("now"), db::sqlTimestamp(QDateTime::currentDateTime())}});
}

// Moves the marks of the note's products from `from` to `to`.
void markProducts(Engine& engine, int moveNo, int from, int to)
{
    // Only products standing exactly at `from` move, so one whose mark has meanwhile become
    // something else keeps it. EXISTS finds the products through the note's lines, and a product
    // with many lines is still updated once.
    engine.exec(QStringLiteral("UPDATE InvSpec SET Made=:to, DateUpd=:now WHERE Made=:from AND EXISTS "
                               "(SELECT 1 FROM SpcMvWh l WHERE l.MoveNo=:MoveNo AND l.InvNo=InvSpec.InvNum AND "
                               "l.DepNo=InvSpec.Department AND l.OrdNo=InvSpec.OrdNo)"),
                {{QStringLiteral("MoveNo"), moveNo},
                 {QStringLiteral("from"), from},
                 {QStringLiteral("to"), to},
                 {QStringLiteral("now"), db::sqlTimestamp(QDateTime::currentDateTime())}});
}

} // namespace

// Throws UserError through readNote when the note does not exist.
std::vector<Shortage> noteShortages(Engine& engine, int moveNo)
{
    const Note note = readNote(engine, moveNo);
    if (note.receipt)
        return {};
    // The need is summed per moved article before it is compared, so two lines of 3 and 4 against
    // a balance of 5 give one shortage of 2. An article without a balance row counts as 0 and is
    // short by its whole need. The margin of 0.00000001 keeps rounding noise in the sums from
    // being reported.
    QSqlQuery q = engine.query(
        QStringLiteral("SELECT m.Art, m.Need, w.TotQty, a.Name, u.NameUnit FROM "
                       "(SELECT %1 AS Art, SUM(QtyOut) AS Need FROM SpcMvWh WHERE MoveNo=:MoveNo "
                       "GROUP BY %1) m "
                       "LEFT JOIN Whs w ON w.WhsNo=:WhsNo AND w.Artikl=m.Art "
                       "LEFT JOIN TypeProf a ON a.Artikl=m.Art LEFT JOIN Unit u ON u.Unit=a.Unit "
                       "WHERE (w.TotQty IS NULL AND m.Need>0) OR w.TotQty<m.Need-0.00000001 ORDER BY m.Art")
            .arg(MovedArticle),
        {{QStringLiteral("MoveNo"), moveNo}, {QStringLiteral("WhsNo"), note.WhsNo}});
    std::vector<Shortage> list;
    while (q.next())
        list.push_back({Engine::readString(q.value(0)), Engine::readString(q.value(3)),
                        q.value(1).toDouble() - q.value(2).toDouble(), Engine::readString(q.value(4))});
    return list;
}

// Any text other than the one compared here, surrounding spaces aside, means that posting beyond
// the stock is refused.
bool negativeStockAllowed(Engine& engine)
{
    return db::readSettingText(engine, db::key::NegativeStock)
               .trimmed()
               .compare(QStringLiteral("Да"), Qt::CaseInsensitive) == 0;
}

PostResult postNote(Engine& engine, int moveNo, bool allowShortage)
{
    db::Transaction transaction(engine);
    // The lock comes before the note and the balances are read, so that neither the posted mark
    // nor the stock found by the check can change before the note is posted.
    lockForWrite(engine, "Whs");
    const Note note = readNote(engine, moveNo);
    if (note.posted)
        throw UserError(QStringLiteral("Накладная уже проведена."));
    PostResult result;
    result.shortages = noteShortages(engine, moveNo);
    // Leaves before the first write and without a commit; the caller sees `posted` false together
    // with the list and can call again with `allowShortage`.
    if (!result.shortages.empty() && !allowShortage)
        return result;
    db::markTableChanged(engine, StockTableNo);
    markLinesAndNote(engine, moveNo, 1);
    if (!note.receipt)
        markProducts(engine, moveNo, 2, 3);
    transaction.commit();
    result.posted = true;
    return result;
}

void unpostNote(Engine& engine, int moveNo)
{
    db::Transaction transaction(engine);
    lockForWrite(engine, "Whs");
    if (!readNote(engine, moveNo).posted)
        throw UserError(QStringLiteral("Накладная не проведена."));
    db::markTableChanged(engine, StockTableNo);
    markLinesAndNote(engine, moveNo, 0);
    // The reverse of the step from 2 to 3 in postNote: the products stay held by the note at 2 and
    // do not become available to other notes.
    markProducts(engine, moveNo, 3, 2);
    transaction.commit();
}

// Can be called alone or from markLinesAndNote, inside the transaction of a posting. Rows in Whs
// that no posted line accounts for are lost here, because the table is emptied first.
void rebuildBalances(Engine& engine)
{
    db::Transaction transaction(engine);
    lockForWrite(engine, "Whs");
    engine.exec(QStringLiteral("DELETE FROM Whs"));
    // Lines with 10 in and 4 out leave a row of 6; a negative sum is kept as well, as it arises
    // when posting beyond the stock is allowed. COALESCE is needed because a NULL on one side
    // would make the whole difference NULL. The single arg() call fills both places of %1, so
    // selection and grouping use the same article.
    engine.exec(QStringLiteral("INSERT INTO Whs (WhsNo, Artikl, TotQty) SELECT WhsNo, %1, "
                               "SUM(COALESCE(QtyIn,0)-COALESCE(QtyOut,0)) FROM SpcMvWh WHERE Proved>0 "
                               "GROUP BY WhsNo, %1 "
                               "HAVING SUM(COALESCE(QtyIn,0)-COALESCE(QtyOut,0))>=0.00000001 "
                               "OR SUM(COALESCE(QtyIn,0)-COALESCE(QtyOut,0))<=-0.00000001")
                    .arg(MovedArticle));
    transaction.commit();
}

} // namespace velaris::warehouse
