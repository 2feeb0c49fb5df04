/*
 * Keeps the count of offcuts in OffWhs, a row standing for one stock, article and whole-millimetre
 * length. addOffcuts trims and checks its input, opens a transaction and hands over to putOffcut,
 * which raises an existing row or creates one. takeOffcut goes the other way and drops a row once
 * its count reaches zero. putOffcut and takeOffcut open no transaction, so the two statements each
 * may run hold together only inside the caller's.
 */
#include "warehouse/offcuts.h"

#include <QSqlQuery>
#include <cmath>

#include "db/engine.h"
#include "platform/user_error.h"

namespace velaris::warehouse {

std::vector<OffcutRow> offcutRows(db::Engine& engine)
{
    std::vector<OffcutRow> rows;
    QSqlQuery q = engine.query(
        QStringLiteral("SELECT WhsNo, Artikl, Len, Qty FROM OffWhs WHERE Qty>0 ORDER BY WhsNo, Artikl, Len DESC"));
    while (q.next())
        rows.push_back(
            {q.value(0).toInt(), db::Engine::readString(q.value(1)), q.value(2).toInt(), q.value(3).toInt()});
    return rows;
}

// The small allowance keeps floating-point noise from costing a millimetre: 1499.9999999 gives
// 1500, while 1499.6 still gives 1499.
int offcutLength(double mm) { return int(std::floor(mm + 1e-6)); }

void addOffcuts(db::Engine& engine, const QString& artikl, double len, int qty, int whsNo)
{
    const int mm = offcutLength(len);
    if (mm < 1 || qty < 1)
        throw UserError(QStringLiteral("Длина и количество обрезков должны быть не меньше 1"));
    if (!engine
             .scalar(QStringLiteral("SELECT 1 FROM TypeProf WHERE Artikl=:Artikl"),
                     {{QStringLiteral("Artikl"), artikl}})
             .isValid())
        throw UserError(QStringLiteral("Артикула %1 нет в справочнике").arg(artikl));
    db::Transaction t(engine);
    putOffcut(engine, whsNo, artikl, mm, qty);
    t.commit();
}

void putOffcut(db::Engine& engine, int whsNo, const QString& artikl, int len, int qty)
{
    const QVariantMap row{{QStringLiteral("WhsNo"), whsNo},
                          {QStringLiteral("Artikl"), artikl},
                          {QStringLiteral("Len"), len},
                          {QStringLiteral("Qty"), qty}};
    // The number of rows the update touched decides: zero means this stock has no such length yet,
    // so the same parameters serve the insert.
    if (engine.exec(QStringLiteral("UPDATE OffWhs SET Qty=Qty+:Qty WHERE WhsNo=:WhsNo AND Artikl=:Artikl AND Len=:Len"),
                    row) == 0)
        engine.exec(QStringLiteral("INSERT INTO OffWhs (WhsNo, Artikl, Len, Qty) VALUES (:WhsNo, :Artikl, :Len, :Qty)"),
                    row);
}

void takeOffcut(db::Engine& engine, const QString& artikl, int len)
{
    const QVariantMap key{{QStringLiteral("Artikl"), artikl}, {QStringLiteral("Len"), len}};
    // MIN over no rows gives NULL, which is how a piece used up since the plan was calculated
    // shows itself.
    const QVariant whsNo =
        engine.scalar(QStringLiteral("SELECT MIN(WhsNo) FROM OffWhs WHERE Artikl=:Artikl AND Len=:Len AND Qty>0"), key);
    if (whsNo.isNull())
        throw UserError(QStringLiteral("Обрезка %1 мм артикула %2 уже нет на складе: рассчитайте раскрой заново")
                            .arg(len)
                            .arg(artikl));
    QVariantMap row = key;
    row.insert(QStringLiteral("WhsNo"), whsNo);
    engine.exec(QStringLiteral("UPDATE OffWhs SET Qty=Qty-1 WHERE WhsNo=:WhsNo AND Artikl=:Artikl AND Len=:Len"), row);
    // With two pieces the row stays at 1; with one it falls to 0 and is deleted here.
    engine.exec(QStringLiteral("DELETE FROM OffWhs WHERE WhsNo=:WhsNo AND Artikl=:Artikl AND Len=:Len AND Qty<=0"),
                row);
}

} // namespace velaris::warehouse
