// velaris-cli cutting and zadat end to end on both drivers: the plan as JSON with
// every piece in one bar, a PDF, and the task file in plan order marking exactly the
// picked products.
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "production/machine_task.h"
#include "production_rows.h"
#include "support/cli_run.h"
#include "support/db_fixture.h"

using namespace velaris;
using namespace velaris::production;
using namespace velaris::production::test;

namespace {

class CuttingCliTest : public velaris::test::DbTest {
protected:
    static velaris::test::CliRun cli(const QStringList& args) { return velaris::test::runCli(args); }
    QTemporaryDir dir;
};

VELARIS_DB_TEST_P(CuttingCliTest, PlanAndTaskInPlanOrder)
{
    createSchema();
    addArticle(engine(), "KV70-R");
    const TProductKey a{5, 1, 1}, b{5, 1, 2}, other{6, 1, 1};
    addProduct(engine(), a, 1, made::Picked);
    addProduct(engine(), b, 1, made::Picked);
    addProduct(engine(), other, 1, made::Ready);
    addPiece(engine(), a, 1, "KV70-R", 3.0, 45, 45, 2);
    addPiece(engine(), b, 1, "KV70-R", 2.9, 90, 90, 2);
    addPiece(engine(), b, 2, "KV70-R", 6.5, 90, 90); // longer than the bar
    addPiece(engine(), other, 1, "KV70-R", 1.0, 90, 90);

    const velaris::test::CliRun json =
        cli({"cutting", "--db", databaseArgument(), "--made", "4", "--kerf", "5", "--json"});
    ASSERT_EQ(json.code, 0) << json.err.toStdString();
    EXPECT_TRUE(json.err.contains("длиннее хлыста")) << json.err.toStdString();
    const QJsonObject plan = QJsonDocument::fromJson(json.out.toUtf8()).object();
    EXPECT_EQ(plan["kerf"].toDouble(), 5);
    const QJsonObject frame = plan["articles"].toArray()[0].toObject();
    // 3000 + 2900 + 2 × 5 ≤ 5980: each bar takes one of each.
    EXPECT_EQ(frame["newBars"].toInt(), 2);
    EXPECT_EQ(frame["tooLong"].toArray().size(), 1);
    int pieces = 0;
    for (const QJsonValue& bar : frame["bars"].toArray())
        pieces += bar.toObject()["pieces"].toArray().size();
    EXPECT_EQ(pieces, 4);

    // An offcut in stock takes the 2900 pieces of one bar's worth first.
    const QString offcuts = dir.filePath("offcuts.txt");
    {
        QFile f(offcuts);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("KV70-R;3000\n");
    }
    const velaris::test::CliRun stock =
        cli({"cutting", "--db", databaseArgument(), "--made", "4", "--offcuts", offcuts, "--json"});
    ASSERT_EQ(stock.code, 0) << stock.err.toStdString();
    const QJsonObject withStock =
        QJsonDocument::fromJson(stock.out.toUtf8()).object()["articles"].toArray()[0].toObject();
    const QJsonObject first = withStock["bars"].toArray()[0].toObject();
    EXPECT_TRUE(first["fromStock"].toBool());
    EXPECT_EQ(first["pieces"].toArray()[0].toObject()["length"].toDouble(), 2900);
    EXPECT_EQ(withStock["newBars"].toInt(), 2); // 3000 + 2900 + 3000 on two new bars

    const QString pdf = dir.filePath("plan.pdf");
    ASSERT_EQ(cli({"cutting", "--db", databaseArgument(), "--products", "5/1/1,6/1/1", "--pdf", pdf}).code, 0);
    QFile pdfFile(pdf);
    ASSERT_TRUE(pdfFile.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdfFile.read(5) == "%PDF-");
    const velaris::test::CliRun bad = cli({"cutting", "--db", databaseArgument(), "--products", "5/x/1"});
    EXPECT_NE(bad.code, 0);
    EXPECT_TRUE(bad.err.contains("5/x/1"));

    const QString task = dir.filePath("Zadat.txt");
    const velaris::test::CliRun z = cli({"zadat", "--db", databaseArgument(), "--out", task, "--plan-order"});
    ASSERT_EQ(z.code, 0) << z.err.toStdString();
    QFile f(task);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    ASSERT_EQ(lines.size(), 6); // five pieces, the long one too: the saw file knows no bars
    // Bar by bar: 3000 and 2900 alternate instead of the task's own length order.
    EXPECT_TRUE(lines[0].contains("L3000.0") && lines[1].contains("L2900.0") && lines[2].contains("L3000.0"))
        << lines[0].constData() << lines[1].constData() << lines[2].constData();
    engine().close();
    engine().open();
    EXPECT_EQ(madeOf(engine(), a), made::Sent);
    EXPECT_EQ(madeOf(engine(), b), made::Sent);
    EXPECT_EQ(madeOf(engine(), other), made::Ready);
}

VELARIS_DB_TEST_P(CuttingCliTest, OffcutsInStockAreCutFirstAndTheTaskPutsRemaindersBack)
{
    createSchema();
    addArticle(engine(), "KV70-R");
    const TProductKey p{5, 1, 1};
    addProduct(engine(), p, 1, made::Picked);
    addPiece(engine(), p, 1, "KV70-R", 2.0, 90, 90);
    addPiece(engine(), p, 2, "KV70-R", 5.0, 90, 90);
    engine().close();
    const velaris::test::CliRun added =
        cli({"offcuts", "--db", databaseArgument(), "--add", "KV70-R", "--len", "2500"});
    ASSERT_EQ(added.code, 0) << added.err.toStdString();
    EXPECT_EQ(added.out.trimmed(), R"([{"artikl":"KV70-R","length":2500,"qty":1,"stock":1}])");
    EXPECT_NE(cli({"offcuts", "--db", databaseArgument(), "--add", "NONE", "--len", "900"}).code, 0);

    // The 2500 offcut (2480 usable) takes the 2000 piece and leaves 476, waste; the
    // 5000 piece's new bar leaves 6000 − 20 − 5004 = 976, kept.
    const velaris::test::CliRun json = cli({"cutting", "--db", databaseArgument(), "--made", "4", "--json"});
    ASSERT_EQ(json.code, 0) << json.err.toStdString();
    const QJsonArray bars =
        QJsonDocument::fromJson(json.out.toUtf8()).object()["articles"].toArray()[0].toObject()["bars"].toArray();
    ASSERT_EQ(bars.size(), 2);
    EXPECT_TRUE(bars[0].toObject()["fromStock"].toBool());
    EXPECT_FALSE(bars[0].toObject()["remainderKept"].toBool());
    EXPECT_TRUE(bars[1].toObject()["remainderKept"].toBool());

    const velaris::test::CliRun z = cli({"zadat", "--db", databaseArgument(), "--out", dir.filePath("Zadat.txt")});
    ASSERT_EQ(z.code, 0) << z.err.toStdString();
    EXPECT_EQ(cli({"offcuts", "--db", databaseArgument()}).out.trimmed(),
              R"([{"artikl":"KV70-R","length":976,"qty":1,"stock":1}])");
    engine().open();
    EXPECT_EQ(madeOf(engine(), p), made::Sent);
}

INSTANTIATE_DB_SUITE(CuttingCliTest);

} // namespace
