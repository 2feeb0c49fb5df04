#include "calc/pricing.h"

#include "db/engine.h"
#include "db/settings.h"
#include "platform/rounding.h"

#include <QDateTime>
#include <QLocale>
#include <QSqlQuery>
#include <map>

namespace velaris::calc {

int shapeClass(const CalcProduct& product)
{
    bool arc = false, sash = false;
    for (const CalcElement& e : product.elements) {
        if (e.R != 0 && e.ElementType == etSash)
            return 4;
        arc = arc || e.R != 0;
        sash = sash || e.ElementType == etSash;
    }
    if (arc && sash)
        return 3;
    if (arc)
        return 2;
    for (const CalcJoint& j : product.joints)
        if (j.Angle != 0 && j.Angle != 90 && j.Angle != 180)
            return 1;
    return 0;
}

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

double lineAmount(double qty, double len, double sqr)
{
    if (sqr != 0)
        return sqr * qty;
    if (len != 0)
        return len * qty;
    return qty;
}

double priceGroup(double amount, double price, double ratio, int prec)
{
    const int p = prec > 0 ? prec : 0;
    const double unit = RoundTo(ratio * price, p);
    return RoundTo(Round4(amount) * unit, p);
}

namespace {

QVariantMap productKey(int invNo, int depNo, int ordNo)
{
    return {{QStringLiteral("InvNo"), invNo}, {QStringLiteral("DepNo"), depNo}, {QStringLiteral("OrdNo"), ordNo}};
}

// The priced lines of stored OrdSpec rows selected as Artikl, Price, Qty, Len, Sqr.
std::vector<PricedLine> pricedRows(QSqlQuery& q)
{
    std::vector<PricedLine> lines;
    while (q.next())
        lines.push_back({q.value(0).toString().trimmed(), q.value(1).toDouble(), q.value(2).toDouble(),
                         q.value(3).toDouble(), q.value(4).toDouble()});
    return lines;
}

} // namespace

double ProductPriceOf(const std::vector<PricedLine>& lines, int prec, double ratio)
{
    struct Group {
        double qty = 0, len = 0, sqr = 0;
    };
    std::map<std::pair<QString, double>, Group> groups;
    for (const PricedLine& l : lines) {
        Group& g = groups[{l.Artikl, l.Price}];
        g.qty += l.Qty;
        g.len += l.Len * l.Qty;
        g.sqr += l.Sqr * l.Qty;
    }
    double total = 0;
    for (const auto& [key, g] : groups) {
        const double amount = g.sqr != 0 ? g.sqr : (g.len != 0 ? g.len : g.qty);
        total += priceGroup(amount, key.second, ratio, prec);
    }
    return RoundTo(total, prec > 0 ? prec : 0);
}

PriceCurrency priceCurrency(db::Engine& engine, int invNo, int depNo)
{
    QSqlQuery q = engine.query(QStringLiteral("SELECT Invoices.Ratio, Curency.CurShortName, Curency.Prec "
                                              "FROM Invoices LEFT JOIN Curency ON (Curency.Curency=Invoices.Curency) "
                                              "WHERE (Invoices.InvNum=:InvNo) AND (Invoices.Department=:DepNo)"),
                               {{QStringLiteral("InvNo"), invNo}, {QStringLiteral("DepNo"), depNo}});
    PriceCurrency c;
    if (invNo != 0 && q.next()) {
        // An invoice without a rate is priced in the base currency.
        c.Ratio = q.value(0).toDouble() != 0 ? q.value(0).toDouble() : 1;
        c.CurShortName = q.value(1).toString().trimmed();
        c.Prec = q.value(2).isNull() ? 2 : q.value(2).toInt();
        return c;
    }
    QSqlQuery base = engine.query(QStringLiteral("SELECT CurShortName, Prec FROM Curency WHERE Curency=:Curency"),
                                  {{QStringLiteral("Curency"), BaseCurrency}});
    if (base.next()) {
        c.CurShortName = base.value(0).toString().trimmed();
        c.Prec = base.value(1).isNull() ? 2 : base.value(1).toInt();
    }
    return c;
}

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
    if (qty.isValid()) {
        QVariantMap values = key;
        values.insert(QStringLiteral("Qty"), double(Round(qty.toDouble())));
        values.insert(QStringLiteral("Price"), total);
        values.insert(QStringLiteral("Now"), db::sqlTimestamp(QDateTime::currentDateTime()));
        engine.exec(QStringLiteral("UPDATE InvSpec SET Qty=:Qty, Price=:Price, DateUpd=:Now "
                                   "WHERE (InvNum=:InvNo) AND (Department=:DepNo) AND (OrdNo=:OrdNo)"),
                    values);
    }
    return total;
}

double InvoiceAmount(db::Engine& engine, int invNo, int depNo, int prec)
{
    const QVariantMap inv{{QStringLiteral("InvNo"), invNo}, {QStringLiteral("DepNo"), depNo}};
    QSqlQuery head = engine.query(QStringLiteral("SELECT Ratio, ItemDiscount, DopDiscount, DiscountPcnt, DiscountAbs "
                                                 "FROM Invoices WHERE (InvNum=:InvNo) AND (Department=:DepNo)"),
                                  inv);
    if (!head.next())
        return 0;
    const double ratio = head.value(0).toDouble();
    const double itemDiscount = head.value(1).toDouble(), dopDiscount = head.value(2).toDouble();
    const double discountPcnt = head.value(3).toDouble(), discountAbs = head.value(4).toDouble();
    const int p = prec > 0 ? prec : 0;
    auto R = [p](double x) { return RoundTo(x, p); };

    double products = 0;
    QSqlQuery items = engine.query(
        QStringLiteral("SELECT Qty, Price FROM InvSpec WHERE (InvNum=:InvNo) AND (Department=:DepNo)"), inv);
    while (items.next())
        products += R(items.value(0).toDouble() * items.value(1).toDouble());

    QSqlQuery dop = engine.query(QStringLiteral("SELECT Artikl, Price, Qty, Len, Sqr FROM OrdSpec "
                                                "WHERE (InvNo=:InvNo) AND (DepNo=:DepNo) AND (Dop>0)"),
                                 inv);
    const double accessories = ProductPriceOf(pricedRows(dop), prec, ratio);

    double works = 0;
    QSqlQuery w = engine.query(QStringLiteral("SELECT PriceAbs, PriceInPer, DiscountOnWork FROM DopWork "
                                              "WHERE (InvNo=:InvNo) AND (DepNo=:DepNo)"),
                               inv);
    while (w.next()) {
        const double abs = w.value(0).toDouble(), per = w.value(1).toDouble(), disc = w.value(2).toDouble();
        works += abs > 0 ? R(abs * (1 - disc / 100)) : R(per / 100 * (products + accessories) * (1 - disc / 100));
    }

    double total = R(products * (1 - itemDiscount / 100)) + R(accessories * (1 - dopDiscount / 100)) + works;
    if (discountPcnt != 0)
        total = R(total * (1 - discountPcnt / 100));
    if (discountAbs != 0)
        total = R(total - discountAbs);
    QVariantMap values = inv;
    values.insert(QStringLiteral("Amount"), total);
    values.insert(QStringLiteral("Now"), db::sqlTimestamp(QDateTime::currentDateTime()));
    engine.exec(QStringLiteral("UPDATE Invoices SET Amount=:Amount, LastUpd=:Now "
                               "WHERE (InvNum=:InvNo) AND (Department=:DepNo)"),
                values);
    return total;
}

QString priceBoxText(double value, const QString& suffix)
{
    if (value == 0)
        return {};
    return QLocale(QLocale::Russian).toString(value, 'f', 2) + QLatin1Char(' ') + suffix;
}

QString areaLabelText(double squareMetres)
{
    return QStringLiteral("Площадь изделия ") + QLocale(QLocale::Russian).toString(squareMetres, 'f', 2) +
           QStringLiteral(" кв.м.");
}

} // namespace velaris::calc
