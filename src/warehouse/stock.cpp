// The balances, the reserve and the free quantity.
#include "warehouse/stock.h"

#include <QLocale>
#include <QSqlQuery>

#include "db/engine.h"
#include "db/settings.h"
#include "platform/user_error.h"

namespace velaris::warehouse {

using db::Engine;

// The query must return each article once, because insert replaces an earlier value instead of
// adding to it. Callers look articles up with value(), which gives 0 for one that is absent, so no
// row and a zero sum mean the same to them.
QHash<QString, double> articleSums(Engine& engine, const QString& sql, const QVariantMap& params)
{
    QSqlQuery q = engine.query(sql, params);
    QHash<QString, double> map;
    while (q.next())
        map.insert(Engine::readString(q.value(0)), q.value(1).toDouble());
    return map;
}

QHash<QString, double> balanceByArticle(Engine& engine)
{
    return articleSums(engine, QStringLiteral("SELECT Artikl, SUM(TotQty) FROM Whs GROUP BY Artikl"));
}

// A specification row of 1.5 in a product of 4 pieces reserves 6, an accessory row of 1.5 reserves
// 1.5. COALESCE lets a product without a mark count as not issued. The excluded product is matched
// by all three parts of its key, so other products of the same invoice stay in the reserve.
QHash<QString, double> reserveByArticle(Engine& engine, const NoteProduct& except)
{
    return articleSums(
        engine,
        QStringLiteral("SELECT s.Artikl, SUM(s.TotQty * CASE WHEN s.Dop>0 THEN 1 ELSE p.Qty END) FROM OrdSpec s "
                       "JOIN InvSpec p ON p.InvNum=s.InvNo AND p.Department=s.DepNo AND p.OrdNo=s.OrdNo "
                       "JOIN Invoices i ON i.InvNum=p.InvNum AND i.Department=p.Department "
                       "WHERE COALESCE(p.Made,0)<3 AND COALESCE(i.InvState,0)<=2 "
                       "AND (i.InvState=2 OR i.TermPaym>0 OR i.InvN<>0) "
                       "AND NOT (s.InvNo=:InvNo AND s.DepNo=:DepNo AND s.OrdNo=:OrdNo) GROUP BY s.Artikl"),
        {{QStringLiteral("InvNo"), except.InvNo},
         {QStringLiteral("DepNo"), except.DepNo},
         {QStringLiteral("OrdNo"), except.OrdNo}});
}

// The check is on unless the setting says otherwise: any other text leaves it enabled, the
// opposite default to negativeStockAllowed.
bool stockCheckEnabled(Engine& engine)
{
    return db::readSettingText(engine, db::key::CheckStock)
               .trimmed()
               .compare(QStringLiteral("Нет"), Qt::CaseInsensitive) != 0;
}

// The need is summed with the same accessory rule as the reserve; the two must stay alike, or a
// product would be measured differently from the reserve it becomes.
std::vector<Shortage> productShortages(Engine& engine, const NoteProduct& product)
{
    const QHash<QString, double> balance = balanceByArticle(engine);
    const QHash<QString, double> reserve = reserveByArticle(engine, product);
    QSqlQuery q = engine.query(
        QStringLiteral(
            "SELECT s.Artikl, SUM(s.TotQty * CASE WHEN s.Dop>0 THEN 1 ELSE p.Qty END), MAX(a.Name), "
            "MAX(u.NameUnit) FROM OrdSpec s JOIN InvSpec p ON p.InvNum=s.InvNo AND p.Department=s.DepNo "
            "AND p.OrdNo=s.OrdNo LEFT JOIN TypeProf a ON a.Artikl=s.Artikl LEFT JOIN Unit u ON u.Unit=a.Unit "
            "WHERE s.InvNo=:InvNo AND s.DepNo=:DepNo AND s.OrdNo=:OrdNo GROUP BY s.Artikl ORDER BY s.Artikl"),
        {{QStringLiteral("InvNo"), product.InvNo},
         {QStringLiteral("DepNo"), product.DepNo},
         {QStringLiteral("OrdNo"), product.OrdNo}});
    std::vector<Shortage> list;
    while (q.next()) {
        const QString artikl = Engine::readString(q.value(0));
        // A need of 10 with a balance of 12 and 5 reserved by others leaves 7 free, so 3 are
        // missing. When others have reserved more than there is, the free quantity is negative and
        // the shortage exceeds the product's own need: balance 3, reserve 5 and need 1 give 3.
        const double missing = q.value(1).toDouble() - (balance.value(artikl) - reserve.value(artikl));
        if (missing > 0.00000001)
            list.push_back({artikl, Engine::readString(q.value(2)), missing, Engine::readString(q.value(3))});
    }
    return list;
}

std::vector<StockRow> stockBalances(Engine& engine)
{
    // The left joins keep a balance whose article is no longer in the catalogue; it appears
    // without name and unit. MAX only picks the one name and unit, as the rows are grouped by
    // article.
    QSqlQuery q =
        engine.query(QStringLiteral("SELECT w.Artikl, MAX(a.Name), MAX(u.NameUnit), SUM(w.TotQty) FROM Whs w "
                                    "LEFT JOIN TypeProf a ON a.Artikl=w.Artikl LEFT JOIN Unit u ON u.Unit=a.Unit "
                                    "GROUP BY w.Artikl ORDER BY w.Artikl"));
    std::vector<StockRow> rows;
    // The reserve is left at 0 here, so freeQty() of these rows is simply the balance.
    while (q.next())
        rows.push_back({Engine::readString(q.value(0)), Engine::readString(q.value(1)), Engine::readString(q.value(2)),
                        q.value(3).toDouble(), 0});
    return rows;
}

// The catalogue drives the list, so articles with neither balance nor reserve appear with zeros,
// while a balance of an article outside the catalogue does not appear. Both sums are read once up
// front and looked up per row, which avoids a query for each article.
std::vector<StockRow> freeStock(Engine& engine)
{
    const QHash<QString, double> balance = balanceByArticle(engine);
    const QHash<QString, double> reserve = reserveByArticle(engine);
    QSqlQuery q = engine.query(QStringLiteral(
        "SELECT a.Artikl, a.Name, u.NameUnit FROM TypeProf a LEFT JOIN Unit u ON u.Unit=a.Unit ORDER BY a.Artikl"));
    std::vector<StockRow> rows;
    while (q.next()) {
        StockRow r{Engine::readString(q.value(0)), Engine::readString(q.value(1)), Engine::readString(q.value(2)), 0,
                   0};
        r.qty = balance.value(r.Artikl);
        r.reserve = reserve.value(r.Artikl);
        rows.push_back(r);
    }
    return rows;
}

// `oldArtikl` is the row being edited, or empty for a new one. `qty` is the new balance itself,
// not an amount to add.
void storeStockRow(Engine& engine, const QString& oldArtikl, const QString& artikl, double qty)
{
    if (engine
            .scalar(QStringLiteral("SELECT COUNT(*) FROM TypeProf WHERE Artikl=:Artikl"),
                    {{QStringLiteral("Artikl"), artikl}})
            .toInt() == 0)
        throw UserError(QStringLiteral("Вы неправильно ввели артикул"));
    db::Transaction transaction(engine);
    // The old row goes first so that changing only the quantity does not collide with the
    // article's own row in the insert.
    if (!oldArtikl.isEmpty())
        engine.exec(QStringLiteral("DELETE FROM Whs WHERE WhsNo=1 AND Artikl=:Artikl"),
                    {{QStringLiteral("Artikl"), oldArtikl}});
    try {
        // The table's key detects a duplicate, so no separate query is needed. The UserError
        // leaves before the commit, and the deletion above is not committed either. Other database
        // errors pass on unchanged.
        engine.exec(QStringLiteral("INSERT INTO Whs (WhsNo, Artikl, TotQty) VALUES (1, :Artikl, :TotQty)"),
                    {{QStringLiteral("Artikl"), artikl}, {QStringLiteral("TotQty"), qty}});
    } catch (const db::DbError& e) {
        if (!e.isKeyViolation())
            throw;
        throw UserError(QStringLiteral("Строка с таким же артикулом уже есть"));
    }
    transaction.commit();
}

// Only the row in stock 1 goes; balances of the article in other stocks stay. An article without a
// row there is no error.
void deleteStockRow(Engine& engine, const QString& artikl)
{
    engine.exec(QStringLiteral("DELETE FROM Whs WHERE WhsNo=1 AND Artikl=:Artikl"),
                {{QStringLiteral("Artikl"), artikl}});
}

// The Russian locale sets the decimal comma and the grouping: 2.5 with 3 decimals becomes "2,500",
// followed by a space and the unit only if there is one.
QString stockQuantityText(double qty, int decimals, const QString& unit)
{
    const QString number = QLocale(QLocale::Russian).toString(qty, 'f', decimals);
    return unit.isEmpty() ? number : number + QLatin1Char(' ') + unit;
}

} // namespace velaris::warehouse
