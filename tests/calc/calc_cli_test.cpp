// velaris-cli calc end to end on both drivers: every demo standard scheme of
// `velaris-cli demo` is calculated, stored and printed without failure; --no-save
// writes nothing; an unknown product fails with its text on stderr.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>

#include "support/cli_run.h"
#include "support/db_fixture.h"

namespace {

// Runs velaris-cli against the fixture's database and judges it by exit code, output and the rows
// it leaves. Both tests load the demo data first, since calc needs its schemes. The fixture's
// engine is closed before the program runs and reopened only to count or delete rows in between.
class CalcCliTest : public velaris::test::DbTest {
protected:
    static velaris::test::CliRun cli(const QStringList& args) { return velaris::test::runCli(args); }
};

} // namespace

VELARIS_DB_TEST_P(CalcCliTest, CalculatesEveryDemoProduct)
{
    if (!QFileInfo::exists(QCoreApplication::applicationDirPath() + "/velaris-cli"))
        GTEST_FAIL() << "velaris-cli is not built beside the tests";
    createSchema();
    engine().close();
    const velaris::test::CliRun demo = cli({"demo", "--db", databaseArgument()});
    ASSERT_EQ(demo.code, 0) << demo.err.toStdString();
    engine().open();
    const int schemes = engine().scalar("SELECT COUNT(*) FROM InvSpec WHERE InvNum=0 AND Department=1").toInt();
    ASSERT_GT(schemes, 0);
    engine().close();
    // Takes the schemes to be numbered from 1 without gaps: a count of 6 means products 1 to 6.
    for (int p = 1; p <= schemes; ++p) {
        const velaris::test::CliRun r = cli({"calc", "--db", databaseArgument(), "--invoice", "0", "--department", "1",
                                             "--product", QString::number(p)});
        EXPECT_EQ(r.code, 0) << p << ": " << r.err.toStdString();
        EXPECT_TRUE(r.out.startsWith("Артикул\tНазвание\tКол-во")) << p;
        EXPECT_TRUE(r.out.contains("KV70-R\tРама Кварта 70\t")) << p;
        EXPECT_TRUE(r.out.contains("Отпускная цена: ")) << p;
    }
    engine().open();
    // Counting distinct order numbers shows that each product was stored under its own number and
    // none replaced another.
    EXPECT_EQ(engine().scalar("SELECT COUNT(DISTINCT OrdNo) FROM OrdSpec WHERE InvNo=0 AND DepNo=1").toInt(), schemes);
    const int rows = engine().scalar("SELECT COUNT(*) FROM OrdSpec").toInt();
    // Empties the table so that any row found after the --no-save run must come from that run. The
    // count taken just before proves that earlier runs did store rows.
    engine().exec("DELETE FROM OrdSpec");
    engine().close();
    const velaris::test::CliRun dry =
        cli({"calc", "--db", databaseArgument(), "--invoice", "0", "--department", "1", "--product", "1", "--no-save"});
    EXPECT_EQ(dry.code, 0) << dry.err.toStdString();
    engine().open();
    EXPECT_EQ(engine().scalar("SELECT COUNT(*) FROM OrdSpec").toInt(), 0);
    EXPECT_GT(rows, 0);
    engine().close();
    const velaris::test::CliRun missing =
        cli({"calc", "--db", databaseArgument(), "--invoice", "0", "--department", "1", "--product", "99"});
    EXPECT_NE(missing.code, 0);
    EXPECT_TRUE(missing.err.contains("Изделие не найдено")) << missing.err.toStdString();
    // Hands the fixture back with its engine open, as the other test does.
    engine().open();
}

VELARIS_DB_TEST_P(CalcCliTest, TwoWorkstationsCalculatingOneProductBothStoreItWhole)
{
    createSchema();
    engine().close();
    ASSERT_EQ(cli({"demo", "--db", databaseArgument()}).code, 0);
    const QStringList calc{"calc", "--db", databaseArgument(), "--invoice", "0", "--department", "1", "--product", "2"};
    ASSERT_EQ(cli(calc).code, 0);
    engine().open();
    // The table name goes in through arg() because it cannot be bound. The filter matches the
    // product in calc, number 2.
    auto rows = [&](const char* table) {
        return engine()
            .scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE InvNo=0 AND DepNo=1 AND OrdNo=2").arg(table))
            .toInt();
    };
    // One undisturbed run gives the expected row counts; the check for more than zero keeps the
    // later comparison from passing on empty tables.
    const int ords = rows("Ords"), spec = rows("OrdSpec");
    ASSERT_GT(ords, 0);
    engine().close();
    // The second save waits for the first and then replaces its rows whole.
    for (int round = 0; round < 4; ++round) {
        QProcess a, b;
        // start() does not wait for the process to finish, so both are launched before either is
        // awaited and their saves can overlap.
        a.start(QCoreApplication::applicationDirPath() + "/velaris-cli", calc);
        b.start(QCoreApplication::applicationDirPath() + "/velaris-cli", calc);
        ASSERT_TRUE(a.waitForFinished(60000) && b.waitForFinished(60000));
        EXPECT_EQ(a.exitCode(), 0) << round << ": " << a.readAllStandardError().toStdString();
        EXPECT_EQ(b.exitCode(), 0) << round << ": " << b.readAllStandardError().toStdString();
    }
    engine().open();
    // Equal counts rule out both kinds of damage: if one run stores 10 rows, two runs that both
    // appended would leave 20, and a half-replaced set would differ from 10 too.
    EXPECT_EQ(rows("Ords"), ords);
    EXPECT_EQ(rows("OrdSpec"), spec);
}

INSTANTIATE_DB_SUITE(CalcCliTest);
