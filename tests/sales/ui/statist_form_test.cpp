// The statistics window under the offscreen platform on both drivers: the period
// choices, "Пересчитать" with its lines, the payments text and the monthly chart, and
// the two grid tabs. With VELARIS_SCREENSHOT_DIR set the window is written there.
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <gtest/gtest.h>

#include "sales/sales_fixture.h"
#include "sales/ui/statist_form.h"

using namespace velaris;
using namespace velaris::test;
using velaris::ui::TStatistForm;

namespace {

// Computes statistics over a small set of invoices and checks the text lines, the monthly figures
// and the payments grid against it. The data is stored first, then a period is chosen, and
// Recalculate fills the results read afterwards. Two permanent invoices and one temporary invoice
// with a payment show which figures leave the temporary one out. The last step gives the window a
// number of days that cannot be read.
class StatistFormTest : public SalesTest {
protected:
    void invoice(int inv, int invN, const QDateTime& date, double amount)
    {
        engine().insertRow(QStringLiteral("Invoices"), {{QStringLiteral("InvNum"), inv},
                                                        {QStringLiteral("Department"), 1},
                                                        {QStringLiteral("InvN"), invN},
                                                        {QStringLiteral("InvDate"), date},
                                                        {QStringLiteral("Amount"), amount},
                                                        {QStringLiteral("Ratio"), 1},
                                                        {QStringLiteral("ClNum"), 1},
                                                        {QStringLiteral("Paid"), 0}});
        // One line of two pieces at half the amount, so that Qty times Price gives the invoice
        // amount again. At 1.25 each, the two pieces have an area of 2.5.
        engine().insertRow(QStringLiteral("InvSpec"), {{QStringLiteral("InvNum"), inv},
                                                       {QStringLiteral("Department"), 1},
                                                       {QStringLiteral("OrdNo"), 1},
                                                       {QStringLiteral("Qty"), 2},
                                                       {QStringLiteral("S"), 1.25},
                                                       {QStringLiteral("Price"), amount / 2}});
    }
};

VELARIS_DB_TEST_P(StatistFormTest, PeriodLinesChartAndTabs)
{
    prepare();
    engine().insertRow(QStringLiteral("Clients"), {{QStringLiteral("ClNum"), 1},
                                                   {QStringLiteral("ClDep"), 1},
                                                   {QStringLiteral("ClName"), QStringLiteral("ООО Рассвет")}});
    invoice(1, 1, QDateTime(QDate(2026, 10, 5), QTime(10, 0)), 1200);
    invoice(2, 2, QDateTime(QDate(2026, 11, 10), QTime(10, 0)), 3000);
    invoice(3, 0, QDateTime(QDate(2026, 12, 1), QTime(10, 0)), 500); // temporary, paid in part
    // Half of invoice 3 is paid, and both dates of the payment lie inside the period chosen below.
    engine().insertRow(QStringLiteral("Paymnt"),
                       {{QStringLiteral("InvNo"), 3},
                        {QStringLiteral("DepNo"), 1},
                        {QStringLiteral("PDate"), QDateTime(QDate(2026, 12, 2), QTime(9, 0))},
                        {QStringLiteral("PayDate"), QDateTime(QDate(2026, 12, 2), QTime(9, 0))},
                        {QStringLiteral("Amnt"), 250},
                        {QStringLiteral("Ratio"), 1},
                        {QStringLiteral("Curency"), 1}});
    TStatistForm form(data);
    form.resize(900, 650);
    form.show();
    EXPECT_TRUE(form.Choice(2)->isChecked()); // "За последний месяц"
    // The date fields can be used only with the free period, choice 3; the default choice leaves
    // them disabled.
    EXPECT_FALSE(form.FromPicker()->isEnabled());
    form.Choice(3)->setChecked(true);
    EXPECT_TRUE(form.FromPicker()->isEnabled());
    form.FromPicker()->setDate(QDate(2026, 10, 1));
    // October to December takes in all three invoices, so an invoice missing from a figure is left
    // out for its kind and not for its date.
    form.ToPicker()->setDate(QDate(2026, 12, 31));

    form.Recalculate();
    const QStringList lines = form.Lines()->toPlainText().split(QLatin1Char('\n'));
    // Stops the test if the number of lines differs, because the checks below read them by index.
    ASSERT_EQ(lines.size(), 9);
    EXPECT_EQ(lines[0], QStringLiteral("Количество выписанных счетов: 2"));
    // Two permanent invoices with two pieces of 1.25 each give 2 × 2 × 1.25 = 5.0. With the
    // temporary invoice it would be 7.5.
    EXPECT_EQ(lines[2], QStringLiteral("Общая площадь этих изделий: 5,0 кв.м."));
    EXPECT_EQ(lines[4], QStringLiteral("Количество не выполненных заказов: 2"));
    // 1200 + 3000 = 4200; the 500 of the temporary invoice is not part of it.
    EXPECT_EQ(lines[8], QStringLiteral("Выписано счетов на сумму: 4 200,00$")); // the plain text has a plain space
    // Money received is counted even though it was paid on a temporary invoice, unlike the
    // invoiced sum.
    EXPECT_TRUE(form.PaymentsText()->toPlainText().startsWith(QStringLiteral("Получено: 250,00")));
    // One entry for each month of the period, in order. December is present although its invoiced
    // sum is 0.
    ASSERT_EQ(form.Months().size(), 3u);
    EXPECT_EQ(form.Months()[0].invoiced, 1200);
    EXPECT_EQ(form.Months()[1].invoiced, 3000);
    EXPECT_EQ(form.Months()[2].invoiced, 0); // the temporary invoice is not counted
    const QString dir = qEnvironmentVariable("VELARIS_SCREENSHOT_DIR");
    // The picture is taken after Recalculate, so it shows the filled results.
    if (!dir.isEmpty() && isLocal()) {
        QDir().mkpath(dir);
        EXPECT_TRUE(form.grab().toImage().save(dir + QStringLiteral("/statistics.png")));
    }

    form.Tabs()->setCurrentIndex(2);
    ASSERT_EQ(form.Payments()->rowCount(), 1);
    EXPECT_EQ(form.Payments()->item(0, 0)->text(), QStringLiteral("Вр.3"));
    EXPECT_EQ(form.Payments()->item(0, 2)->text(), QStringLiteral("ООО Рассвет"));
    // The share paid: 250 of 500 is 50 percent, written with one decimal and a comma.
    EXPECT_EQ(form.Payments()->item(0, 8)->text(), QStringLiteral("50,0"));

    form.Choice(1)->setChecked(true);
    // Choice 1 takes its length from this field. A text that is not a whole number is reported
    // with the text quoted in the message.
    form.Days()->setText(QStringLiteral("abc"));
    form.Recalculate();
    EXPECT_TRUE(messages.shown.contains(QStringLiteral("'abc' не является целым числом")));
}

} // namespace

INSTANTIATE_DB_SUITE(StatistFormTest);
