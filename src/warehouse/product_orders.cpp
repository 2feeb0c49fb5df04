/*
 * Works out what chosen products need of each article and writes it as the lines of a component
 * order. productNeeds adds up the specifications of the products, then turns the lengths of bar
 * articles into whole bars. fillOrderForProducts takes that result and replaces the order's lines
 * with it in one transaction. Products are taken as passed in, so one listed twice is counted
 * twice.
 */
#include "warehouse/product_orders.h"

#include <QSqlQuery>
#include <cmath>
#include <map>

#include "db/engine.h"
#include "platform/rounding.h"
#include "platform/user_error.h"

namespace velaris::warehouse {

std::vector<NoteProduct> orderableProducts(db::Engine& engine)
{
    QSqlQuery q = engine.query(
        QStringLiteral("SELECT p.InvNum, p.Department, p.OrdNo FROM InvSpec p JOIN Invoices i ON "
                       "i.InvNum=p.InvNum AND i.Department=p.Department WHERE p.InvNum<>0 AND i.InvState>1 AND "
                       "COALESCE(p.Made, 0)<5 ORDER BY p.InvNum, p.Department, p.OrdNo"));
    std::vector<NoteProduct> list;
    while (q.next())
        list.push_back({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt()});
    return list;
}

std::vector<ProductNeed> productNeeds(db::Engine& engine, const std::vector<NoteProduct>& products,
                                      const PlannedBars& planned)
{
    // The ordered map gives the result its article order and gathers rows of different products
    // under one entry.
    std::map<QString, ProductNeed> needs;
    QHash<QString, double> barLength; // mm
    for (const NoteProduct& p : products) {
        QSqlQuery q = engine.query(
            QStringLiteral("SELECT s.Artikl, s.Len, s.Qty, s.TotQty, s.Dop, p.Qty, a.Optim, a.Length1 "
                           "FROM OrdSpec s JOIN InvSpec p ON p.InvNum=s.InvNo AND p.Department=s.DepNo AND "
                           "p.OrdNo=s.OrdNo JOIN TypeProf a ON a.Artikl=s.Artikl "
                           "WHERE s.InvNo=:InvNo AND s.DepNo=:DepNo AND s.OrdNo=:OrdNo"),
            {{QStringLiteral("InvNo"), p.InvNo},
             {QStringLiteral("DepNo"), p.DepNo},
             {QStringLiteral("OrdNo"), p.OrdNo}});
        while (q.next()) {
            const QString artikl = db::Engine::readString(q.value(0));
            ProductNeed& n = needs[artikl];
            n.Artikl = artikl;
            const double len = q.value(1).toDouble(), copies = q.value(5).toDouble();
            // A bar article's row without a length cannot be cut, so it falls to the other branch
            // and is counted by its TotQty.
            if (q.value(6).toInt() == 1 && len > 0) {
                // As the cutting job counts them: whole pieces of every copy.
                n.cutFromBars = true;
                // Three copies with 2 pieces of 1.2 m each make 6 pieces and 7.2 m.
                n.length += len * double(Round(copies * q.value(2).toDouble()));
                barLength.insert(artikl, q.value(7).toDouble());
            } else {
                n.qty += q.value(3).toDouble() * (q.value(4).toInt() > 0 ? 1 : copies);
            }
        }
    }
    std::vector<ProductNeed> list;
    for (auto& [artikl, n] : needs) {
        if (n.cutFromBars) {
            const double bar = barLength.value(artikl);
            if (bar <= 0)
                throw UserError(QStringLiteral("У артикула %1 не задана длина хлыста").arg(artikl));
            // 7.2 m on bars of 6000 mm is 1.2, so 2 bars and 12 m to order. The small subtraction
            // keeps an exact fit, computed as slightly above 2, from becoming 3 bars.
            n.bars = planned.contains(artikl) ? planned.value(artikl) : int(std::ceil(n.length * 1000 / bar - 1e-9));
            n.qty += n.bars * bar / 1000;
        }
        list.push_back(n);
    }
    return list;
}

void fillOrderForProducts(db::Engine& engine, const Order& order, const std::vector<NoteProduct>& products,
                          const PlannedBars& planned)
{
    if (!order.preparing())
        throw UserError(QStringLiteral("Заказ уже не готовится"));
    // Calculated before the old lines are deleted, so an article without a bar length stops the
    // call while the order is still untouched.
    const std::vector<ProductNeed> needs = productNeeds(engine, products, planned);
    db::Transaction t(engine);
    engine.exec(QStringLiteral("DELETE FROM OrdWhsSp WHERE WhOrdNo=:No AND DepNo=:Dep"),
                {{QStringLiteral("No"), order.WhOrdNo}, {QStringLiteral("Dep"), order.DepNo}});
    for (const ProductNeed& n : needs) {
        // A plan may count 0 new bars for an article, for instance when offcuts cover it; such an
        // article gets no line.
        if (n.qty <= 0)
            continue;
        WorkLine line;
        line.Artikl = n.Artikl;
        line.Qty = n.qty;
        storeOrderLine(engine, order, {}, 0, line); // the first package, whole packages
    }
    t.commit();
}

} // namespace velaris::warehouse
