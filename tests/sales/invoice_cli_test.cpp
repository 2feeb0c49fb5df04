// velaris-cli invoice and invoice-new end to end on both drivers: a new invoice holding
// two calculated demo products prints its number, totals and rows as JSON.
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <cmath>
#include <gtest/gtest.h>

#include "calc/product_calculation.h"
#include "support/db_fixture.h"
#include "support/demo_fixture.h"

using namespace velaris;

namespace {

class InvoiceCliTest : public test::DbTest {
protected:
    QString dbArgument() const
    {
        if (isLocal())
            return databaseDirectory();
        return QStringLiteral("postgresql://%1@%2:%3/%4")
            .arg(target().user, target().host())
            .arg(target().port())
            .arg(target().databaseName());
    }
    struct Result {
        int code;
        QString out, err;
    };
    Result cli(const QStringList& args)
    {
        QProcess p;
        p.start(QCoreApplication::applicationDirPath() + "/velaris-cli", args);
        p.waitForFinished(60000);
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    }
};

VELARIS_DB_TEST_P(InvoiceCliTest, PrintsTheTotalsOfAnInvoiceOfDemoProducts)
{
    createSchema();
    test::DemoProducts demo(engine());
    const Result made = cli({"invoice-new", "--db", dbArgument(), "--department", "1", "--kind", "1"});
    ASSERT_EQ(made.code, 0) << made.err.toStdString();
    const int inv = made.out.trimmed().toInt();
    ASSERT_EQ(inv, 1);
    EXPECT_EQ(engine().scalar("SELECT TermPaym FROM Invoices WHERE InvNum=1 AND Department=1").toInt(), 1);

    calc::CalcReporter reporter;
    double prices = 0;
    for (const char* name : {"Двухстворчатое окно с импостом", "Трехстворчатое окно"}) {
        TIzdData* product = demo.named(QString::fromUtf8(name));
        ASSERT_NE(product, nullptr) << name;
        calc::ProductKey key{inv, 1, 0};
        const calc::ProductCalcResult r = calc::CalculateProduct(engine(), *product, key, {true, false, false}, reporter);
        ASSERT_TRUE(r.ok) << r.failText.toStdString();
        prices += r.PriceTotal;
    }
    engine().exec("UPDATE Invoices SET DiscountPcnt=10 WHERE InvNum=1 AND Department=1");

    const Result shown = cli({"invoice", "--db", dbArgument(), "--invoice", "1", "--department", "1"});
    ASSERT_EQ(shown.code, 0) << shown.err.toStdString();
    const QJsonObject json = QJsonDocument::fromJson(shown.out.toUtf8()).object();
    EXPECT_EQ(json["number"].toString(), QStringLiteral("Вр. 1"));
    EXPECT_EQ(json["precision"].toInt(), 2);
    EXPECT_NEAR(json["P"].toDouble(), prices, 1e-9);
    EXPECT_GT(json["P"].toDouble(), 0);
    EXPECT_NEAR(json["Amount"].toDouble(), std::round(prices * 0.9 * 100) / 100, 0.011);
    EXPECT_NEAR(engine().scalar("SELECT Amount FROM Invoices WHERE InvNum=1 AND Department=1").toDouble(),
                json["Amount"].toDouble(), 1e-9);
    const QJsonArray products = json["products"].toArray();
    ASSERT_EQ(products.size(), 2);
    EXPECT_EQ(products[1].toObject()["OrdNo"].toInt(), 2);
    EXPECT_EQ(engine().scalar("SELECT COUNT(*) FROM TblUss").toInt(), 0); // the lock went with the tool

    const Result missing = cli({"invoice", "--db", dbArgument(), "--invoice", "7", "--department", "1"});
    EXPECT_NE(missing.code, 0);
    EXPECT_TRUE(missing.err.contains(QStringLiteral("Счет не найден!"))) << missing.err.toStdString();
}

} // namespace

INSTANTIATE_DB_SUITE(InvoiceCliTest);
