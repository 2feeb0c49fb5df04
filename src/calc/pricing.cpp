/*
 * Prices products and invoices from stored or freshly calculated specification lines. Lines are
 * gathered into groups of one article at one unit price, each group is rounded in priceGroup, and
 * the rounded sums are added up. Product prices go into InvSpec, and the invoice total is then
 * built from those stored prices, so products must be priced before the invoice amount is
 * refreshed. Accessories are instead priced afresh from their specification rows whenever the
 * totals are computed.
 */
#include "calc/pricing.h"

#include "db/engine.h"
#include "db/settings.h"
#include "platform/rounding.h"

#include <QDateTime>
#include <QLocale>
#include <QSqlQuery>
#include <algorithm>
#include <map>

namespace velaris::calc {

// An arched sash decides the class at once. Otherwise the loop only notes whether an arc and a
// sash occur anywhere, so an arched frame element with a straight sash gives 3.
int shapeClass(const TIzdData& izd)
{
    bool arc = false, sash = false;
    for (const TElement& e : izd.Elements) {
        if (e.R != 0 && e.ElementType == etSash)
            return 4;
        arc = arc || e.R != 0;
        sash = sash || e.ElementType == etSash;
    }
    if (arc && sash)
        return 3;
    if (arc)
        return 2;
    // Joint angles matter only when no element is arched. The comparison has no tolerance, so a
    // value however near 90 still gives class 1.
    for (const TJoint& j : izd.Joints)
        if (j.Angle != 0 && j.Angle != 90 && j.Angle != 180)
            return 1;
    return 0;
}

// The setting of the class itself is read first, and once coef has left -1 the settings of the
// lower classes are skipped. A percentage of 15 gives 1 + 15 * 0.01 = 1.15; a percentage of 0
// gives 1 and also ends the search.
double shapeCoef(int cls, const std::function<int(const QString&)>& readPercent)
{
    double coef = -1;
    auto take = [&](const char* key) { coef = 1 + readPercent(QString::fromUtf8(key)) * 0.01; };
    if (cls == 4)
        take("К-ф.ароч. ств.(%)");
    if (cls >= 3 && coef == -1)
        take("К-ф.ароч.ств.окон(%)");
    if (cls >= 2 && coef == -1)
        take("Коэфф.ароч.окон(%)");
    if (cls >= 1 && coef == -1)
        take("Коэфф.непрям.окон(%)");
    return cls == 0 || coef == -1 ? 1 : coef;
}

double shapeCoef(int cls, db::Engine& engine)
{
    return shapeCoef(cls, [&](const QString& key) { return db::readSettingInt(engine, key); });
}

// The first measure that is not 0 wins: qty 2 with len 1.5 and sqr 0 gives 3, and with sqr 0.8 it
// gives 1.6 whatever the length.
double lineAmount(double qty, double len, double sqr)
{
    if (sqr != 0)
        return sqr * qty;
    if (len != 0)
        return len * qty;
    return qty;
}

namespace {

// n / d to the nearest integer, an exact half to the even one (d > 0).
std::int64_t divideHalfEven(__int128 n, std::int64_t d)
{
    // C++ division truncates toward zero, so a negative n leaves a negative remainder. The
    // correction turns q into the floor and r into a value from 0 to d - 1: -5 / 10 becomes q =
    // -1, r = 5.
    __int128 q = n / d, r = n % d;
    if (r < 0) {
        q -= 1;
        r += d;
    }
    // Doubling r tests for the half without fractions. The parity test is written as != 0 because
    // q % 2 is -1 for a negative odd q; the -1 above is then raised to 0, the even neighbour of
    // -0.5.
    if (2 * r > d || (2 * r == d && q % 2 != 0))
        q += 1;
    return std::int64_t(q);
}

} // namespace

double priceGroup(double amount, double price, double ratio, int prec)
{
    // The amount in ten-thousandths times the unit price in minor units is an exact
    // integer, so a tie such as 3.324 m at 1.25 (415.5 cents) goes to the even cent.
    const std::int64_t unit = ToMinorUnits(ratio * price, prec);
    // The amount is cut to four decimals here, so an amount of 0.00004 is priced as 0.
    const std::int64_t tenThousandths = Round(amount * 10000);
    // The product is formed in 128 bits so that two large 64-bit factors cannot overflow it. For
    // 3.324 at 1.25 with two decimals, 33240 * 125 = 4155000; divided by 10000 this is 415 with
    // remainder 5000, a tie, and the odd 415 goes up to 416, or 4.16.
    return FromMinorUnits(double(divideHalfEven(__int128(tenThousandths) * unit, 10000)), prec);
}

namespace {

// The keys are placeholder names, not column names, so one map serves both OrdSpec and InvSpec
// although their key columns are named differently.
QVariantMap productKey(int invNo, int depNo, int ordNo)
{
    return {{QStringLiteral("InvNo"), invNo}, {QStringLiteral("DepNo"), depNo}, {QStringLiteral("OrdNo"), ordNo}};
}

// The priced lines of stored OrdSpec rows selected as Artikl, Price, Qty, Len, Sqr.
std::vector<PricedLine> pricedRows(QSqlQuery& q)
{
    std::vector<PricedLine> lines;
    // Columns are read by position, so the SELECT must keep its order. Trimming lets articles that
    // differ only in padding fall into one group.
    while (q.next())
        lines.push_back({q.value(0).toString().trimmed(), q.value(1).toDouble(), q.value(2).toDouble(),
                         q.value(3).toDouble(), q.value(4).toDouble()});
    return lines;
}

// A grouped row whose columns from `first` on are Price, SumQty, SumLen, SumSqr.
PricedGroup readGroup(const QSqlQuery& q, int first)
{
    return {q.value(first).toDouble(), q.value(first + 1).toDouble(), q.value(first + 2).toDouble(),
            q.value(first + 3).toDouble()};
}

// The order of the sums must match readGroup, and the trailing space separates them from the FROM
// that the queries append.
const char* const GroupSums = "Sum(Qty) as SumQty, Sum(Len*Qty) as SumLen, Sum(Sqr*Qty) as SumSqr ";

// Products written by one UPDATE; three parameters each stay within SQLite's limit.
constexpr int UpdateBatch = 250;

// qty is stored just as given here, so both callers round it first.
struct PricedProduct {
    int ordNo;
    double qty;
    double price;
};

// Writes Qty and Price of many products of one invoice with one statement per batch.
void writeProductPrices(db::Engine& engine, int invNo, int depNo, const std::vector<PricedProduct>& products)
{
    const QVariant now = db::sqlTimestamp(QDateTime::currentDateTime());
    // A full batch binds 250 * 3 + 3 = 753 values, and 600 products take three statements. An
    // empty list runs no statement, so an empty IN list never arises.
    for (size_t start = 0; start < products.size(); start += UpdateBatch) {
        const size_t end = std::min(products.size(), start + UpdateBatch);
        QString qtyCases, priceCases, list;
        QVariantMap values{
            {QStringLiteral("InvNo"), invNo}, {QStringLiteral("DepNo"), depNo}, {QStringLiteral("Now"), now}};
        for (size_t i = start; i < end; ++i) {
            // Placeholder numbers restart at 0 in each batch, so they count positions in the batch
            // and are not order numbers.
            const QString n = QString::number(i - start);
            qtyCases += QStringLiteral(" WHEN :o%1 THEN :q%1").arg(n);
            priceCases += QStringLiteral(" WHEN :o%1 THEN :p%1").arg(n);
            list += (i == start ? QStringLiteral(":o") : QStringLiteral(", :o")) + n;
            values.insert(QStringLiteral("o") + n, products[i].ordNo);
            values.insert(QStringLiteral("q") + n, products[i].qty);
            values.insert(QStringLiteral("p") + n, products[i].price);
        }
        // The IN list holds the same numbers as the WHEN branches, so other products of the
        // invoice keep their values and their DateUpd.
        engine.exec(QStringLiteral("UPDATE InvSpec SET Qty=CASE OrdNo%1 ELSE Qty END, "
                                   "Price=CASE OrdNo%2 ELSE Price END, DateUpd=:Now "
                                   "WHERE (InvNum=:InvNo) AND (Department=:DepNo) AND OrdNo IN (%3)")
                        .arg(qtyCases, priceCases, list),
                    values);
    }
}

} // namespace

// Grouping comes before rounding, which changes the result: three lines of 0.333 m at 1.00 form
// 0.999 m and cost 1.00, while rounding each line would give 0.99. Prices are compared exactly as
// map keys, so the slightest difference starts another group.
double ProductPriceOf(const std::vector<PricedLine>& lines, int prec, double ratio)
{
    std::map<std::pair<QString, double>, PricedGroup> groups;
    for (const PricedLine& l : lines) {
        PricedGroup& g = groups[{l.Artikl, l.Price}];
        g.Price = l.Price;
        g.SumQty += l.Qty;
        g.SumLen += l.Len * l.Qty;
        g.SumSqr += l.Sqr * l.Qty;
    }
    std::vector<PricedGroup> list;
    for (const auto& entry : groups)
        list.push_back(entry.second);
    return ProductPriceOfGroups(list, prec, ratio);
}

double ProductPriceOfGroups(const std::vector<PricedGroup>& groups, int prec, double ratio)
{
    double total = 0;
    for (const PricedGroup& g : groups) {
        // The measure is chosen for the group as a whole: once its summed area is not 0, its
        // lengths and piece counts are ignored.
        const double amount = g.SumSqr != 0 ? g.SumSqr : (g.SumLen != 0 ? g.SumLen : g.SumQty);
        total += priceGroup(amount, g.Price, ratio, prec);
    }
    // The summands are already rounded; this removes the binary residue of adding them as doubles.
    return RoundTo(total, prec);
}

PriceCurrency priceCurrency(db::Engine& engine, int invNo, int depNo)
{
    PriceCurrency c;
    // Standard schemes (invoice 0) are priced in the base currency.
    if (invNo != 0) {
        QSqlQuery q =
            engine.query(QStringLiteral("SELECT Invoices.Ratio, Curency.CurShortName, Curency.Prec "
                                        "FROM Invoices LEFT JOIN Curency ON (Curency.Curency=Invoices.Curency) "
                                        "WHERE (Invoices.InvNum=:InvNo) AND (Invoices.Department=:DepNo)"),
                         {{QStringLiteral("InvNo"), invNo}, {QStringLiteral("DepNo"), depNo}});
        // The LEFT JOIN keeps an invoice whose currency has no Curency row; it then gets an empty
        // name and 2 decimals. A missing invoice falls through to the base currency below.
        if (q.next()) {
            // An invoice without a rate is priced in the base currency.
            c.Ratio = q.value(0).toDouble() != 0 ? q.value(0).toDouble() : 1;
            c.CurShortName = q.value(1).toString().trimmed();
            c.Prec = q.value(2).isNull() ? 2 : q.value(2).toInt();
            return c;
        }
    }
    // Ratio stays 1 on this path, and if the base currency has no row either, the defaults of
    // PriceCurrency are returned.
    QSqlQuery base = engine.query(QStringLiteral("SELECT CurShortName, Prec FROM Curency WHERE Curency=:Curency"),
                                  {{QStringLiteral("Curency"), BaseCurrency}});
    if (base.next()) {
        c.CurShortName = base.value(0).toString().trimmed();
        c.Prec = base.value(1).isNull() ? 2 : base.value(1).toInt();
    }
    return c;
}

// Only rows with Dop=0 make up the product price; rows with Dop above 0 are counted in
// invoiceTotals.
double ProductPrice(db::Engine& engine, int invNo, int depNo, int prec, double ratio, int ordNo)
{
    const QVariantMap key = productKey(invNo, depNo, ordNo);
    QSqlQuery q = engine.query(QStringLiteral("SELECT Artikl, Price, Qty, Len, Sqr FROM OrdSpec "
                                              "WHERE (InvNo=:InvNo) AND (DepNo=:DepNo) AND (OrdNo=:OrdNo) AND (Dop=0)"),
                               key);
    const double total = ProductPriceOf(pricedRows(q), prec, ratio);

    const QVariant qty = engine.scalar(QStringLiteral("SELECT Qty FROM InvSpec WHERE (InvNum=:InvNo) AND "
                                                      "(Department=:DepNo) AND (OrdNo=:OrdNo)"),
                                       key);
    // When the query yields no valid Qty nothing is written, yet the computed price is still
    // returned.
    if (qty.isValid())
        writeProductPrices(engine, invNo, depNo, {{ordNo, double(Round(qty.toDouble())), total}});
    return total;
}

int RepriceProducts(db::Engine& engine, int invNo, int depNo, int prec, double ratio)
{
    const QVariantMap inv{{QStringLiteral("InvNo"), invNo}, {QStringLiteral("DepNo"), depNo}};
    std::map<int, std::vector<PricedGroup>> groups;
    QSqlQuery q = engine.query(QStringLiteral("SELECT OrdNo, Price, ") + QLatin1String(GroupSums) +
                                   QStringLiteral("FROM OrdSpec WHERE (InvNo=:InvNo) AND (DepNo=:DepNo) AND "
                                                  "(OrdNo<>0) AND (Dop=0) GROUP BY OrdNo, Artikl, Price"),
                               inv);
    // The query groups by Artikl without selecting it, so two articles at the same price stay
    // separate groups and are rounded separately, as in ProductPriceOf.
    while (q.next())
        groups[q.value(0).toInt()].push_back(readGroup(q, 1));

    std::vector<PricedProduct> priced;
    QSqlQuery items = engine.query(QStringLiteral("SELECT OrdNo, Qty FROM InvSpec WHERE (InvNum=:InvNo) AND "
                                                  "(Department=:DepNo) AND (OrdNo<>0) ORDER BY OrdNo"),
                                   inv);
    while (items.next()) {
        const int ordNo = items.value(0).toInt();
        // A product without specification rows is not skipped: its stored price becomes 0.
        const auto g = groups.find(ordNo);
        priced.push_back({ordNo, double(Round(items.value(1).toDouble())),
                          g == groups.end() ? 0.0 : ProductPriceOfGroups(g->second, prec, ratio)});
    }
    // The transaction spans all batches, so a failure in a later batch does not leave the earlier
    // ones priced.
    db::Transaction tx(engine);
    writeProductPrices(engine, invNo, depNo, priced);
    tx.commit();
    return int(priced.size());
}

InvoiceTotals invoiceTotals(db::Engine& engine, int invNo, int depNo, int prec)
{
    InvoiceTotals t;
    const QVariantMap inv{{QStringLiteral("InvNo"), invNo}, {QStringLiteral("DepNo"), depNo}};
    QSqlQuery head = engine.query(QStringLiteral("SELECT Ratio, ItemDiscount, DopDiscount, DiscountPcnt, DiscountAbs "
                                                 "FROM Invoices WHERE (InvNum=:InvNo) AND (Department=:DepNo)"),
                                  inv);
    if (!head.next())
        return t;
    t.exists = true;
    const double ratio = head.value(0).toDouble();
    const double itemDiscount = head.value(1).toDouble(), dopDiscount = head.value(2).toDouble();
    const double discountPcnt = head.value(3).toDouble(), discountAbs = head.value(4).toDouble();
    auto R = [prec](double x) { return RoundTo(x, prec); };

    QSqlQuery items = engine.query(
        QStringLiteral("SELECT Qty, Price, S, OrdNo FROM InvSpec WHERE (InvNum=:InvNo) AND (Department=:DepNo)"), inv);
    // Each row is rounded on its own before it is added, and it uses the stored Price. Accessories
    // take no part in P.
    while (items.next()) {
        const double qty = items.value(0).toDouble();
        t.P += R(qty * items.value(1).toDouble());
        // The holder row of accessories is no product.
        if (items.value(3).toInt() != 0) {
            t.productQty += qty;
            t.productArea += items.value(2).toDouble() * qty;
        }
    }

    // Accessories are pooled over the whole invoice, so the same article at the same price on two
    // products is rounded once.
    std::vector<PricedGroup> accessories;
    QSqlQuery dop = engine.query(QStringLiteral("SELECT Artikl, Price, ") + QLatin1String(GroupSums) +
                                     QStringLiteral("FROM OrdSpec WHERE (InvNo=:InvNo) AND (DepNo=:DepNo) AND "
                                                    "(Dop>0) GROUP BY Artikl, Price"),
                                 inv);
    while (dop.next())
        accessories.push_back(readGroup(dop, 1));
    t.A = ProductPriceOfGroups(accessories, prec, ratio);

    QSqlQuery w = engine.query(QStringLiteral("SELECT PriceAbs, PriceInPer, DiscountOnWork FROM DopWork "
                                              "WHERE (InvNo=:InvNo) AND (DepNo=:DepNo)"),
                               inv);
    // This loop needs P and A complete, since a work without a positive absolute price is a
    // percentage of their undiscounted sum. With P + A = 1000, 5 percent and a discount of 10
    // percent, it adds 45.
    while (w.next()) {
        const double abs = w.value(0).toDouble(), per = w.value(1).toDouble(), disc = w.value(2).toDouble();
        t.W += abs > 0 ? R(abs * (1 - disc / 100)) : R(per / 100 * (t.P + t.A) * (1 - disc / 100));
    }

    // Works carry their own discount and enter here as they are, but the invoice discounts below
    // cover them too. P = 1000 less 10 percent, A = 200 and W = 45 give 1145; an invoice discount
    // of 10 percent leaves 1030.50, and only then is the absolute discount taken off.
    double total = R(t.P * (1 - itemDiscount / 100)) + R(t.A * (1 - dopDiscount / 100)) + t.W;
    if (discountPcnt != 0)
        total = R(total * (1 - discountPcnt / 100));
    // An absolute discount larger than what remains leaves nothing to pay, never a debt.
    if (discountAbs != 0)
        total = std::max(0.0, R(total - discountAbs));
    t.Amount = total;
    return t;
}

// The exists flag keeps a missing invoice apart from one whose amount is 0; the latter is still
// written.
double InvoiceAmount(db::Engine& engine, int invNo, int depNo, int prec)
{
    const InvoiceTotals t = invoiceTotals(engine, invNo, depNo, prec);
    if (!t.exists)
        return 0;
    engine.exec(QStringLiteral("UPDATE Invoices SET Amount=:Amount, LastUpd=:Now "
                               "WHERE (InvNum=:InvNo) AND (Department=:DepNo)"),
                {{QStringLiteral("InvNo"), invNo},
                 {QStringLiteral("DepNo"), depNo},
                 {QStringLiteral("Amount"), t.Amount},
                 {QStringLiteral("Now"), db::sqlTimestamp(QDateTime::currentDateTime())}});
    return t.Amount;
}

QString priceBoxText(double value, const QString& suffix)
{
    // Only an exact 0 gives an empty box; 0.001 is shown as 0,00 with the suffix.
    if (value == 0)
        return {};
    return QLocale(QLocale::Russian).toString(value, 'f', 2) + QLatin1Char(' ') + suffix;
}

// Unlike the price box, an area of 0 is still shown, as 0,00.
QString areaLabelText(double squareMetres)
{
    return QStringLiteral("Площадь изделия ") + QLocale(QLocale::Russian).toString(squareMetres, 'f', 2) +
           QStringLiteral(" кв.м.");
}

} // namespace velaris::calc
