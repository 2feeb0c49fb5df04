// Component orders and their working values.
#include "warehouse/component_orders.h"

#include <QSqlQuery>
#include <algorithm>
#include <cmath>

#include "db/engine.h"
#include "db/settings.h"
#include "platform/rounding.h"
#include "platform/user_error.h"
#include "warehouse/stock.h"
#include "warehouse/write_lock.h"

namespace velaris::warehouse {

using db::Engine;
using db::fromSqlTimestamp;
using db::sqlTimestamp;

namespace {

// Documents attached to orders are InvDocs rows of owner kind 3.
constexpr int OrderDocumentKind = 3;
// Lines written per INSERT when a whole order is written at once.
constexpr int LinesPerInsert = 200;

// The values bound to :No and :Dep. An order is identified by number and department together,
// since numbers are counted separately in each department.
QVariantMap orderKey(const Order& o) { return {{QStringLiteral("No"), o.WhOrdNo}, {QStringLiteral("Dep"), o.DepNo}}; }

// Reads the columns by name, so it serves both a plain SELECT * and the joined list query. A NULL
// number or state becomes 0.
Order orderOf(const QSqlQuery& q)
{
    Order o;
    o.WhOrdNo = q.value(QStringLiteral("WhOrdNo")).toInt();
    o.DepNo = q.value(QStringLiteral("DepNo")).toInt();
    o.OrdDat = fromSqlTimestamp(q.value(QStringLiteral("OrdDat"))).date();
    o.DateUpd = fromSqlTimestamp(q.value(QStringLiteral("DateUpd")));
    o.Mad = q.value(QStringLiteral("Mad")).toInt();
    o.Pst = q.value(QStringLiteral("Pst")).toInt();
    return o;
}

// Replaces all lines of the order by `lines`, a few hundred rows per statement.
void writeLines(Engine& engine, const Order& order, const std::vector<WorkLine>& lines)
{
    // The old lines go first, so an empty `lines` leaves the order without any. Callers hold a
    // transaction around this, because the delete and the inserts are separate statements.
    engine.exec(QStringLiteral("DELETE FROM OrdWhsSp WHERE WhOrdNo=:No AND DepNo=:Dep"), orderKey(order));
    for (size_t start = 0; start < lines.size(); start += LinesPerInsert) {
        const size_t end = std::min(lines.size(), start + LinesPerInsert);
        QStringList rows;
        // Built anew for each block because the placeholder numbers restart at 0. With 450 lines
        // the blocks hold 200, 200 and 50 rows, and a full block binds 2 + 3 * 200 = 602 values.
        QVariantMap params = orderKey(order);
        for (size_t i = start; i < end; ++i) {
            const QString n = QString::number(i - start);
            rows << QStringLiteral("(:No, :Dep, :a%1, :p%1, :q%1)").arg(n);
            params.insert(QStringLiteral("a") + n, lines[i].Artikl);
            params.insert(QStringLiteral("p") + n, lines[i].Pck);
            params.insert(QStringLiteral("q") + n, lines[i].Qty);
        }
        engine.exec(QStringLiteral("INSERT INTO OrdWhsSp (WhOrdNo, DepNo, Artikl, Pck, Qty) VALUES ") + rows.join(u','),
                    params);
    }
}

// The working values of `lines` in place, from one grouped query per quantity.
void computeWorkValues(Engine& engine, const Order& order, const OrderInputs& inputs, std::vector<WorkLine>& lines)
{
    // The sums cover all articles and are looked up by article below, so the number of queries
    // does not grow with the number of lines. An article absent from a hash counts as 0.
    const QHash<QString, double> stock = balanceByArticle(engine);
    const QHash<QString, double> reserve = reserveByArticle(engine);
    // Quantities in other orders whose state is 0 or NULL. This order is left out, otherwise its
    // own stored quantities would count as available and a second recalculation would lower the
    // need by what the first one had ordered.
    const QHash<QString, double> ordered = articleSums(
        engine,
        QStringLiteral("SELECT s.Artikl, SUM(s.Qty) FROM OrdWhsSp s JOIN OrdWhs o ON o.WhOrdNo=s.WhOrdNo AND "
                       "o.DepNo=s.DepNo WHERE COALESCE(o.Mad,0)=0 AND NOT (s.WhOrdNo=:No AND s.DepNo=:Dep) "
                       "GROUP BY s.Artikl"),
        orderKey(order));
    // A specification row with Dop above 0 counts its TotQty once; any other is multiplied by the
    // quantity of its product. TotQty 2 with a product quantity of 3 gives 2 in the first case and
    // 6 in the second.
    const QHash<QString, double> demand = articleSums(
        engine,
        QStringLiteral("SELECT s.Artikl, SUM(s.TotQty * CASE WHEN s.Dop>0 THEN 1 ELSE p.Qty END) FROM OrdSpec s "
                       "JOIN InvSpec p ON p.InvNum=s.InvNo AND p.Department=s.DepNo AND p.OrdNo=s.OrdNo "
                       "JOIN Invoices i ON i.InvNum=p.InvNum AND i.Department=p.Department "
                       "WHERE i.TermPaym>0 OR i.InvN<>0 GROUP BY s.Artikl"));
    // The earliest incoming movement of each article, which shortens the period for articles that
    // first arrived after the start of the statistics.
    QHash<QString, QDateTime> firstReceipt;
    {
        QSqlQuery q = engine.query(QStringLiteral("SELECT l.Artikl, MIN(m.MovDate) FROM SpcMvWh l JOIN MoveWhs m ON "
                                                  "m.MoveNo=l.MoveNo WHERE m.Prihod>0 GROUP BY l.Artikl"));
        while (q.next())
            firstReceipt.insert(Engine::readString(q.value(0)), fromSqlTimestamp(q.value(1)));
    }
    // The article data with the norm of its price group; with a supplier only the
    // supplier's groups give a norm.
    struct ArticleData {
        QString name, unit;
        int pack1 = 0, pack2 = 0, norm = 0;
    };
    QHash<QString, ArticleData> articles;
    {
        // The left joins keep articles without a unit or price group; their missing values are
        // read as an empty text and 0. :Pst = 0 accepts the norm of any group.
        QSqlQuery q = engine.query(
            QStringLiteral(
                "SELECT a.Artikl, a.Name, u.NameUnit, a.Pack1, a.Pack2, "
                "CASE WHEN :Pst=0 OR g.GroupPost=:Pst THEN g.Zapas ELSE 0 END "
                "FROM TypeProf a LEFT JOIN Unit u ON u.Unit=a.Unit LEFT JOIN GroupPr g ON g.GroupNo=a.GroupNo"),
            {{QStringLiteral("Pst"), order.Pst}});
        while (q.next())
            articles.insert(Engine::readString(q.value(0)),
                            {Engine::readString(q.value(1)), Engine::readString(q.value(2)), q.value(3).toInt(),
                             q.value(4).toInt(), q.value(5).toInt()});
    }
    const QDateTime start = inputs.startDate.startOfDay();
    for (WorkLine& l : lines) {
        // An article missing from the catalogue yields the empty default, so its name, unit,
        // packages and norm are cleared. Pck and Qty are not touched here; callers derive the
        // quantity from the need afterwards.
        const ArticleData a = articles.value(l.Artikl);
        l.Name = a.name;
        l.Unit = a.unit;
        l.pack1 = a.pack1;
        l.pack2 = a.pack2;
        l.norm = a.norm;
        double days = 0;
        const auto received = firstReceipt.constFind(l.Artikl);
        if (received != firstReceipt.cend()) {
            // The period runs from the later of the start date and the first receipt, in fractions
            // of a day: 36 hours give 1.5. A beginning after `now` is held at 0. An article never
            // received also keeps 0 days, and so gets no rate.
            const QDateTime from = std::max(start, *received);
            days = std::max(0.0, from.msecsTo(inputs.now) / 86400000.0);
        }
        l.rate = days > 0 ? demand.value(l.Artikl) / days : 0;
        // For example, stock 50, reserve 20 and 10 on order leave 40 available. At a rate of 2 a
        // day that lasts 20 days; with a norm of 30 days and 10 delivery days the need is 2 * 40 -
        // 40 = 40. A surplus makes the need negative, which orderQuantity() turns into 0. Without
        // a rate both values are 0, which also avoids the division by zero.
        const double available = stock.value(l.Artikl) - reserve.value(l.Artikl) + ordered.value(l.Artikl);
        l.daysLeft = l.rate != 0 ? available / l.rate : 0;
        l.need = l.rate != 0 ? l.rate * (l.norm + inputs.deliveryDays) - available : 0;
    }
}

} // namespace

QString orderStateText(int mad)
{
    switch (mad) {
    case order_state::Preparing:
        return QStringLiteral("Готовится");
    case order_state::Running:
        return QStringLiteral("Выполняется");
    case order_state::Done:
        return QStringLiteral("Выполнен");
    default:
        return QStringLiteral("Отменен");
    }
}

std::vector<OrderListRow> listOrders(Engine& engine, int department)
{
    // The department and type conditions stand in the join and not in a WHERE clause, so an order
    // without a matching supplier stays in the list with an empty name. `department` limits the
    // names, not the orders.
    QSqlQuery q =
        engine.query(QStringLiteral("SELECT o.*, c.ClName FROM OrdWhs o LEFT JOIN Clients c ON "
                                    "c.ClNum=o.Pst AND c.ClDep=:Dep AND c.ClTyp=1 ORDER BY o.DepNo, o.WhOrdNo"),
                     {{QStringLiteral("Dep"), department}});
    std::vector<OrderListRow> list;
    while (q.next())
        list.push_back({orderOf(q), Engine::readString(q.value(QStringLiteral("ClName")))});
    return list;
}

std::vector<Supplier> suppliers(Engine& engine, int department)
{
    QSqlQuery q = engine.query(
        QStringLiteral("SELECT ClNum, ClName FROM Clients WHERE ClDep=:Dep AND ClTyp=1 ORDER BY ClName, ClNum"),
        {{QStringLiteral("Dep"), department}});
    std::vector<Supplier> list;
    while (q.next())
        list.push_back({q.value(0).toInt(), Engine::readString(q.value(1))});
    return list;
}

Order createOrder(Engine& engine, int department)
{
    db::Transaction transaction(engine);
    // The lock comes before the highest number is read, so that two users creating orders at once
    // do not both take the same next number.
    lockForWrite(engine, "OrdWhs");
    Order o;
    o.DepNo = department;
    // MAX over no rows is NULL and reads as 0, so a department's first order gets number 1.
    o.WhOrdNo = engine
                    .scalar(QStringLiteral("SELECT MAX(WhOrdNo) FROM OrdWhs WHERE DepNo=:Dep"),
                            {{QStringLiteral("Dep"), department}})
                    .toInt() +
                1;
    o.OrdDat = QDate::currentDate();
    o.DateUpd = QDateTime::currentDateTime();
    QVariantMap p = orderKey(o);
    p.insert(QStringLiteral("OrdDat"), sqlTimestamp(o.OrdDat.startOfDay()));
    p.insert(QStringLiteral("DateUpd"), sqlTimestamp(o.DateUpd));
    // State and supplier are written as 0, the defaults of Order, so the returned object matches
    // the stored row without reading it back.
    engine.exec(QStringLiteral("INSERT INTO OrdWhs (WhOrdNo, DepNo, OrdDat, DateUpd, Mad, Pst) "
                               "VALUES (:No, :Dep, :OrdDat, :DateUpd, 0, 0)"),
                p);
    transaction.commit();
    return o;
}

std::optional<Order> findOrder(Engine& engine, int number, int department)
{
    QSqlQuery q = engine.query(QStringLiteral("SELECT * FROM OrdWhs WHERE WhOrdNo=:No AND DepNo=:Dep"),
                               {{QStringLiteral("No"), number}, {QStringLiteral("Dep"), department}});
    if (!q.next())
        return std::nullopt;
    return orderOf(q);
}

// The change time is taken from the clock here; order.DateUpd is neither read nor updated, so a
// caller that shows it must load the order again. Number and department only select the row and
// cannot be changed this way.
void storeOrder(Engine& engine, const Order& order)
{
    QVariantMap p = orderKey(order);
    p.insert(QStringLiteral("OrdDat"), sqlTimestamp(order.OrdDat.startOfDay()));
    p.insert(QStringLiteral("Mad"), order.Mad);
    p.insert(QStringLiteral("Pst"), order.Pst);
    p.insert(QStringLiteral("now"), sqlTimestamp(QDateTime::currentDateTime()));
    engine.exec(QStringLiteral("UPDATE OrdWhs SET OrdDat=:OrdDat, Mad=:Mad, Pst=:Pst, DateUpd=:now "
                               "WHERE WhOrdNo=:No AND DepNo=:Dep"),
                p);
}

void deleteOrder(Engine& engine, int number, int department)
{
    // Typ restricts the two document deletes to rows owned by orders, since InvNo and DepNo alone
    // could also match rows of another owner kind. One transaction covers all four tables, so no
    // part of the order is removed alone.
    const QVariantMap p{{QStringLiteral("No"), number},
                        {QStringLiteral("Dep"), department},
                        {QStringLiteral("Typ"), OrderDocumentKind}};
    db::Transaction transaction(engine);
    engine.exec(QStringLiteral("DELETE FROM OrdWhsSp WHERE WhOrdNo=:No AND DepNo=:Dep"), p);
    engine.exec(QStringLiteral("DELETE FROM InvParam WHERE Typ=:Typ AND InvNo=:No AND DepNo=:Dep"), p);
    engine.exec(QStringLiteral("DELETE FROM InvDocs WHERE Typ=:Typ AND InvNo=:No AND DepNo=:Dep"), p);
    engine.exec(QStringLiteral("DELETE FROM OrdWhs WHERE WhOrdNo=:No AND DepNo=:Dep"), p);
    transaction.commit();
}

QDate defaultStartDate(const QDate& today)
{
    // 15 January gives 15 November of the previous year, and 30 April gives the last day of
    // February.
    return today.addMonths(-2); // Qt keeps the day or takes the month's last one
}

// The result is never empty, which fitPackage() relies on when it takes the first entry. Sizes 10
// and 50 give both, 0 and 50 give only 50, and 0 and 0 give 1.
QList<int> packageChoices(int pack1, int pack2)
{
    QList<int> list;
    for (int p : {pack1, pack2})
        if (p != 0)
            list << p;
    if (list.isEmpty())
        list << 1;
    return list;
}

int fitPackage(int typed, int pack1, int pack2)
{
    // The test for 0 is needed because an unused size is stored as 0: with sizes 0 and 50, a typed
    // 0 would otherwise match and be kept instead of becoming 50.
    if (typed != 0 && (typed == pack1 || typed == pack2))
        return typed;
    return packageChoices(pack1, pack2).first();
}

double orderQuantity(double need, int package)
{
    // With packages of 5, a need of 12.3 gives ceil(2.46) = 3 packages, or 15. A need of 10.00001
    // is first rounded to 10 and stays at 2 packages, where the unrounded value would take a
    // third.
    const double q = Round4(need);
    if (q <= 0)
        return 0;
    // Without a usable package size the rounded need is returned as it is, which keeps the
    // division below away from 0.
    if (package <= 0)
        return q;
    return std::ceil(q / package) * package;
}

std::vector<WorkLine> orderLines(Engine& engine, const Order& order)
{
    // The left joins keep a line whose article is no longer in the catalogue; it appears without
    // name or unit. The rate, days left, norm and need stay at 0 until computeWorkValues() fills
    // them.
    QSqlQuery q = engine.query(QStringLiteral("SELECT s.Artikl, s.Pck, s.Qty, a.Name, u.NameUnit, a.Pack1, a.Pack2 "
                                              "FROM OrdWhsSp s LEFT JOIN TypeProf a ON a.Artikl=s.Artikl "
                                              "LEFT JOIN Unit u ON u.Unit=a.Unit WHERE s.WhOrdNo=:No AND s.DepNo=:Dep "
                                              "ORDER BY s.Artikl, s.Pck"),
                               orderKey(order));
    std::vector<WorkLine> lines;
    while (q.next()) {
        WorkLine l;
        l.Artikl = Engine::readString(q.value(0));
        l.Pck = q.value(1).toInt();
        l.Qty = q.value(2).toDouble();
        l.Name = Engine::readString(q.value(3));
        l.Unit = Engine::readString(q.value(4));
        l.pack1 = q.value(5).toInt();
        l.pack2 = q.value(6).toInt();
        lines.push_back(l);
    }
    return lines;
}

// Only the returned lines carry the computed values. Nothing is stored, and Qty is still the
// quantity saved in the order.
std::vector<WorkLine> workGrid(Engine& engine, const Order& order, const OrderInputs& inputs)
{
    std::vector<WorkLine> lines = orderLines(engine, order);
    computeWorkValues(engine, order, inputs, lines);
    return lines;
}

// `line` is a copy, so the caller does not see the fitted package or the rounded quantity and has
// to read the lines again to show them.
void storeOrderLine(Engine& engine, const Order& order, const QString& oldArtikl, int oldPck, WorkLine line)
{
    QSqlQuery a = engine.query(QStringLiteral("SELECT Pack1, Pack2 FROM TypeProf WHERE Artikl=:Artikl"),
                               {{QStringLiteral("Artikl"), line.Artikl}});
    if (!a.next())
        throw UserError(QStringLiteral("Вы неправильно ввели артикул"));
    // The package is part of what identifies a line, so fitting it can cause a clash: with sizes
    // 10 and 50 a typed 7 becomes 10, which another line of the article may already use.
    line.Pck = fitPackage(line.Pck, a.value(0).toInt(), a.value(1).toInt());
    // A negative quantity is stored as 0 and a positive one is rounded up to whole packages.
    if (line.Qty != 0)
        line.Qty = line.Qty > 0 ? orderQuantity(line.Qty, line.Pck) : 0;
    QVariantMap p = orderKey(order);
    p.insert(QStringLiteral("Artikl"), line.Artikl);
    p.insert(QStringLiteral("Pck"), line.Pck);
    p.insert(QStringLiteral("Qty"), line.Qty);
    p.insert(QStringLiteral("OldArtikl"), oldArtikl);
    p.insert(QStringLiteral("OldPck"), oldPck);
    db::Transaction transaction(engine);
    // The old line is removed before the insert, so an edit that changes only the quantity does
    // not collide with its own row. It is found by its previous article and package, since both
    // may have been edited.
    if (!oldArtikl.isEmpty())
        engine.exec(QStringLiteral("DELETE FROM OrdWhsSp WHERE WhOrdNo=:No AND DepNo=:Dep AND Artikl=:OldArtikl AND "
                                   "Pck=:OldPck"),
                    p);
    try {
        engine.exec(
            QStringLiteral("INSERT INTO OrdWhsSp (WhOrdNo, DepNo, Artikl, Pck, Qty) VALUES (:No, :Dep, :Artikl, "
                           ":Pck, :Qty)"),
            p);
    } catch (const db::DbError& e) {
        // Only a key violation means a duplicate line and gets the readable message; other
        // database errors pass on unchanged. Either way the commit is not reached.
        if (!e.isKeyViolation())
            throw;
        throw UserError(QStringLiteral("Строка с таким же артикулом и упаковкой уже есть"));
    }
    transaction.commit();
}

void deleteOrderLine(Engine& engine, const Order& order, const QString& artikl, int pck)
{
    QVariantMap p = orderKey(order);
    p.insert(QStringLiteral("Artikl"), artikl);
    p.insert(QStringLiteral("Pck"), pck);
    engine.exec(QStringLiteral("DELETE FROM OrdWhsSp WHERE WhOrdNo=:No AND DepNo=:Dep AND Artikl=:Artikl AND Pck=:Pck"),
                p);
}

void recalculateOrder(Engine& engine, const Order& order, const OrderInputs& inputs)
{
    // Reading and rewriting the lines share one transaction, because writeLines() deletes them all
    // before inserting the new ones. Each line keeps its stored package; only Qty is replaced, so
    // quantities typed by hand are lost.
    db::Transaction transaction(engine);
    std::vector<WorkLine> lines = workGrid(engine, order, inputs);
    for (WorkLine& l : lines)
        l.Qty = orderQuantity(l.need, l.Pck);
    writeLines(engine, order, lines);
    transaction.commit();
}

// Replaces the whole content of the order, including lines entered by hand. Articles that need
// nothing still get a line, with quantity 0.
void fillOrder(Engine& engine, const Order& order, const OrderInputs& inputs)
{
    db::Transaction transaction(engine);
    // With a supplier the inner join drops articles that have no price group; without one the
    // whole catalogue is taken.
    QSqlQuery q =
        order.Pst != 0
            ? engine.query(QStringLiteral("SELECT a.Artikl, a.Pack1, a.Pack2 FROM TypeProf a JOIN GroupPr g ON "
                                          "g.GroupNo=a.GroupNo WHERE g.GroupPost=:Pst ORDER BY a.Artikl"),
                           {{QStringLiteral("Pst"), order.Pst}})
            : engine.query(QStringLiteral("SELECT Artikl, Pack1, Pack2 FROM TypeProf ORDER BY Artikl"));
    std::vector<WorkLine> lines;
    while (q.next()) {
        WorkLine l;
        l.Artikl = Engine::readString(q.value(0));
        // Offering Pack1 as the typed value yields Pack1 when it is set, otherwise Pack2,
        // otherwise 1.
        l.Pck = fitPackage(q.value(1).toInt(), q.value(1).toInt(), q.value(2).toInt());
        lines.push_back(l);
    }
    // The new lines need not be stored yet: the computation looks only at their articles and
    // leaves this order's saved lines out of the quantities on order.
    computeWorkValues(engine, order, inputs, lines);
    for (WorkLine& l : lines)
        l.Qty = orderQuantity(l.need, l.Pck);
    writeLines(engine, order, lines);
    transaction.commit();
}

std::vector<MinimumRow> minimumQuantities(Engine& engine)
{
    // Rows whose article has left the catalogue are still listed, without name and unit, so they
    // can be found and deleted.
    QSqlQuery q = engine.query(QStringLiteral("SELECT m.Artikl, a.Name, u.NameUnit, m.MinQty FROM MinWhs m "
                                              "LEFT JOIN TypeProf a ON a.Artikl=m.Artikl LEFT JOIN Unit u ON "
                                              "u.Unit=a.Unit ORDER BY m.Artikl"));
    std::vector<MinimumRow> rows;
    while (q.next())
        rows.push_back({Engine::readString(q.value(0)), Engine::readString(q.value(1)), Engine::readString(q.value(2)),
                        q.value(3).toDouble()});
    return rows;
}

void storeMinimum(Engine& engine, const QString& oldArtikl, const QString& artikl, double qty)
{
    // Trimming serves only this test for emptiness; the lookup and the insert use the article
    // exactly as given.
    if (artikl.trimmed().isEmpty())
        throw UserError(QStringLiteral("Вы забыли указать артикул"));
    if (qty == 0)
        throw UserError(QStringLiteral("Вы забыли указать количество"));
    if (engine
            .scalar(QStringLiteral("SELECT COUNT(*) FROM TypeProf WHERE Artikl=:Artikl"),
                    {{QStringLiteral("Artikl"), artikl}})
            .toInt() == 0)
        throw UserError(QStringLiteral("Вы неправильно ввели артикул"));
    db::Transaction transaction(engine);
    try {
        // As with order lines, the old row goes first so that changing only the quantity does not
        // clash with it. An empty oldArtikl means a new row.
        if (!oldArtikl.isEmpty())
            engine.exec(QStringLiteral("DELETE FROM MinWhs WHERE Artikl=:Artikl"),
                        {{QStringLiteral("Artikl"), oldArtikl}});
        engine.exec(QStringLiteral("INSERT INTO MinWhs (Artikl, MinQty) VALUES (:Artikl, :MinQty)"),
                    {{QStringLiteral("Artikl"), artikl}, {QStringLiteral("MinQty"), qty}});
    } catch (const db::DbError&) {
        throw UserError(QStringLiteral("Такой артикул уже существует"));
    }
    transaction.commit();
}

void deleteMinimum(Engine& engine, const QString& artikl)
{
    engine.exec(QStringLiteral("DELETE FROM MinWhs WHERE Artikl=:Artikl"), {{QStringLiteral("Artikl"), artikl}});
}

void fillMinimums(Engine& engine)
{
    // Existing rows keep their quantities, so running this again adds only articles that have
    // joined the catalogue since. The 0 written here is a value storeMinimum() refuses, so such a
    // row needs a real quantity when it is edited.
    engine.exec(QStringLiteral("INSERT INTO MinWhs (Artikl, MinQty) SELECT Artikl, 0 FROM TypeProf "
                               "WHERE Artikl NOT IN (SELECT Artikl FROM MinWhs)"));
}

} // namespace velaris::warehouse
