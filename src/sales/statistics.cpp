/*
 * Computes the sales and stock figures of a period by running aggregate queries and formatting or
 * combining their results. statisticsValue() is the core: it maps a kind to one query, and the
 * template summary, the text lines and the monthly figures are built from calls to it. The
 * payments text, the consumption list and the paid invoices run queries of their own with the same
 * half-open bounds. An end with a time part is rounded up to midnight before it reaches a query,
 * so callers need not do it. Data is only read and nothing is kept between calls, so their order
 * is free.
 */
#include "sales/statistics.h"

#include <QLocale>
#include <QSqlQuery>

#include "db/engine.h"
#include "platform/rounding.h"
#include "platform/user_error.h"

namespace velaris::sales {

namespace {

// The period's bounds, the end rounded up.
QVariantMap period(const QDateTime& from, const QDateTime& to)
{
    // A query run with this map must name its bounds Dat1 and Dat2. Rounding an end that was
    // rounded before changes nothing.
    return {{QStringLiteral("Dat1"), from}, {QStringLiteral("Dat2"), roundUpToDay(to)}};
}

// Planned afresh for each period: a plan kept for any period (the server's generic
// plan of a kept statement) does not know how many rows a period holds.
double sum(db::Engine& engine, const QString& sql, const QDateTime& from, const QDateTime& to)
{
    QSqlQuery q = engine.query(sql, period(from, to));
    return q.next() ? q.value(0).toDouble() : 0; // no row or NULL gives 0
}

// Both fragments start after FROM and end inside an open WHERE, so a further condition is appended
// with AND.
const QString WrittenInvoices = QStringLiteral("Invoices i WHERE i.InvN<>0 AND i.InvDate>=:Dat1 AND i.InvDate<:Dat2");
// The join needs the department as well: InvNum alone could match another department's invoice.
const QString WrittenProducts =
    QStringLiteral("InvSpec s JOIN Invoices i ON i.InvNum=s.InvNum AND i.Department=s.Department "
                   "WHERE i.InvN<>0 AND i.InvDate>=:Dat1 AND i.InvDate<:Dat2");

} // namespace

QDateTime roundUpToDay(const QDateTime& value)
{
    // A value at 0:00 is already a bound, and moving it would add a whole day.
    if (!value.isValid() || value.time() == QTime(0, 0))
        return value;
    // 10 May 14:30 becomes 11 May 0:00, and with the strict < of the queries all of 10 May counts.
    return QDateTime(value.date().addDays(1), QTime(0, 0));
}

// The kind also decides which date the period applies to: InvDate for written and paid invoices,
// FinDate for Completed, MovDate for Consumed. Sums kept in the invoice currency are divided by
// Ratio to reach the base currency, 4000 at a rate of 40 giving 100; invoices with a rate of 0 are
// left out of them.
double statisticsValue(db::Engine& engine, int kind, const QDateTime& from, const QDateTime& to)
{
    using namespace stat_kind;
    switch (kind) {
    case Written:
        return sum(engine, QStringLiteral("SELECT COUNT(*) FROM ") + WrittenInvoices, from, to);
    case Products:
        // Adds quantities, not rows: two rows of 3 and 2 count as 5 products.
        return sum(engine,
                   QStringLiteral("SELECT SUM(s.Qty) FROM ") + WrittenProducts + QStringLiteral(" AND s.OrdNo<>0"),
                   from, to);
    case Area:
        return sum(engine, QStringLiteral("SELECT SUM(s.Qty * s.S) FROM ") + WrittenProducts, from, to);
    case Completed:
        // An invoice written before the period counts here when its FinDate falls within it.
        return sum(engine,
                   QStringLiteral("SELECT COUNT(*) FROM Invoices WHERE InvN<>0 AND FinDate>=:Dat1 AND FinDate<:Dat2"),
                   from, to);
    case ProductsSum:
        return sum(engine,
                   QStringLiteral("SELECT SUM(s.Price * s.Qty / i.Ratio) FROM ") + WrittenProducts +
                       QStringLiteral(" AND i.Ratio<>0"),
                   from, to);
    case AccessoriesSum:
        // Not divided by Ratio, unlike the product sum: accessory prices are taken as base
        // currency. Dop above 0 separates accessories from the other OrdSpec rows.
        return sum(engine,
                   QStringLiteral("SELECT SUM(o.Price * o.TotQty) FROM OrdSpec o JOIN Invoices i ON "
                                  "i.InvNum=o.InvNo AND i.Department=o.DepNo WHERE o.Dop>0 AND i.InvN<>0 AND "
                                  "i.InvDate>=:Dat1 AND i.InvDate<:Dat2"),
                   from, to);
    case Discount: {
        // The discount given and the invoiced sum in one pass over the invoices.
        QSqlQuery q =
            engine.query(QStringLiteral("SELECT SUM((i.DiscountPcnt / 100 * i.Amount + i.DiscountAbs) / i.Ratio), "
                                        "SUM(i.Amount / i.Ratio) FROM ") +
                             WrittenInvoices + QStringLiteral(" AND i.Ratio<>0"),
                         period(from, to));
        if (!q.next())
            return 0;
        // The discount is weighted by sums, not a mean of percentages. An invoice of 1000 at rate
        // 1 with 10 % gives 100, one of 4000 at rate 40 with 400 off gives 10; 110 of 1100 is 10
        // %.
        const double given = q.value(0).toDouble(), invoiced = q.value(1).toDouble();
        return invoiced != 0 ? given / invoiced * 100 : 0;
    }
    case Invoiced:
        return sum(engine,
                   QStringLiteral("SELECT SUM(i.Amount / i.Ratio) FROM ") + WrittenInvoices +
                       QStringLiteral(" AND i.Ratio<>0"),
                   from, to);
    case Consumed:
        // Quantities are valued at the DealPrice the article has now, not at a price of the
        // movement's day.
        return sum(engine,
                   QStringLiteral("SELECT SUM(s.QtyOut * t.DealPrice) FROM SpcMvWh s JOIN MoveWhs m ON "
                                  "m.MoveNo=s.MoveNo JOIN TypeProf t ON t.Artikl=s.Artikl1 WHERE s.Proved>0 AND "
                                  "m.Prihod=0 AND m.MovDate>=:Dat1 AND m.MovDate<:Dat2"),
                   from, to);
    case Stock:
        // The bounds are ignored: this is what Whs holds at the moment of the call.
        return engine
            .scalar(QStringLiteral("SELECT SUM(w.TotQty * t.DealPrice) FROM Whs w JOIN TypeProf t ON "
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
    // Payments lands here too, since amounts in several currencies have no single total;
    // paymentsReceived() gives them as text.
    default:
        return 0;
    }
}

QString paymentsReceived(db::Engine& engine, const QDateTime& from, const QDateTime& to)
{
    // Nothing is converted: each group is a total in its own currency. The LEFT JOIN keeps
    // payments whose currency row is missing, which an inner join would drop.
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
    return {rounded(Written),
            rounded(Products),
            rounded(PaidInvoices),
            rounded(Completed),
            statisticsValue(engine, Stock, from, to),
            statisticsValue(engine, Consumed, from, to)};
}

QDate initialFromDay(const QDate& today)
{
    const QDate month = QDate(today.year(), today.month(), 1).addMonths(-1);
    // 15 May gives 16 April; 31 March asks for day 32 of February and gets its last day.
    return QDate(month.year(), month.month(), std::min(today.day() + 1, month.daysInMonth()));
}

Period statisticsPeriod(PeriodChoice choice, const QString& days, const QDate& fromDay, const QDate& toDay,
                        const QDateTime& now)
{
    const QDateTime today(now.date(), QTime(0, 0));
    Period p{today, now};
    switch (choice) {
    case PeriodChoice::Range:
        // Picker days are whole days, so the rounding below leaves them and the period ends as
        // toDay begins.
        p = {QDateTime(fromDay, QTime(0, 0)), QDateTime(toDay, QTime(0, 0))};
        break;
    case PeriodChoice::Today:
        break;
    case PeriodChoice::LastDays: {
        bool ok = false;
        const int n = days.trimmed().toInt(&ok);
        if (!ok)
            throw UserError(QStringLiteral("'%1' не является целым числом").arg(days));
        // Today comes on top of the typed days: 7 typed during 20 May covers 13 May 0:00 to 21 May
        // 0:00, eight calendar days.
        p.from = today.addDays(-n);
        break;
    }
    case PeriodChoice::LastMonth:
        p.from = today.addDays(-30);
        break;
    }
    p.to = roundUpToDay(p.to);
    return p;
}

QStringList statisticsLines(db::Engine& engine, const Period& period, const std::function<void(int)>& step)
{
    using namespace stat_kind;
    const QLocale russian(QLocale::Russian);
    int done = 0;
    // Every figure is fetched through this lambda, so step receives 1 to 8 in order, each number
    // after its query has finished.
    const auto value = [&](int kind) {
        const double v = statisticsValue(engine, kind, period.from, period.to);
        if (step)
            step(++done);
        return v;
    };
    const auto whole = [&](double v) { return QString::number(qint64(RoundHalfEven(v))); };
    const auto money = [&](double v) { return russian.toString(v, 'f', 2); };
    QStringList lines;
    const double written = RoundHalfEven(value(Written));
    lines << QStringLiteral("Количество выписанных счетов: ") + whole(written);
    lines << QStringLiteral("Количество изделий в них: ") + whole(value(Products));
    lines << QStringLiteral("Общая площадь этих изделий: ") + russian.toString(value(Area), 'f', 1) +
                 QStringLiteral(" кв.м.");
    const double completed = RoundHalfEven(value(Completed));
    lines << QStringLiteral("Количество выполненных заказов: ") + whole(completed);
    // A difference of two counts over different dates: with 10 written and 7 completed it shows 3,
    // even if some of the 7 were written earlier.
    lines << QStringLiteral("Количество не выполненных заказов: ") + whole(written - completed);
    lines << QStringLiteral("Сумма за изделия: ") + money(value(ProductsSum)) + QStringLiteral("$");
    lines << QStringLiteral("Сумма за аксессуары: ") + money(value(AccessoriesSum)) + QStringLiteral("$");
    lines << QStringLiteral("Общая скидка: ") + money(value(Discount)) + QStringLiteral("%");
    lines << QStringLiteral("Выписано счетов на сумму: ") + money(value(Invoiced)) + QStringLiteral("$");
    return lines;
}

std::vector<MonthFigure> monthlyFigures(db::Engine& engine, const Period& period)
{
    std::vector<MonthFigure> months;
    if (!period.from.isValid() || !period.to.isValid() || period.from >= period.to)
        return months;
    // The strict comparison keeps out a month that is not touched: a period ending on 1 March at
    // 0:00 has no March entry.
    for (QDate first(period.from.date().year(), period.from.date().month(), 1);
         QDateTime(first, QTime(0, 0)) < period.to; first = first.addMonths(1)) {
        // For 15 January to 10 March the slices are 15 January to 1 February, all of February, and
        // 1 to 10 March. Neighbours share a bound, so no invoice is lost or counted twice.
        const QDateTime from = std::max(period.from, QDateTime(first, QTime(0, 0)));
        const QDateTime to = std::min(period.to, QDateTime(first.addMonths(1), QTime(0, 0)));
        months.push_back({first, statisticsValue(engine, stat_kind::Invoiced, from, to),
                          statisticsValue(engine, stat_kind::Area, from, to)});
    }
    return months;
}

std::vector<ConsumptionRow> componentConsumption(db::Engine& engine, const Period& period)
{
    // The parameter hides the helper period() here, so the bounds are written out with the same
    // rounding. Rows are grouped by article alone, and MAX is there to let name and unit through
    // the grouping.
    QSqlQuery q = engine.query(
        QStringLiteral("SELECT s.Artikl1, MAX(t.Name), MAX(u.NameUnit), SUM(s.QtyOut) FROM SpcMvWh s "
                       "JOIN MoveWhs m ON m.MoveNo=s.MoveNo LEFT JOIN TypeProf t ON t.Artikl=s.Artikl1 "
                       "LEFT JOIN Unit u ON u.Unit=t.Unit WHERE s.Proved>0 AND m.Proved>0 AND s.QtyOut<>0 AND "
                       "m.MovDate>=:Dat1 AND m.MovDate<:Dat2 GROUP BY s.Artikl1 ORDER BY s.Artikl1"),
        {{QStringLiteral("Dat1"), period.from}, {QStringLiteral("Dat2"), roundUpToDay(period.to)}});
    std::vector<ConsumptionRow> rows;
    while (q.next())
        rows.push_back({db::Engine::readString(q.value(0)), db::Engine::readString(q.value(1)),
                        db::Engine::readString(q.value(2)), q.value(3).toDouble()});
    return rows;
}

std::vector<PaidInvoiceRow> paidInvoiceRows(db::Engine& engine, const Period& period)
{
    // Each total has its own subquery because joining products and payments together would repeat
    // rows: with 3 products and 2 payments every product would count twice. The period applies to
    // the invoice date, not to the payment date.
    QSqlQuery q = engine.query(
        QStringLiteral(
            "SELECT i.InvNum, i.InvN, i.Department, c.ClName, i.Amount, i.Ratio, i.DiscountPcnt, i.DiscountAbs, "
            "(SELECT SUM(s.Qty) FROM InvSpec s WHERE s.InvNum=i.InvNum AND s.Department=i.Department), "
            "(SELECT SUM(s.Qty * s.S) FROM InvSpec s WHERE s.InvNum=i.InvNum AND s.Department=i.Department), "
            "(SELECT SUM(s.Price * s.Qty) FROM InvSpec s WHERE s.InvNum=i.InvNum AND s.Department=i.Department), "
            "(SELECT SUM(o.Price * o.TotQty) FROM OrdSpec o WHERE o.InvNo=i.InvNum AND o.DepNo=i.Department AND "
            "o.Dop>0), "
            "(SELECT SUM(p.Amnt / p.Ratio) FROM Paymnt p WHERE p.InvNo=i.InvNum AND p.DepNo=i.Department AND "
            "p.Ratio<>0) "
            "FROM Invoices i LEFT JOIN Clients c ON c.ClNum=i.ClNum AND c.ClDep=i.Department "
            "WHERE i.InvDate>=:Dat1 AND i.InvDate<:Dat2 AND EXISTS (SELECT 1 FROM Paymnt p WHERE p.InvNo=i.InvNum AND "
            "p.DepNo=i.Department) ORDER BY i.InvNum, i.Department"),
        {{QStringLiteral("Dat1"), period.from}, {QStringLiteral("Dat2"), roundUpToDay(period.to)}});
    std::vector<PaidInvoiceRow> rows;
    while (q.next()) {
        PaidInvoiceRow r;
        const int invN = q.value(1).toInt();
        r.number = invN > 0 ? QString::number(invN) : QStringLiteral("Вр.") + QString::number(q.value(0).toInt());
        r.department = q.value(2).toInt();
        r.client = db::Engine::readString(q.value(3));
        const double amount = q.value(4).toDouble();
        const double ratio = q.value(5).toDouble();
        r.qty = q.value(8).toDouble();
        r.area = q.value(9).toDouble();
        r.productsSum = ratio != 0 ? q.value(10).toDouble() / ratio : 0;
        r.accessoriesSum = q.value(11).toDouble();
        // With an amount of 0 both percentages keep their default of 0.
        if (amount != 0) {
            // 5 % and 20 off an amount of 1000 give (50 + 20) / 1000, shown as 7 %.
            r.discountPercent = (q.value(6).toDouble() * 0.01 * amount + q.value(7).toDouble()) / amount * 100;
            // Payments were summed in the base currency, so the rate brings them back: 50 paid
            // against 4000 at a rate of 40 is 50 %.
            r.paidPercent = q.value(12).toDouble() / amount * ratio * 100;
        }
        rows.push_back(r);
    }
    return rows;
}

} // namespace velaris::sales
