/*
 * Reads and writes the Curency table and turns the grammatical gender code into its word and back.
 * Each store() runs in its own transaction and sets changed_, which the destructor turns into a
 * single mark for the exchange, however many rows were stored.
 */
#include "sales/currencies.h"

#include <QSqlQuery>

#include "db/deletes.h"
#include "db/engine.h"
#include "platform/user_error.h"

namespace velaris::sales {

namespace {

// The currency table's number in the table list.
constexpr int CurrencyTable = 6;

} // namespace

QString curRodText(int curRod)
{
    if (curRod == 1)
        return QStringLiteral("муж.");
    if (curRod == 2)
        return QStringLiteral("жен.");
    return QStringLiteral("сред.");
}

// Reads back what curRodText() writes, and shortened or capitalised forms too: " Жен" is trimmed,
// cut to "Ж", lowered to "ж" and gives 2.
int curRodFromText(const QString& text)
{
    const QString first = text.trimmed().left(1).toLower();
    if (first == QStringLiteral("с"))
        return 3;
    if (first == QStringLiteral("ж"))
        return 2;
    return 1;
}

CurrencyBook::~CurrencyBook()
{
    // The mark goes through engine_, so the engine must outlive the book.
    if (changed_)
        db::markTableChanged(engine_, CurrencyTable);
}

std::vector<CurrencyRow> CurrencyBook::currencies() const
{
    std::vector<CurrencyRow> rows;
    // The column order here must match both the value() indexes and the field order of
    // CurrencyRow.
    QSqlQuery q = engine_.query(QStringLiteral("SELECT Curency, CurName, CurShortName, Prec, CurRp, CurMnRp, CurRod "
                                               "FROM Curency ORDER BY Curency"));
    while (q.next())
        rows.push_back({q.value(0).toInt(), db::Engine::readString(q.value(1)), db::Engine::readString(q.value(2)),
                        q.value(3).toInt(), db::Engine::readString(q.value(4)), db::Engine::readString(q.value(5)),
                        q.value(6).toInt()});
    return rows;
}

int CurrencyBook::store(CurrencyRow row)
{
    db::Transaction tx(engine_);
    // Taken before the number is assigned; afterwards a new row would look like an existing one
    // and go to UPDATE.
    const bool isNew = row.Curency == 0;
    // MAX over an empty table is NULL, which reads as 0, so the first currency gets 1.
    if (isNew)
        row.Curency = engine_.scalar(QStringLiteral("SELECT MAX(Curency) FROM Curency")).toInt() + 1;
    const QVariantMap values{{QStringLiteral("Curency"), row.Curency},
                             {QStringLiteral("CurName"), row.CurName.left(20)},
                             {QStringLiteral("CurShortName"), row.CurShortName.left(5)},
                             {QStringLiteral("Prec"), row.Prec},
                             {QStringLiteral("CurRp"), row.CurRp.left(20)},
                             {QStringLiteral("CurMnRp"), row.CurMnRp.left(20)},
                             {QStringLiteral("CurRod"), row.CurRod}};
    if (isNew)
        engine_.insertRow(QStringLiteral("Curency"), values);
    else
        engine_.exec(QStringLiteral("UPDATE Curency SET CurName=:CurName, CurShortName=:CurShortName, Prec=:Prec, "
                                    "CurRp=:CurRp, CurMnRp=:CurMnRp, CurRod=:CurRod WHERE Curency=:Curency"),
                     values);
    tx.commit();
    // Set only after the commit, so a store that throws leaves no mark.
    changed_ = true;
    return row.Curency;
}

void CurrencyBook::remove(int) { throw UserError(QStringLiteral("Нельзя удалить запись")); }

} // namespace velaris::sales
