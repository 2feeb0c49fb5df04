// Sales and production figures of a period over all departments: invoices written and
// completed, their products, area and sums, the discount given, the payments by
// currency, and the cost of the components consumed and in stock.
//
// A period is half-open, [from, to), after `to` is rounded up to a whole day, so two
// adjacent periods never count the same invoice twice.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <vector>

namespace velaris::db {
class Engine;
}

namespace velaris::sales {

namespace stat_kind {
inline constexpr int Written = 0;        // permanent invoices written
inline constexpr int Products = 1;       // products in them (holder rows not counted)
inline constexpr int Area = 2;           // their area, m²
inline constexpr int Completed = 3;      // permanent invoices completed
inline constexpr int ProductsSum = 4;    // sum for products, base currency
inline constexpr int AccessoriesSum = 5; // sum for accessories
inline constexpr int Discount = 6;       // overall discount, per cent
inline constexpr int Invoiced = 7;       // invoiced sum
inline constexpr int Payments = 8;       // payments received, as text (paymentsReceived)
inline constexpr int Consumed = 9;       // cost of the consumed components
inline constexpr int Stock = 10;         // cost of the stock (no period)
inline constexpr int PaidInvoices = 11;  // paid invoices
inline constexpr int PaidSum = 12;       // their sum
inline constexpr int Count = 13;
} // namespace stat_kind

// A value with a time part becomes the next day at 0:00; a whole day stays.
QDateTime roundUpToDay(const QDateTime& value);

// One figure of the period; 0 for a kind without a number, an empty period or a
// zero divisor.
double statisticsValue(db::Engine& engine, int kind, const QDateTime& from, const QDateTime& to);
// The payments of the period by currency: "1 250,00руб, 300,00$"; empty when none.
QString paymentsReceived(db::Engine& engine, const QDateTime& from, const QDateTime& to);

// What the document templates print: kinds 0, 1, 11, 3 rounded, then 10 and 9.
std::array<double, 6> documentSummary(db::Engine& engine, const QDateTime& from, const QDateTime& to);

// The "from" picker's first day: the day after today's day number in the previous
// month, kept within that month.
QDate initialFromDay(const QDate& today);

// The period choices of the statistics window.
enum class PeriodChoice { Today, LastDays, LastMonth, Range };
struct Period {
    QDateTime from, to; // to rounded up to a whole day
};
// From the choice at `now`: today at 0:00; today minus the typed days (an edit that
// is not a whole number throws UserError); today minus 30 days; or the pickers' days.
Period statisticsPeriod(PeriodChoice choice, const QString& days, const QDate& fromDay, const QDate& toDay,
                        const QDateTime& now);

// The lines of "Счета и изделия", each figure computed after `step` was called for
// the previous one.
QStringList statisticsLines(db::Engine& engine, const Period& period, const std::function<void(int done)>& step = {});

// Invoiced sum and area of each calendar month touching the period (the month cut
// to the period), for the chart.
struct MonthFigure {
    QDate month; // its first day
    double invoiced = 0;
    double area = 0;
};
std::vector<MonthFigure> monthlyFigures(db::Engine& engine, const Period& period);

// "Расход комплектующих": the posted issue of each article in the period.
struct ConsumptionRow {
    QString artikl, name, unit;
    double qty = 0;
};
std::vector<ConsumptionRow> componentConsumption(db::Engine& engine, const Period& period);

// "Оплата": each invoice of the period with a payment (temporary ones too).
struct PaidInvoiceRow {
    QString number; // shown number
    int department = 0;
    QString client;
    double qty = 0, area = 0, productsSum = 0, accessoriesSum = 0, discountPercent = 0, paidPercent = 0;
};
std::vector<PaidInvoiceRow> paidInvoiceRows(db::Engine& engine, const Period& period);

} // namespace velaris::sales
