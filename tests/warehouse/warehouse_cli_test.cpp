// velaris-cli stock, note and order end to end on both drivers: a receipt posted, a
// product issued short of stock and refused, the free stock with the reserve, an
// order proposal; and the refusal on an installation that does not keep the stock.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include "db/settings.h"
#include "production/production_rows.h"
#include "support/cli_run.h"
#include "warehouse_fixture.h"

using namespace velaris;

namespace {

// Runs the command line program against a prepared database and judges it by its exit code, its
// JSON output and the rows it leaves. Code 0 is success, 1 a command refused by the state of the
// data or settings, and 2 arguments that do not fit together or can't be read. The commands build
// on one another through the database, so their order within a test matters.
class WarehouseCliTest : public test::WarehouseTest {
protected:
    struct Result {
        int code;
        QJsonDocument json;
        QString err;
    };
    Result cli(QStringList args)
    {
        // The database goes in right after the command word, so args must not be empty: {"stock",
        // "--free"} becomes stock --db, the database, --free.
        args.insert(1, "--db");
        args.insert(2, databaseArgument());
        const velaris::test::CliRun r = velaris::test::runCli(args);
        // Output that is not JSON gives a null document whose values read as 0 or empty, so a test
        // should check code before trusting a zero.
        return {r.code, QJsonDocument::fromJson(r.out.toUtf8()), r.err};
    }
};

} // namespace

VELARIS_DB_TEST_P(WarehouseCliTest, OrderForProductsInBarsOfThePlanOrByLength)
{
    // Two copies of three pieces of 3,5 m: 21 m is 4 bars of 6 m, the plan cuts 6.
    createSchema();
    production::test::addArticle(engine(), "KV70-R");
    invoice(7);
    product(7, 1, 2);
    production::test::addPiece(engine(), {7, 1, 1}, 1, "KV70-R", 3.5, 90, 90, 3);
    engine().close();
    const Result plan = cli({"order", "--new", "--products", "7/1/1"});
    ASSERT_EQ(plan.code, 0) << plan.err.toStdString();
    EXPECT_EQ(plan.json["lines"][0]["artikl"].toString(), "KV70-R");
    // Two pieces of 3,5 m do not fit in 6 m, so the 2 × 3 = 6 pieces take 6 bars: 36 m. By length,
    // 21 / 6 = 3,5 becomes 4 bars, 24 m.
    EXPECT_EQ(plan.json["lines"][0]["qty"].toDouble(), 36);
    const Result length = cli({"order", "--new", "--products", "7/1/1", "--by-length"});
    ASSERT_EQ(length.code, 0) << length.err.toStdString();
    EXPECT_EQ(length.json["order"].toInt(), 2);
    EXPECT_EQ(length.json["lines"][0]["qty"].toDouble(), 24);
    EXPECT_EQ(cli({"order", "--new", "--products", "7/x/1"}).code, 2);
    // --by-length belongs to --products and is refused together with --fill.
    EXPECT_EQ(cli({"order", "--new", "--fill", "--by-length"}).code, 2);
    // Opened again only for the count: two orders, so the two refused commands stored nothing.
    engine().open();
    EXPECT_EQ(rows("OrdWhs"), 2);
}

VELARIS_DB_TEST_P(WarehouseCliTest, ReceiptIssueStockAndOrder)
{
    createSchema();
    article("A", 7, 6, 0);
    invoice(1);
    product(1, 1, 2);
    spec(1, 1, "A", 4);

    const Result receipt = cli({"note", "--new", "receipt", "--employee", "Кладовщик"});
    ASSERT_EQ(receipt.code, 0) << receipt.err.toStdString();
    const int r = receipt.json["note"].toInt();
    EXPECT_EQ(receipt.json["kind"].toString(), "receipt");
    warehouse::NoteLine line;
    line.Artikl = "A";
    line.QtyIn = 5;
    warehouse::storeHandLine(engine(), r, {}, line);
    ASSERT_EQ(cli({"note", "--post", QString::number(r)}).code, 0);

    const Result issue = cli({"note", "--new", "issue"});
    const int i = issue.json["note"].toInt();
    // The receipt came first, yet this note is number 1: issues are numbered apart from receipts.
    EXPECT_EQ(issue.json["number"].toInt(), 1);
    const Result added = cli({"note", "--add-product", "1/1/1", "--note", QString::number(i)});
    ASSERT_EQ(added.code, 0) << added.err.toStdString();
    EXPECT_EQ(added.json["lines"][0]["qty"].toDouble(), 8);
    EXPECT_EQ(cli({"note", "--add-product", "1/1/1", "--note", QString::number(i)}).code, 1); // taken already

    const Result stock = cli({"stock", "--free"});
    ASSERT_EQ(stock.code, 0) << stock.err.toStdString();
    EXPECT_EQ(stock.json[0]["qty"].toDouble(), 5);
    EXPECT_EQ(stock.json[0]["reserve"].toDouble(), 8);
    // The unposted note already reserves 4 × 2 = 8, so 5 − 8 leaves −3, the same 3 reported as
    // missing when posting is refused.
    EXPECT_EQ(stock.json[0]["free"].toDouble(), -3);

    const Result refused = cli({"note", "--post", QString::number(i)});
    EXPECT_EQ(refused.code, 1);
    EXPECT_TRUE(refused.err.contains("Нехватает на складе")) << refused.err.toStdString();
    EXPECT_TRUE(refused.err.contains("A\tИзделие A\t3.000")) << refused.err.toStdString();
    EXPECT_EQ(cli({"stock"}).json[0]["qty"].toDouble(), 5);

    const Result order = cli({"order", "--new", "--fill"});
    ASSERT_EQ(order.code, 0) << order.err.toStdString();
    EXPECT_EQ(order.json["order"].toInt(), 1);
    ASSERT_EQ(order.json["lines"].toArray().size(), 1);
    EXPECT_EQ(order.json["lines"][0]["package"].toInt(), 6);

    // Moves the warehouse to another department than the one the notes were made in, so new notes
    // are refused here.
    db::writeSettingInt(engine(), db::key::WarehouseDepartment, 2);
    const Result elsewhere = cli({"note", "--new", "issue"});
    EXPECT_EQ(elsewhere.code, 1);
    EXPECT_TRUE(elsewhere.err.contains("Накладные ведет только отдел склада (отдел 2)")) << elsewhere.err.toStdString();
    // The result is 2 and not 1: the clash of --post with --unpost is found before the department
    // is considered.
    EXPECT_EQ(cli({"note", "--post", "1", "--unpost", "1"}).code, 2);
}

INSTANTIATE_DB_SUITE(WarehouseCliTest);
