#include "calc/pricing.h"

#include "db/engine.h"
#include "db/settings.h"
#include "platform/rounding.h"

#include <QDateTime>
#include <QLocale>
#include <QSqlQuery>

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

double noSaveLineTotal(double amount, double unitPrice)
{
    return RoundTo(Round4(amount) * RoundTo(unitPrice, 2), 2);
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

// Amount of a group of specification rows: area, else length, else pieces.
double groupAmount(const QSqlQuery& q, int sumQty, int sumLen, int sumSqr)
{
    const double sqr = q.value(sumSqr).toDouble(), len = q.value(sumLen).toDouble();
    return sqr != 0 ? sqr : (len != 0 ? len : q.value(sumQty).toDouble());
}

} // namespace

double ProductPrice(db::Engine& engine, int invNo, int depNo, int prec, double ratio, int ordNo)
{
    const QVariantMap key = productKey(invNo, depNo, ordNo);
    QSqlQuery q = engine.query(QStringLiteral("SELECT Artikl, Price, Sum(Qty) as SumQty, "
                                              "Sum(Len*Qty) as SumLen,Sum(Sqr*Qty) as SumSqr "
                                              "FROM OrdSpec "
                                              "WHERE ((InvNo=:InvNo) AND (DepNo=:DepNo) AND "
                                              "(OrdNo=:OrdNo) AND (Dop=0)) GROUP BY Artikl, Price"),
                               key);
    double total = 0;
    while (q.next())
        total += priceGroup(groupAmount(q, 2, 3, 4), q.value(1).toDouble(), ratio, prec);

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

    double accessories = 0;
    QSqlQuery dop = engine.query(QStringLiteral("SELECT Artikl, Price, Sum(Qty) as SumQty, Sum(Len*Qty) as SumLen, "
                                                "Sum(Sqr*Qty) as SumSqr FROM OrdSpec "
                                                "WHERE (InvNo=:InvNo) AND (DepNo=:DepNo) AND (Dop>0) "
                                                "GROUP BY Artikl, Price"),
                                 inv);
    while (dop.next())
        accessories += priceGroup(groupAmount(dop, 2, 3, 4), dop.value(1).toDouble(), ratio, prec);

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
