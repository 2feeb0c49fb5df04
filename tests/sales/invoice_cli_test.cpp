// velaris-cli invoice and invoice-new end to end on both drivers: a new invoice holding
// two calculated demo products prints its number, totals and rows as JSON.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <gtest/gtest.h>

#include "calc/product_calculation.h"
#include "support/cli_run.h"
#include "support/db_fixture.h"
#include "support/demo_fixture.h"

using namespace velaris;

namespace {

using InvoiceCliTest = test::DbTest;

VELARIS_DB_TEST_P(InvoiceCliTest, PrintsTheTotalsOfAnInvoiceOfDemoProducts)
{
    // The tables must exist before the demo products and the command use the database.
    createSchema();
    test::DemoProducts demo(engine());
    const test::CliRun made =
        test::runCli({"invoice-new", "--db", databaseArgument(), "--department", "1", "--kind", "1"});
    ASSERT_EQ(made.code, 0) << made.err.toStdString();
    // The output has to be the bare number: toInt gives 0 for any other text, and the next check
    // would fail.
    const int inv = made.out.trimmed().toInt();
    ASSERT_EQ(inv, 1);
    EXPECT_EQ(engine().scalar("SELECT TermPaym FROM Invoices WHERE InvNum=1 AND Department=1").toInt(), 1);

    calc::CalcReporter reporter;
    double prices = 0;
    for (const char* name : {"Двухстворчатое окно с импостом", "Трехстворчатое окно"}) {
        TIzdData* product = demo.named(QString::fromUtf8(name));
        ASSERT_NE(product, nullptr) << name;
        // The order number 0 lets the calculation add the product as a new row; the second one is
        // expected as OrdNo 2 below.
        calc::ProductKey key{inv, 1, 0};
        const calc::ProductCalcResult r =
            calc::CalculateProduct(engine(), *product, key, {true, false, false}, reporter);
        ASSERT_TRUE(r.ok) << r.failText.toStdString();
        prices += r.PriceTotal;
    }
    // Set directly in the table after the calculation, so the command has to work out the
    // discounted amount itself.
    engine().exec("UPDATE Invoices SET DiscountPcnt=10 WHERE InvNum=1 AND Department=1");

    const test::CliRun shown =
        test::runCli({"invoice", "--db", databaseArgument(), "--invoice", "1", "--department", "1"});
    ASSERT_EQ(shown.code, 0) << shown.err.toStdString();
    const QJsonObject json = QJsonDocument::fromJson(shown.out.toUtf8()).object();
    EXPECT_EQ(json["number"].toString(), QStringLiteral("Вр. 1"));
    EXPECT_EQ(json["precision"].toInt(), 2);
    EXPECT_NEAR(json["P"].toDouble(), prices, 1e-9);
    EXPECT_GT(json["P"].toDouble(), 0);
    // Ten percent off, rounded to two places: a sum of 200 would give 180. The tolerance allows a
    // difference of one cent in case the rounding is done at another step.
    EXPECT_NEAR(json["Amount"].toDouble(), std::round(prices * 0.9 * 100) / 100, 0.011);
    // The command also stores the amount it prints, since the discount was written without
    // updating it.
    EXPECT_NEAR(engine().scalar("SELECT Amount FROM Invoices WHERE InvNum=1 AND Department=1").toDouble(),
                json["Amount"].toDouble(), 1e-9);
    const QJsonArray products = json["products"].toArray();
    ASSERT_EQ(products.size(), 2);
    EXPECT_EQ(products[1].toObject()["OrdNo"].toInt(), 2);
    EXPECT_EQ(engine().scalar("SELECT COUNT(*) FROM TblUss").toInt(), 0); // the lock went with the tool

    const test::CliRun missing =
        test::runCli({"invoice", "--db", databaseArgument(), "--invoice", "7", "--department", "1"});
    EXPECT_NE(missing.code, 0);
    EXPECT_TRUE(missing.err.contains(QStringLiteral("Счет не найден!"))) << missing.err.toStdString();
}

} // namespace

INSTANTIATE_DB_SUITE(InvoiceCliTest);
