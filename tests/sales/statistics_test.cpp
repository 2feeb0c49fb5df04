// Statistics on both drivers over a hand-computed set: every kind, the period that
// ends on the last day of a month (half-open after rounding up), the payments text
// with two currencies, an empty period, and the first day of the "from" picker.
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include "support/cli_run.h"

#include "sales/sales_fixture.h"
#include "sales/statistics.h"

using namespace velaris;
using namespace velaris::test;
using namespace velaris::sales;

namespace {

QDateTime at(int y, int m, int d, int h = 0, int min = 0) { return QDateTime(QDate(y, m, d), QTime(h, min)); }

// The writers here set numbers and dates themselves instead of calling newInvoice, since the
// results depend on exact days. seed() builds one fixed set, and the tests compare against sums
// worked out by hand from it.
class StatisticsTest : public SalesTest {
protected:
    // An InvN of 0 makes the invoice temporary, and an empty `fin` leaves it not completed. The
    // amount is in the invoice's currency; dividing by `ratio` gives the base currency.
    void invoice(int inv, int dep, int invN, const QDateTime& date, double amount, double ratio, int paid,
                 const QDateTime& fin, double pcnt = 0, double abs = 0)
    {
        engine().insertRow(QStringLiteral("Invoices"), {{QStringLiteral("InvNum"), inv},
                                                        {QStringLiteral("Department"), dep},
                                                        {QStringLiteral("InvN"), invN},
                                                        {QStringLiteral("InvDate"), date},
                                                        {QStringLiteral("Amount"), amount},
                                                        {QStringLiteral("Ratio"), ratio},
                                                        {QStringLiteral("Paid"), paid},
                                                        {QStringLiteral("FinDate"), fin},
                                                        {QStringLiteral("DiscountPcnt"), pcnt},
                                                        {QStringLiteral("DiscountAbs"), abs}});
    }
    void product(int inv, int ord, double qty, double s, double price)
    {
        engine().insertRow(QStringLiteral("InvSpec"), {{QStringLiteral("InvNum"), inv},
                                                       {QStringLiteral("Department"), 1},
                                                       {QStringLiteral("OrdNo"), ord},
                                                       {QStringLiteral("Qty"), qty},
                                                       {QStringLiteral("S"), s},
                                                       {QStringLiteral("Price"), price}});
    }
    void payment(int inv, const QDateTime& day, double amnt, int curency)
    {
        // PDate is moved on by the invoice number in seconds, so payments of one day differ in it;
        // PayDate keeps the plain day.
        engine().insertRow(QStringLiteral("Paymnt"), {{QStringLiteral("InvNo"), inv},
                                                      {QStringLiteral("DepNo"), 1},
                                                      {QStringLiteral("PDate"), day.addSecs(inv)},
                                                      {QStringLiteral("PayDate"), day},
                                                      {QStringLiteral("Amnt"), amnt},
                                                      {QStringLiteral("Curency"), curency},
                                                      {QStringLiteral("Ratio"), 1}});
    }
    void note(int moveNo, int prihod, const QDateTime& day, double qtyOut, int proved)
    {
        // The head of the note is always posted, and `proved` goes to the line alone. A line that
        // is not counted is therefore left out because of its own mark.
        engine().insertRow(QStringLiteral("MoveWhs"), {{QStringLiteral("MoveNo"), moveNo},
                                                       {QStringLiteral("WhsNo"), 1},
                                                       {QStringLiteral("MovDate"), day},
                                                       {QStringLiteral("Prihod"), prihod},
                                                       {QStringLiteral("Proved"), 1}});
        engine().insertRow(QStringLiteral("SpcMvWh"), {{QStringLiteral("MoveNo"), moveNo},
                                                       {QStringLiteral("WhsNo"), 1},
                                                       {QStringLiteral("InvNo"), 0},
                                                       {QStringLiteral("DepNo"), 1},
                                                       {QStringLiteral("OrdNo"), 0},
                                                       {QStringLiteral("Artikl"), QStringLiteral("PCS")},
                                                       {QStringLiteral("Artikl1"), QStringLiteral("PCS")},
                                                       {QStringLiteral("QtyIn"), 0},
                                                       {QStringLiteral("QtyOut"), qtyOut},
                                                       {QStringLiteral("Proved"), proved}});
    }
    // March 2026: 1/1 and 2/1 (on the 31st, late) written; 2/1 and 4/1 completed, 4/1
    // written on 1 April; 3/1 temporary and paid; 5/2 written on 28 February.
    void seed()
    {
        prepare();
        addCurrency(3, 2); // "т"
        engine().exec(QStringLiteral("INSERT INTO Curency (Curency, CurName, CurShortName, Prec, CurRod) "
                                     "VALUES (7, 'Доллар', '$', 2, 1)"));
        // At rate 2 the 1000 counts as 500, and the discounts of 10 % and 20 as (100 + 20) / 2 =
        // 60. Completed on 2 April, so it is written in March but not completed there.
        invoice(1, 1, 1, at(2026, 3, 5, 10), 1000, 2, 1, at(2026, 4, 2), 10, 20);
        // Written at 23:00 on the 31st, after the 15:00 at which the test's period ends; it counts
        // only because the end is rounded up to the next midnight.
        invoice(2, 1, 2, at(2026, 3, 31, 23), 500, 1, 0, at(2026, 3, 20));
        invoice(3, 1, 0, at(2026, 3, 10), 999, 1, 1, {});
        // Exactly at midnight of 1 April, the first moment outside a half-open March.
        invoice(4, 1, 3, at(2026, 4, 1), 700, 1, 0, at(2026, 3, 15));
        // One minute before March begins, to test the lower end.
        invoice(5, 2, 1, at(2026, 2, 28, 23, 59), 800, 1, 0, {});
        product(1, 0, 1, 0, 0); // the accessory holder row
        product(1, 1, 2, 1.5, 300);
        product(1, 2, 1, 2, 400);
        product(2, 1, 1, 1, 500);
        // Large figures on an invoice outside the period: if they slipped in, the sums would be
        // far off.
        product(4, 1, 9, 9, 9);
        // An accessory (Dop 1) of 3 pieces at 10. The expected 30 is not divided by the invoice's
        // rate of 2.
        addSpec(1, 1, "PCS", 3, 0, 0, 10, 1);
        // addSpec leaves TotQty unset, so the total of the only row is filled in here.
        engine().exec(QStringLiteral("UPDATE OrdSpec SET TotQty=3"));
        // Together with the next payment this makes 2000 in one currency, though they belong to
        // different invoices; the dollars are summed apart.
        payment(1, at(2026, 3, 6), 1250.5, 3);
        payment(2, at(2026, 3, 7), 749.5, 3);
        payment(3, at(2026, 3, 8), 300, 7);
        payment(4, at(2026, 4, 1), 5, 7); // the next period's
        engine().exec(QStringLiteral("UPDATE TypeProf SET DealPrice=5 WHERE Artikl='PCS'"));
        engine().exec(QStringLiteral("UPDATE TypeProf SET DealPrice=3 WHERE Artikl='LEN'"));
        // The only note that counts as consumption: 4 pieces at the deal price of 5 give 20. The
        // next two differ from it in one mark each, the posting of the line or the direction.
        note(1, 0, at(2026, 3, 10), 4, 1);
        note(2, 0, at(2026, 3, 11), 100, 0); // line not posted
        note(3, 1, at(2026, 3, 12), 100, 1); // a receipt
        // At the deal prices of 5 and 3 the stock is worth 10 × 5 + 2 × 3 = 56.
        for (const auto& [artikl, qty] : {std::pair{"PCS", 10}, std::pair{"LEN", 2}})
            engine().insertRow(QStringLiteral("Whs"), {{QStringLiteral("WhsNo"), 1},
                                                       {QStringLiteral("Artikl"), QString::fromLatin1(artikl)},
                                                       {QStringLiteral("TotQty"), qty}});
    }
};

VELARIS_DB_TEST_P(StatisticsTest, EveryKindOverAMonthEndingOnItsLastDay)
{
    seed();
    const QDateTime from = at(2026, 3, 1), to = at(2026, 3, 31, 15); // rounded up to 1 April
    // Indexed by the kind number, so the order must follow stat_kind. A kind added there without a
    // value here would silently expect 0, because missing array elements are zero.
    const double expected[stat_kind::Count] = {
        2,    // written: 1/1, 2/1
        4,    // products: 2 + 1 + 1, holder row not counted
        6,    // area: 2×1.5 + 2 + 1
        2,    // completed: 2/1, 4/1
        1000, // products: (600 + 400) / 2 + 500
        30,   // accessories
        6,    // discount: (100 + 20) / 2 of 1000
        1000, // invoiced: 1000 / 2 + 500
        0,    // the payments are a text
        20,   // consumed: 4 × 5
        56,   // stock: 10 × 5 + 2 × 3
        2,    // paid invoices: 1/1 and the temporary 3/1
        1499, // paid sum: 1000 / 2 + 999
    };
    for (int kind = 0; kind < stat_kind::Count; ++kind)
        EXPECT_NEAR(statisticsValue(engine(), kind, from, to), expected[kind], 1e-9) << "kind " << kind;
    // A number that is no kind gives 0 rather than an error.
    EXPECT_EQ(statisticsValue(engine(), 99, from, to), 0);
    // One sum per currency with its short name and no conversion between them. The thousands are
    // separated by a no-break space, so an ordinary space would not match.
    EXPECT_EQ(paymentsReceived(engine(), from, to), QString::fromUtf8("300,00$, 2\u00a0000,00т"));
    // Repeats figures checked one by one above, among them the stock of 56 and the consumption of
    // 20, so the summary must agree with the single kinds.
    EXPECT_EQ(documentSummary(engine(), from, to), (std::array<double, 6>{2, 4, 2, 2, 56, 20}));

    // The next period starts where this one ended: 4/1 of 1 April is counted there only.
    EXPECT_EQ(statisticsValue(engine(), stat_kind::Written, at(2026, 4, 1), at(2026, 4, 30)), 1);
    EXPECT_EQ(paymentsReceived(engine(), at(2026, 4, 1), at(2026, 4, 30)), QStringLiteral("5,00$"));
}

VELARIS_DB_TEST_P(StatisticsTest, AnEmptyPeriodGivesZeroAndNoPayments)
{
    seed();
    for (int kind = 0; kind < stat_kind::Count; ++kind) {
        // The stock is what the warehouse holds now. Its rows carry no date, so it is 56 for any
        // period.
        if (kind != stat_kind::Stock) {
            EXPECT_EQ(statisticsValue(engine(), kind, at(2020, 1, 1), at(2020, 1, 31)), 0) << "kind " << kind;
        }
    }
    EXPECT_EQ(paymentsReceived(engine(), at(2020, 1, 1), at(2020, 1, 31)), QString());
}

VELARIS_DB_TEST_P(StatisticsTest, CliPrintsEveryKindOfThePeriod)
{
    seed();
    // The end is given as a bare day, and roundUpToDay leaves a midnight as it is. The command
    // must therefore include the last day itself, or the invoice written at 23:00 on the 31st
    // would be missing and `written` would be 1.
    const CliRun run =
        runCli({QStringLiteral("stats"), QStringLiteral("--db"), databaseArgument(), QStringLiteral("--from"),
                QStringLiteral("2026-03-01"), QStringLiteral("--to"), QStringLiteral("2026-03-31")});
    // Fatal, because without a successful run there is no JSON to read; the error output goes into
    // the message.
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    const QJsonObject stats = QJsonDocument::fromJson(run.out.toUtf8()).object();
    EXPECT_EQ(stats.value(QStringLiteral("written")).toDouble(), 2);
    EXPECT_EQ(stats.value(QStringLiteral("paidSum")).toDouble(), 1499);
    EXPECT_EQ(stats.value(QStringLiteral("payments")).toString(), QString::fromUtf8("300,00$, 2\u00a0000,00т"));
    // Days are accepted only in the form 2026-03-01; another order ends with code 2 instead of a
    // guess at the date.
    EXPECT_EQ(runCli({QStringLiteral("stats"), QStringLiteral("--db"), databaseArgument(), QStringLiteral("--from"),
                      QStringLiteral("1.3.2026"), QStringLiteral("--to"), QStringLiteral("2026-03-31")})
                  .code,
              2);
}

TEST(StatisticsPeriod, RoundingAndTheFromPicker)
{
    // A single minute past midnight already takes in the whole day, while midnight itself stays
    // put; otherwise a period ending there would gain a day.
    EXPECT_EQ(roundUpToDay(at(2026, 3, 31, 0, 1)), at(2026, 4, 1));
    EXPECT_EQ(roundUpToDay(at(2026, 3, 31)), at(2026, 3, 31));
    // The results agree with going to the previous month and taking the next day number, held to
    // the last day of that month: 15 January gives 16 December, 30 April gives 31 March, and 31
    // March would give 32, so it becomes 28 February, or 29 in the leap year 2024.
    EXPECT_EQ(initialFromDay(QDate(2026, 3, 31)), QDate(2026, 2, 28));
    EXPECT_EQ(initialFromDay(QDate(2024, 3, 31)), QDate(2024, 2, 29));
    EXPECT_EQ(initialFromDay(QDate(2026, 1, 15)), QDate(2025, 12, 16));
    EXPECT_EQ(initialFromDay(QDate(2026, 4, 30)), QDate(2026, 3, 31));
}

} // namespace

INSTANTIATE_DB_SUITE(StatisticsTest);
