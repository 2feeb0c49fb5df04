// The three generation passes on both drivers over a small catalogue: fill glasses G1,
// G2, G3, profiles P1, P2 (price group 5) and P3 (group 7), a bead B and the sash S1 in
// colour groups, and a profile system 10 with a sash, fittings, a fill and the special
// articles "178" and "KPG".
#include <gtest/gtest.h>

#include "calc/connection_generator.h"
#include "support/cli_run.h"
#include "support/db_fixture.h"

using namespace velaris;

namespace {

// ColorNo keys that tie the GrpChang rows to the names in Colors. The expected logs list Red
// before Blue.
constexpr int Red = 100, Blue = 14000001;

// Seeds the same small catalogue before each test. The expected numbers rest on it: four Connect
// rows numbered 1 to 4, so that the first generated connection is 5, and three Conspec rows. A row
// added to the seed shifts these counts and the logs compared in full.
class ConnectionGeneratorTest : public test::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A skip or fatal failure in the base `SetUp` returns from that function alone, so it has
        // to be tested here before the database is touched.
        if (IsSkipped() || HasFatalFailure())
            return;
        createSchema();
        // The first element is spelled as a tuple to fix the type of the list; the braced ones
        // after it cannot be deduced by themselves. The fields are article, ElementType and
        // GroupNo. Z is a profile like P1 but has no colour variants below, which the colour
        // system test relies on.
        for (const auto& [art, type, group] : {std::tuple("G1", 1, 0),
                                               {"G2", 1, 0},
                                               {"G3", 1, 0},
                                               {"P1", 3, 5},
                                               {"P2", 3, 5},
                                               {"P3", 3, 7},
                                               {"P1-R", 3, 5},
                                               {"P1-B", 3, 5},
                                               {"B", 7, 0},
                                               {"B-R", 7, 0},
                                               {"S1", 4, 0},
                                               {"S1-R", 4, 0},
                                               {"S1-B", 4, 0},
                                               {"178", 1, 0},
                                               {"KPG", 7, 0},
                                               {"Z", 3, 0}})
            engine().insertRow("TypeProf", {{"Artikl", art}, {"ElementType", type}, {"GroupNo", group}});
        // In price group 5, G1 is joined to P1 and P2 but G2 to P1 alone, which leaves the pair
        // G2–P2 to be generated. G3 is joined in group 7 only, so it has no pattern in group 5.
        connect(1, "G1", "P1", 10);
        connect(2, "G1", "P2", 12);
        connect(3, "G2", "P1", 20);
        connect(4, "G3", "P3", 30);
        // The bead row is colour-dependent (`clrDpn` 1) and has a size to shift. The X row below
        // it has neither, and shows that a size of 0 is kept and the article is copied unchanged.
        engine().insertRow("Conspec", spec(3, "B", 5, 1));
        engine().insertRow("Conspec", spec(3, "X", 0, 0));
        engine().insertRow("Conspec", spec(1, "X", 7, 0));
        // Rows with one GrpNo are the same part in different colours. P1 and S1 have red and blue
        // variants, while bead B has red only; that gap makes the blue variant of G2–P1
        // impossible.
        for (const auto& [grp, color, art] : {std::tuple(1, calc::BaseWhite, "P1"),
                                              {1, Red, "P1-R"},
                                              {1, Blue, "P1-B"},
                                              {2, calc::BaseWhite, "B"},
                                              {2, Red, "B-R"},
                                              {3, calc::BaseWhite, "S1"},
                                              {3, Red, "S1-R"},
                                              {3, Blue, "S1-B"}})
            engine().insertRow("GrpChang", {{"GrpNo", grp}, {"ColorNo", color}, {"Artikl", art}});
        engine().insertRow("Colors", {{"ColorNo", Red}, {"Name", "Красный"}});
        engine().insertRow("Colors", {{"ColorNo", Blue}, {"Name", "Синий"}});
    }

    // Adds a base connection: no parent, base white. The name carries the number, "C2" for
    // connection 2, so a test can tell which connection a generated one took its name from.
    void connect(int conNo, const char* a1, const char* a2, double size1)
    {
        engine().insertRow("Connect", {{"ConNo", conNo},
                                       {"Artikl1", a1},
                                       {"Artikl2", a2},
                                       {"OutSide", 0},
                                       {"Size1", size1},
                                       {"Name", QString("C%1").arg(conNo)},
                                       {"ParentCon", 0},
                                       {"ColorGrp", calc::BaseWhite}});
    }
    // A specification row with wide limits, angles 0 to 360 and quantity 1, so that tests differ
    // only in article, size and colour dependence.
    static QVariantMap spec(int conNo, const char* art, double size1, int clrDpn)
    {
        return {{"ConNo", conNo},  {"Artikl", art},  {"MinSize", 0}, {"MaxSize", 0},
                {"MinRadius", 0},  {"MaxRadius", 0}, {"Ratio", 1},   {"MinAlpha", 0},
                {"MaxAlpha", 360}, {"Size1", size1}, {"Qty", 1},     {"ClrDpn", clrDpn}};
    }
    int count(const QString& sql) { return engine().scalar(sql).toInt(); }
};

} // namespace

VELARIS_DB_TEST_P(ConnectionGeneratorTest, FillConnectionsTakeTheSizeSourceAndThePatternsRowsOnceOnly)
{
    calc::GenerationLog log;
    calc::CreateFillConnections(engine(), log);
    // G2 lacks P2: the size comes from G1–P2 (12), the rows from G2's own P1 connection (20).
    EXPECT_TRUE(log.lines.contains("Создано G2 P2")) << log.lines.join('\n').toStdString();
    // G3 has connections in group 7 only and G1 in group 5 only, so neither offers a pattern for
    // the other group. The pass logs this and goes on.
    EXPECT_TRUE(log.lines.contains("Не могу подобрать соединение для Артикул1 G3 (P1)"));
    EXPECT_TRUE(log.lines.contains("Не могу подобрать соединение для Артикул1 G1 (P3)"));
    EXPECT_TRUE(log.lines.contains("******** Зависимые *********"));
    EXPECT_EQ(log.created, 1);
    const QVariantMap made{{"Art1", "G2"}, {"Art2", "P2"}};
    EXPECT_EQ(engine().scalar("SELECT Size1 FROM Connect WHERE Artikl1=:Art1 AND Artikl2=:Art2", made).toDouble(), 12);
    EXPECT_EQ(engine().scalar("SELECT ConNo FROM Connect WHERE Artikl1=:Art1 AND Artikl2=:Art2", made).toInt(), 5);
    // The name comes with the size, from connection 2 (G1–P2), although the specification rows
    // come from connection 3.
    EXPECT_EQ(engine().scalar("SELECT Name FROM Connect WHERE ConNo=5").toString().trimmed(), "C2");
    // Its bead row shifted by 12 − 20; a row without a size keeps 0.
    EXPECT_EQ(engine().scalar("SELECT Size1 FROM Conspec WHERE ConNo=5 AND Artikl='B'").toDouble(), -3);
    EXPECT_EQ(engine().scalar("SELECT Size1 FROM Conspec WHERE ConNo=5 AND Artikl='X'").toDouble(), 0);

    // Counts taken before a second pass. They are compared as well as the log, so a row written
    // without a log line would be noticed too.
    const int connects = count("SELECT COUNT(*) FROM Connect"), rows = count("SELECT COUNT(*) FROM Conspec");
    calc::GenerationLog again;
    calc::CreateFillConnections(engine(), again);
    EXPECT_EQ(again.created, 0);
    EXPECT_FALSE(again.lines.join('\n').contains("Создано"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM Connect"), connects);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Conspec"), rows);
}

VELARIS_DB_TEST_P(ConnectionGeneratorTest, AFailureMidPassLeavesTheCatalogueAsItWas)
{
    calc::GenerationLog log;
    // The log callback is used to break the pass: it throws on the first "Создано" line, when work
    // on a new connection is already under way, and lets earlier lines through.
    log.onLine = [](const QString& line) {
        if (line.startsWith("Создано"))
            throw std::runtime_error("failure after the first row");
    };
    EXPECT_THROW(calc::CreateFillConnections(engine(), log), std::runtime_error);
    // 4 and 3 are the seeded counts, so the pass must run as one transaction that is rolled back
    // when an exception leaves it.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Connect"), 4);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Conspec"), 3);
}

VELARIS_DB_TEST_P(ConnectionGeneratorTest, AColourDependentRowWithoutAVariantPreventsThatColourConnection)
{
    calc::GenerationLog log;
    // The log is compared whole, so order counts: connections by number, and red before blue
    // within each. G1–P2 and G3–P3 give no line at all, because P2 and P3 have no colour variants.
    calc::CreateColourConnections(engine(), log);
    // G1–P1 has no colour-dependent row: both colours. G2–P1's bead B exists in red only.
    EXPECT_EQ(log.lines, (QStringList{"---------------", "Создано G1 P1-R", "Создано G1 P1-B", "Создано G2 P1-R",
                                      "Не создано G2 P1-B", "------Завершили------"}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM Connect WHERE Artikl2='P1-B' AND Artikl1='G2'"), 0);
    // The number is looked up by the article pair, so the checks do not depend on how many
    // connections were made before it.
    const int red = engine().scalar("SELECT ConNo FROM Connect WHERE Artikl1='G2' AND Artikl2='P1-R'").toInt();
    // A coloured connection points back to the base one it was made from, here 3 (G2–P1), and
    // carries its own colour.
    EXPECT_EQ(engine().scalar("SELECT ParentCon FROM Connect WHERE ConNo=:C", {{"C", red}}).toInt(), 3);
    EXPECT_EQ(engine().scalar("SELECT ColorGrp FROM Connect WHERE ConNo=:C", {{"C", red}}).toInt(), Red);
    // The colour-dependent bead B is replaced by its red variant B-R, while X, which does not
    // depend on colour, is copied under its own article.
    EXPECT_EQ(count(QString("SELECT COUNT(*) FROM Conspec WHERE ConNo=%1 AND Artikl='B-R'").arg(red)), 1);
    EXPECT_EQ(count(QString("SELECT COUNT(*) FROM Conspec WHERE ConNo=%1 AND Artikl='X'").arg(red)), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Conspec WHERE Artikl='B'"), 1); // the failed variant left no row

    const int connects = count("SELECT COUNT(*) FROM Connect");
    calc::GenerationLog again;
    calc::CreateColourConnections(engine(), again);
    EXPECT_EQ(again.created, 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Connect"), connects);
}

VELARIS_DB_TEST_P(ConnectionGeneratorTest, ColourSystemsCopyTheMembersInTheirColour)
{
    // A system is a header row whose No1 is the SysNo of its members: header 10 stands in group 1,
    // and the rows added below have SysNo 10.
    engine().insertRow("SysProf", {{"No1", 10}, {"SysNo", 1}, {"Artikl", "Кварта"}, {"Prof", 0}});
    // The six members take 11 to 16, so the next free number, 17, becomes the red header expected
    // below.
    int no = 11;
    // One member for each outcome: S1 is replaced by its colour variant, the fittings row FT is
    // recoloured, G1 and KPG are copied as they are, and 178 and Z are left out. G1 and 178 have
    // the same ElementType, so 178 is told apart by its article.
    for (const auto& [art, prof, dflt, furn] : {std::tuple("S1", 1, 1, 0),
                                                {"FT", 0, 0, 5},
                                                {"G1", 1, 0, 0},
                                                {"178", 1, 0, 0},
                                                {"KPG", 1, 0, 0},
                                                {"Z", 1, 0, 0}})
        engine().insertRow("SysProf", {{"No1", no++},
                                       {"SysNo", 10},
                                       {"Artikl", art},
                                       {"Prof", prof},
                                       {"Dflt", dflt},
                                       {"FurnNo", furn},
                                       {"Color", calc::BaseWhite}});
    calc::GenerationLog log;
    calc::CreateColourSystems(engine(), log);
    EXPECT_EQ(log.lines, (QStringList{"Группа: Красный", "Группа: Синий", "------Завершили------"}));
    // Red: header 17 in group 1, then S1-R, the fittings row in colour 21672, the fill, KPG.
    EXPECT_EQ(engine().scalar("SELECT Artikl FROM SysProf WHERE No1=17 AND SysNo=1 AND Prof=0").toString().trimmed(),
              "Красный");
    QStringList red;
    // Sorted by No1, the key in which rows are numbered, so the comparison also checks that the
    // copies keep the order of the members they came from.
    QSqlQuery q = engine().query("SELECT Artikl, Color FROM SysProf WHERE SysNo=17 ORDER BY No1");
    while (q.next())
        red << q.value(0).toString().trimmed() + ":" + q.value(1).toString();
    EXPECT_EQ(red, (QStringList{"S1-R:16777215", "FT:21672", "G1:16777215", "KPG:16777215"}));
    // The blue header is found by its name, so that the test need not know how many rows the red
    // system took before it.
    const int blue = engine().scalar("SELECT No1 FROM SysProf WHERE Artikl='Синий' AND Prof=0").toInt();
    // The fittings colour depends on the target: 21672 in the red system, base white in the blue
    // one.
    EXPECT_EQ(engine().scalar("SELECT Color FROM SysProf WHERE SysNo=:S AND Artikl='FT'", {{"S", blue}}).toInt(),
              calc::BaseWhite);

    // The header and its members share this table, so one count shows that a second pass adds
    // neither.
    const int rows = count("SELECT COUNT(*) FROM SysProf");
    calc::GenerationLog again;
    calc::CreateColourSystems(engine(), again);
    EXPECT_EQ(count("SELECT COUNT(*) FROM SysProf"), rows);
}

VELARIS_DB_TEST_P(ConnectionGeneratorTest, CliRunsOnePassAndPrintsItsLog)
{
    // The command opens the database itself through `--db`, so the test gives up its own
    // connection first and opens it again before the last count.
    engine().close();
    const test::CliRun r = test::runCli({"generate-connections", "--db", databaseArgument(), "--fills"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("Создано G2 P2\n")) << r.out.toStdString();
    // Exactly one pass must be named: none, or two at once as on the next line, ends with code 2.
    EXPECT_EQ(test::runCli({"generate-connections", "--db", databaseArgument()}).code, 2);
    EXPECT_EQ(test::runCli({"generate-connections", "--db", databaseArgument(), "--fills", "--colours"}).code, 2);
    engine().open();
    // The four seeded connections and G2–P2 from the first command; the two refused commands added
    // nothing.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Connect"), 5);
}

INSTANTIATE_DB_SUITE(ConnectionGeneratorTest);
