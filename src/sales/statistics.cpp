#include "sales/statistics.h"

#include <QLocale>
#include <QSqlQuery>

#include "db/engine.h"
#include "platform/rounding.h"

namespace velaris::sales {

namespace {

// The period's bounds, the end rounded up.
QVariantMap period(const QDateTime& from, const QDateTime& to)
{
    return {{QStringLiteral("Dat1"), from}, {QStringLiteral("Dat2"), roundUpToDay(to)}};
}

double sum(db::Engine& engine, const QString& sql, const QDateTime& from, const QDateTime& to)
{
    return engine.scalar(sql, period(from, to)).toDouble(); // no row or NULL gives 0
}

const QString WrittenInvoices =
    QStringLiteral("Invoices i WHERE i.InvN<>0 AND i.InvDate>=:Dat1 AND i.InvDate<:Dat2");
const QString WrittenProducts = QStringLiteral(
    "InvSpec s JOIN Invoices i ON i.InvNum=s.InvNum AND i.Department=s.Department "
    "WHERE i.InvN<>0 AND i.InvDate>=:Dat1 AND i.InvDate<:Dat2");

} // namespace

QDateTime roundUpToDay(const QDateTime& value)
{
    if (!value.isValid() || value.time() == QTime(0, 0))
        return value;
    return QDateTime(value.date().addDays(1), QTime(0, 0));
}

double statisticsValue(db::Engine& engine, int kind, const QDateTime& from, const QDateTime& to)
{
    using namespace stat_kind;
    switch (kind) {
    case Written:
        return sum(engine, QStringLiteral("SELECT COUNT(*) FROM ") + WrittenInvoices, from, to);
    case Products:
        return sum(engine, QStringLiteral("SELECT SUM(s.Qty) FROM ") + WrittenProducts + QStringLiteral(" AND s.OrdNo<>0"),
                   from, to);
    case Area:
        return sum(engine, QStringLiteral("SELECT SUM(s.Qty * s.S) FROM ") + WrittenProducts, from, to);
    case Completed:
        return sum(engine,
                   QStringLiteral("SELECT COUNT(*) FROM Invoices WHERE InvN<>0 AND FinDate>=:Dat1 AND FinDate<:Dat2"),
                   from, to);
    case ProductsSum:
        return sum(engine, QStringLiteral("SELECT SUM(s.Price * s.Qty / i.Ratio) FROM ") + WrittenProducts +
                               QStringLiteral(" AND i.Ratio<>0"),
                   from, to);
    case AccessoriesSum:
        return sum(engine,
                   QStringLiteral("SELECT SUM(o.Price * o.TotQty) FROM OrdSpec o JOIN Invoices i ON "
                                  "i.InvNum=o.InvNo AND i.Department=o.DepNo WHERE o.Dop>0 AND i.InvN<>0 AND "
                                  "i.InvDate>=:Dat1 AND i.InvDate<:Dat2"),
                   from, to);
    case Discount: {
        const double given = sum(engine,
                                 QStringLiteral("SELECT SUM((i.DiscountPcnt / 100 * i.Amount + i.DiscountAbs) / i.Ratio) "
                                                "FROM ") + WrittenInvoices + QStringLiteral(" AND i.Ratio<>0"),
                                 from, to);
        const double invoiced = statisticsValue(engine, Invoiced, from, to);
        return invoiced != 0 ? given / invoiced * 100 : 0;
    }
    case Invoiced:
        return sum(engine, QStringLiteral("SELECT SUM(i.Amount / i.Ratio) FROM ") + WrittenInvoices +
                               QStringLiteral(" AND i.Ratio<>0"),
                   from, to);
    case Consumed:
        return sum(engine,
                   QStringLiteral("SELECT SUM(s.QtyOut * t.DealPrice) FROM SpcMvWh s JOIN MoveWhs m ON "
                                  "m.MoveNo=s.MoveNo JOIN TypeProf t ON t.Artikl=s.Artikl1 WHERE s.Proved>0 AND "
                                  "m.Prihod=0 AND m.MovDate>=:Dat1 AND m.MovDate<:Dat2"),
                   from, to);
    case Stock:
        return engine.scalar(QStringLiteral("SELECT SUM(w.TotQty * t.DealPrice) FROM Whs w JOIN TypeProf t ON "
                                            "t.Artikl=w.Artikl"))
            .toDouble();
    case PaidInvoices:
        return sum(engine,
                   QStringLiteral("SELECT COUNT(*) FROM Invoices WHERE Paid>0 AND InvDate>=:Dat1 AND InvDate<:Dat2"),
                   from, to);
    case PaidSum:
        return sum(engine,
                   QStringLiteral("SELECT SUM(Amount / Ratio) FROM Invoices WHERE Paid>0 AND Ratio<>0 AND "
                                  "InvDate>=:Dat1 AND InvDate<:Dat2"),
                   from, to);
    default:
        return 0;
    }
}

QString paymentsReceived(db::Engine& engine, const QDateTime& from, const QDateTime& to)
{
    QSqlQuery q = engine.query(QStringLiteral("SELECT c.CurShortName, SUM(p.Amnt) FROM Paymnt p LEFT JOIN Curency c ON "
                                              "c.Curency=p.Curency WHERE p.PayDate>=:Dat1 AND p.PayDate<:Dat2 "
                                              "GROUP BY c.CurShortName ORDER BY c.CurShortName"),
                               period(from, to));
    const QLocale russian(QLocale::Russian);
    QStringList groups;
    while (q.next())
        groups << russian.toString(q.value(1).toDouble(), 'f', 2) + db::Engine::readString(q.value(0));
    return groups.join(QStringLiteral(", "));
}

std::array<double, 6> documentSummary(db::Engine& engine, const QDateTime& from, const QDateTime& to)
{
    using namespace stat_kind;
    const auto rounded = [&](int kind) { return RoundHalfEven(statisticsValue(engine, kind, from, to)); };
    return {rounded(Written), rounded(Products), rounded(PaidInvoices), rounded(Completed),
            statisticsValue(engine, Stock, from, to), statisticsValue(engine, Consumed, from, to)};
}

QDate initialFromDay(const QDate& today)
{
    const QDate month = QDate(today.year(), today.month(), 1).addMonths(-1);
    return QDate(month.year(), month.month(), std::min(today.day() + 1, month.daysInMonth()));
}

} // namespace velaris::sales
