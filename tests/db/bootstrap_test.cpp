// The bootstrap on both drivers: a new database, the structure check, the row-keeping
// rebuild, the upgrade statements by tag, and the guards around them.
#include "support/cli_run.h"
#include "support/db_fixture.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>

#include "db/bootstrap.h"
#include "db/settings.h"
#include "platform/messages.h"

using namespace velaris;
using namespace velaris::db;

namespace {

using BootstrapTest = test::DbTest;

// Asked once for all missing tables together. The tests compare it whole, and the command line
// test expects it in the tool's error output, followed by the answer.
const QString MissingQuestion =
    QStringLiteral("Таблица Blankfr не обнаружена. Создать ее и другие ненайденные таблицы?");

// A null value reads as 0 here, as QVariant::toInt() gives it.
int intOf(Engine& e, const QString& sql, const QVariantMap& p = {}) { return e.scalar(sql, p).toInt(); }

// The key is bound rather than pasted into the SQL, so Cyrillic keys with colons and spaces, such
// as "Склад: отдел №", need no quoting.
int storedInt(Engine& e, const QString& key)
{
    return intOf(e, QStringLiteral("SELECT INIInt FROM SysIni WHERE INIItem = :k"), {{"k", key}});
}

// An UPDATE alone: the version row must be there already, so call this after createSchema() or a
// finished run. A lower number such as 2044 makes the next run upgrade, 2046 makes it refuse the
// database.
void setStoredVersion(Engine& e, int version)
{
    e.exec(QStringLiteral("UPDATE SysIni SET INIInt = :v WHERE INIItem = :k"), {{"v", version}, {"k", key::Version}});
}

// Runs a Bootstrap that lives only for this call, so its report() is lost on return. Tests that
// read the report build their own Bootstrap instead.
BootstrapResult runBootstrap(Engine& e, RecordingMessages& m, BootstrapOptions o = {},
                             BootstrapProgress* progress = nullptr)
{
    // Tests that do not care about the first employee may leave the options out; a name given by
    // the test is kept.
    if (o.employee.isEmpty())
        o.employee = QStringLiteral("Петров");
    Bootstrap b(e, m, progress);
    return b.run(o);
}

// Replaces a table of the schema by an older structure given as DDL.
void replaceTable(Engine& e, const QString& table, const QString& ddl)
{
    // The drop takes the rows and indexes of the table with it, so rows of the old structure must
    // be inserted after this call.
    e.dropTable(table);
    e.exec(ddl);
}

// No createSchema() here: the run itself has to find the database empty, ask, and build
// everything. Department 3 rather than 1 lets the stored department be told apart from the central
// one.
VELARIS_DB_TEST_P(BootstrapTest, CreatesANewDatabase)
{
    Engine& e = engine();
    RecordingMessages m;
    ASSERT_EQ(runBootstrap(e, m, {QStringLiteral("Иванов И.И."), 3}), BootstrapResult::Done)
        << m.shown.join('\n').toStdString();
    // One question covers all the tables, however many are missing.
    EXPECT_EQ(m.asked, QStringList{MissingQuestion});
    EXPECT_TRUE(m.shown.isEmpty()) << m.shown.join('\n').toStdString();

    // The same comparison that decides on a rebuild is used as the test's measure, so a table that
    // was just created must satisfy it on both drivers.
    TableBuilder check(e, m);
    for (const TableDef& t : tables()) {
        EXPECT_TRUE(e.tableExists(QLatin1String(t.name))) << t.name;
        EXPECT_TRUE(check.matches(t)) << t.name;
    }
    // Primary keys are left out of the count because indexes() lists the secondary ones only.
    // Equal totals show that creation made neither fewer nor more than the list has.
    int secondary = 0;
    for (const TableDef& t : tables())
        for (const IndexInfo& i : e.indexes(QLatin1String(t.name)))
            secondary += i.primary ? 0 : 1;
    EXPECT_EQ(secondary, int(indexes().size()));
    // A key this wide checks that the engine reports all columns of a composite index, not just
    // the first ones.
    EXPECT_EQ(e.indexes(QStringLiteral("OrdSpec")).front().columns.size(), 14);

    // Row counts of the seed data. UpgradeStatementsRunByTag relies on the 6 units too: it adds a
    // seventh and expects 6 again.
    EXPECT_EQ(e.rowCount(QStringLiteral("Curency")), 2);
    EXPECT_EQ(e.rowCount(QStringLiteral("TypeEl")), 14);
    EXPECT_EQ(e.rowCount(QStringLiteral("Unit")), 6);
    EXPECT_EQ(e.rowCount(QStringLiteral("Colors")), 1);
    EXPECT_EQ(storedInt(e, QStringLiteral("НДС")), 20);
    EXPECT_EQ(storedInt(e, QStringLiteral("Склад: отдел №")), 1);
    EXPECT_EQ(e.rowCount(QStringLiteral("SysIni")), 12);
    EXPECT_EQ(storedInt(e, key::Version), SchemaVersion);
    // The stamp has to be stored together with the version; either one out of date makes a later
    // start do work again.
    EXPECT_TRUE(carriesFullLayout(storedInt(e, key::LayoutStamp)));
    EXPECT_EQ(storedInt(e, key::Department), 3);
    EXPECT_EQ(storedInt(e, key::CentralDepartment), 1);
    // With flags of 0 or 1, a sum of 5 means that all five rights are set. The WHERE clause also
    // ties the employee to the department passed in the options.
    EXPECT_EQ(intOf(e,
                    QStringLiteral("SELECT ChangeCac + NewInv + PayInv + OtherInv + Whs FROM Employer WHERE "
                                   "EmployName = :n AND Department = 3"),
                    {{"n", QStringLiteral("Иванов И.И.")}}),
              5);

    // Right after creation the check finds nothing to rebuild and asks nothing.
    RecordingMessages again;
    // checkMode has the tables compared even though version and stamp are already current.
    BootstrapOptions checkMode{QStringLiteral("Иванов И.И."), 3};
    checkMode.checkMode = true;
    // A row added between the two runs: it would be missing afterwards if the check had created
    // the table anew.
    e.exec(QStringLiteral("INSERT INTO Clients (ClNum, ClDep, ClName) VALUES (1, 3, 'ООО Окна')"));
    EXPECT_EQ(runBootstrap(e, again, checkMode), BootstrapResult::Done);
    EXPECT_TRUE(again.asked.isEmpty());
    EXPECT_EQ(e.rowCount(QStringLiteral("Clients")), 1);
}

// Needs no database, hence a plain TEST that runs once and not per driver.
TEST(LayoutStampTest, EveryCodeMustBePresent)
{
    const int stamp = currentLayoutStamp();
    EXPECT_TRUE(carriesFullLayout(stamp));
    EXPECT_FALSE(carriesFullLayout(0));
    // Takes away the code 2^5, the one the older stamps in this file carry as well; the loop below
    // takes away the others one at a time.
    EXPECT_FALSE(carriesFullLayout(stamp - 32));
    // Clearing a bit that the stamp lacks would leave the stamp unchanged and fail the test, so
    // these bounds have to follow the codes of currentLayoutStamp(). Now they are 2^8 to 2^24.
    for (int bit = 8; bit < 25; ++bit)
        EXPECT_FALSE(carriesFullLayout(stamp & ~(1 << bit))) << bit;
}

// The stored version stays current, so the stamp alone has to make an ordinary start, without
// checkMode, look at the tables.
VELARIS_DB_TEST_P(BootstrapTest, ADatabaseOfThePreviousLayoutGetsTheOffcutTable)
{
    // Stamped by the build before the offcut table: codes 2^6 ... 2^22.
    createSchema();
    Engine& e = engine();
    // Gives 32 + (2^23 - 2^6) = 8388576, a stamp without the codes 2^23 and 2^24.
    int previous = 32;
    for (int bit = 6; bit < 23; ++bit)
        previous += 1 << bit;
    // Dropped so that the database really looks like its stamp; createSchema() has already made
    // the table.
    e.dropTable(QStringLiteral("OffWhs"));
    e.exec(QStringLiteral("UPDATE SysIni SET INIInt = :v WHERE INIItem = :k"),
           {{"v", previous}, {"k", key::LayoutStamp}});
    e.exec(QStringLiteral("INSERT INTO Clients (ClNum, ClDep, ClName) VALUES (1, 1, 'ООО Окна')"));
    // Guards the setup: if this stamp counted as full, the run below would not be testing an
    // outdated layout.
    ASSERT_FALSE(carriesFullLayout(previous));
    RecordingMessages m;
    ASSERT_EQ(runBootstrap(e, m), BootstrapResult::Done) << m.shown.join('\n').toStdString();
    EXPECT_TRUE(e.tableExists(QStringLiteral("OffWhs")));
    EXPECT_TRUE(TableBuilder(e, m).matches(*findTable("OffWhs")));
    EXPECT_TRUE(carriesFullLayout(storedInt(e, key::LayoutStamp)));
    // The client row shows that adding the missing table left the others alone.
    EXPECT_EQ(e.rowCount(QStringLiteral("Clients")), 1);
}

// A refusal must leave nothing stored that looks current. Otherwise the next start would skip
// creation, and the second run here could neither ask the same question nor finish.
VELARIS_DB_TEST_P(BootstrapTest, AnsweringNoStopsWithoutVersion)
{
    Engine& e = engine();
    RecordingMessages m(false);
    EXPECT_EQ(runBootstrap(e, m), BootstrapResult::Stopped);
    EXPECT_EQ(m.asked, QStringList{MissingQuestion});
    EXPECT_FALSE(readStoredState(e).current());

    RecordingMessages next;
    EXPECT_EQ(runBootstrap(e, next), BootstrapResult::Done);
    EXPECT_EQ(next.asked, QStringList{MissingQuestion});
}

// Covers the column changes a rebuild has to bridge: a renamed column, a changed type, a shorter
// text, nulls where the new table has defaults, and columns the old table never had.
VELARIS_DB_TEST_P(BootstrapTest, RebuildKeepsRowsAndMapsOldColumns)
{
    createSchema();
    Engine& e = engine();
    // Differs from the schema in several ways at once: a padded CHAR key, Length instead of
    // Length1, a Name of 40 characters, and no Pack1, Pack2, Unit or Ratio. The number type comes
    // from the engine because the drivers name it differently.
    replaceTable(e, QStringLiteral("TypeProf"),
                 QStringLiteral("CREATE TABLE TypeProf (Artikl CHAR(20) NOT NULL, ElementType SMALLINT, Length "
                                "SMALLINT, Name VARCHAR(40), Price ") +
                     e.typeName(ColumnKind::Number, 0) + QStringLiteral(", Color INTEGER, PRIMARY KEY(Artikl))"));
    // Each row has a null the other lacks, so a default is seen next to a kept value: P-100
    // without ElementType, P-200 without Length and Price. The long name has 33 characters, which
    // fit the old 40 but not the new 25.
    e.exec(QStringLiteral("INSERT INTO TypeProf (Artikl, ElementType, Length, Name, Price, Color) VALUES "
                          "('P-100', NULL, 6500, :long, 12.5, 5), ('P-200', 3, NULL, 'Рама', NULL, 7)"),
           {{"long", QStringLiteral("Профиль рамы белый с уплотнителем")}});
    replaceTable(e, QStringLiteral("SysProf"),
                 QStringLiteral("CREATE TABLE SysProf (No INTEGER NOT NULL, SysNo INTEGER, Artikl VARCHAR(20), "
                                "PRIMARY KEY(No))"));
    e.exec(QStringLiteral("INSERT INTO SysProf (No, SysNo, Artikl) VALUES (4, 0, 'Система'), (9, 4, 'P-100')"));
    // An outdated version makes an ordinary start compare the tables; no checkMode is set in this
    // test.
    setStoredVersion(e, 2044);

    RecordingMessages m;
    ASSERT_EQ(runBootstrap(e, m), BootstrapResult::Done) << m.shown.join('\n').toStdString();
    TableBuilder check(e, m);
    EXPECT_TRUE(check.matches(*findTable("TypeProf")));
    EXPECT_TRUE(check.matches(*findTable("SysProf")));
    // The rebuild goes through TempTable. One left behind would be taken for an interrupted
    // rebuild at the next start.
    EXPECT_FALSE(e.tableExists(TempTable));

    QSqlQuery q =
        e.query(QStringLiteral("SELECT Artikl, ElementType, Length1, Name, Price, Color, ClrNo, Pack1, Pack2, "
                               "Unit, Ratio, Hiden FROM TypeProf ORDER BY Artikl"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("P-100")); // CHAR padding gone
    EXPECT_EQ(q.value(1).toInt(), 7);                          // null → default
    EXPECT_EQ(q.value(2).toInt(), 6500);                       // Length → Length1
    EXPECT_EQ(q.value(3).toString(), QStringLiteral("Профиль рамы белый с уплотнителем").left(25));
    EXPECT_DOUBLE_EQ(q.value(4).toDouble(), 12.5);
    EXPECT_EQ(q.value(5).toInt(), 5);
    EXPECT_EQ(q.value(6).toInt(), 5); // new ClrNo -2, then the upgrade takes the colour
    EXPECT_EQ(q.value(7).toInt(), 1); // new column → its default
    EXPECT_EQ(q.value(8).toInt(), 1);
    EXPECT_EQ(q.value(9).toInt(), 1);
    EXPECT_DOUBLE_EQ(q.value(10).toDouble(), 1.0);
    EXPECT_EQ(q.value(11).toInt(), 0);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(1).toInt(), 3);
    EXPECT_EQ(q.value(2).toInt(), 6000); // null → default
    // P-200 had a null price, which arrives as 0.
    EXPECT_DOUBLE_EQ(q.value(4).toDouble(), 0.0);
    EXPECT_FALSE(q.next());

    // The keys 4 and 9 add up to 13 only if both rows came over with their numbers unchanged.
    EXPECT_EQ(intOf(e, QStringLiteral("SELECT Sum(No1) FROM SysProf")), 13); // No → No1
    EXPECT_EQ(storedInt(e, key::Version), SchemaVersion);
}

// Version and stamp remain current here, so it is checkMode that leads to the rebuild. Compare
// OlderLayoutGetsTheDateIndexesWithoutARebuild, where an old stamp gets missing indexes added in
// place.
VELARIS_DB_TEST_P(BootstrapTest, MissingIndexRebuildsTheTableWithAllItsIndexes)
{
    createSchema();
    Engine& e = engine();
    e.exec(QStringLiteral("INSERT INTO Connect (ConNo, Artikl1, Artikl2) VALUES (1, 'A', 'B')"));
    e.dropIndex(QStringLiteral("PrnCon"));
    RecordingMessages m;
    TableBuilder check(e, m);
    // Shows that matches() compares indexes as well as columns, since the columns of Connect were
    // not touched.
    EXPECT_FALSE(check.matches(*findTable("Connect")));

    BootstrapOptions o;
    o.checkMode = true;
    ASSERT_EQ(runBootstrap(e, m, o), BootstrapResult::Done) << m.shown.join('\n').toStdString();
    // The same builder is asked again after the run, so its answer has to come from the database
    // as it is now and not from the earlier comparison.
    EXPECT_TRUE(check.matches(*findTable("Connect")));
    EXPECT_EQ(e.rowCount(QStringLiteral("Connect")), 1);
    // Three and not one: replacing a table loses all its indexes, so the rebuild has to bring back
    // the others along with PrnCon.
    EXPECT_EQ(e.indexes(QStringLiteral("Connect")).size(), 3u);
}

// At namespace scope because qInstallMessageHandler() takes a plain function pointer, which cannot
// carry a captured list.
QStringList warningsLogged;
void recordWarnings(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type >= QtWarningMsg)
        warningsLogged << text;
}

VELARIS_DB_TEST_P(BootstrapTest, TheCheckReportsWhatItDidAndLogsNoExpectedUpgradeFailures)
{
    createSchema();
    Engine& e = engine();
    e.exec(QStringLiteral("CREATE INDEX Unlisted ON Connect (Artikl2)")); // an index the list lacks: rebuilt
    BootstrapOptions o;
    o.employee = QStringLiteral("Петров");
    o.checkMode = true;
    RecordingMessages m;

    // The list outlives a test, so entries from the run on the other driver have to go first.
    warningsLogged.clear();
    // While this handler is installed, messages go to the list only and are not passed on to the
    // previous handler.
    const QtMessageHandler previous = qInstallMessageHandler(recordWarnings);
    Bootstrap first(e, m);
    const BootstrapResult result = first.run(o);
    // Put back before the ASSERT below, which returns from the test on failure and would leave the
    // recorder installed for the tests after it.
    qInstallMessageHandler(previous);
    ASSERT_EQ(result, BootstrapResult::Done) << m.shown.join('\n').toStdString();
    // The seed rows are in already: their statements fail, as expected, without a word.
    EXPECT_TRUE(warningsLogged.isEmpty()) << warningsLogged.join('\n').toStdString();

    const BootstrapReport report = first.report();
    EXPECT_EQ(report.tables.checked, int(tables().size()));
    EXPECT_TRUE(report.tables.created.isEmpty());
    EXPECT_EQ(report.tables.rebuilt, QStringList{QStringLiteral("Connect")});
    EXPECT_GT(report.upgradesRun, 0);
    EXPECT_GT(report.upgradesDone, 0);
    // Fewer done than run proves that some statements did fail, so the empty warning list above is
    // not just a run in which nothing went wrong.
    EXPECT_LT(report.upgradesDone, report.upgradesRun);
    EXPECT_TRUE(report.text().contains(QStringLiteral("Перестроены таблицы: Connect."))) << report.text().toStdString();
    EXPECT_FALSE(report.text().contains(QStringLiteral("Все таблицы в порядке")));

    // A new Bootstrap on the repaired database: its report must not carry over Connect from the
    // first run, and the "all in order" line may now appear.
    Bootstrap second(e, m);
    ASSERT_EQ(second.run(o), BootstrapResult::Done);
    EXPECT_TRUE(second.report().tables.rebuilt.isEmpty());
    EXPECT_TRUE(second.report().text().contains(QStringLiteral("Все таблицы в порядке.")))
        << second.report().text().toStdString();
}

VELARIS_DB_TEST_P(BootstrapTest, FailedRebuildLeavesTheOldTableIntact)
{
    createSchema();
    Engine& e = engine();
    // Both keys cut to 20 characters collide in the new table.
    replaceTable(
        e, QStringLiteral("TypeProf"),
        QStringLiteral("CREATE TABLE TypeProf (Artikl VARCHAR(30) NOT NULL, Name VARCHAR(25), PRIMARY KEY(Artikl))"));
    // The first 20 characters, A to T, are the same in both keys; only the suffix tells them
    // apart. One row can be placed in the new table and the other cannot, hence "1 из 2" in the
    // question.
    e.exec(QStringLiteral("INSERT INTO TypeProf (Artikl, Name) VALUES ('ABCDEFGHIJKLMNOPQRST-1', 'a'), "
                          "('ABCDEFGHIJKLMNOPQRST-2', 'b')"));
    setStoredVersion(e, 2044);

    // A run that cannot ask a person (no scripted answer) says No; so does the user.
    for (bool scripted : {false, true}) {
        // The second pass needs the table, rows and version just as the first one left them, so it
        // also checks that a refusal changes nothing.
        RecordingMessages m;
        if (scripted)
            m.script({false});
        EXPECT_EQ(runBootstrap(e, m), BootstrapResult::Stopped);
        ASSERT_EQ(m.asked.size(), 1);
        // The question has to name the table and the number of rows at stake before anything is
        // lost.
        EXPECT_TRUE(m.asked[0].startsWith(QStringLiteral("Не могу обновить таблицу TypeProf! Не переносятся 1 из 2 "
                                                         "записей, они будут потеряны")))
            << m.asked[0].toStdString();
        EXPECT_TRUE(m.asked[0].endsWith(QStringLiteral("Продолжить?")));
        EXPECT_FALSE(e.tableExists(TempTable));
        // Two columns are the old structure, Artikl and Name; the table of the schema has more.
        EXPECT_EQ(e.columns(QStringLiteral("TypeProf")).size(), 2u);
        EXPECT_EQ(e.rowCount(QStringLiteral("TypeProf")), 2);
        // The version stays behind so that the next start tries the rebuild again.
        EXPECT_EQ(storedInt(e, key::Version), 2044);
    }
}

// "check" on the command line answers No where Yes would lose rows, unless told otherwise.
VELARIS_DB_TEST_P(BootstrapTest, CheckLosesRowsOnlyWithAcceptLoss)
{
    createSchema();
    Engine& e = engine();
    replaceTable(
        e, QStringLiteral("TypeProf"),
        QStringLiteral("CREATE TABLE TypeProf (Artikl VARCHAR(30) NOT NULL, Name VARCHAR(25), PRIMARY KEY(Artikl))"));
    // All 100 keys share their first 20 characters, so one row can stay and 99 would be lost, the
    // numbers the refusal has to give.
    for (int i = 0; i < 100; ++i)
        e.exec(QStringLiteral("INSERT INTO TypeProf (Artikl, Name) VALUES (:a, 'x')"),
               {{QStringLiteral("a"), QStringLiteral("ABCDEFGHIJKLMNOPQRST-%1").arg(i)}});
    // The tool is another process, so this connection is closed while it runs and opened again
    // only to look at the result.
    e.close();
    const test::CliRun refused = test::runCli({QStringLiteral("check"), QStringLiteral("--db"), databaseArgument()});
    EXPECT_EQ(refused.code, 1) << refused.err.toStdString();
    EXPECT_TRUE(refused.err.contains(QStringLiteral("Не переносятся 99 из 100 записей"))) << refused.err.toStdString();
    e.open();
    EXPECT_EQ(e.rowCount(QStringLiteral("TypeProf")), 100);
    EXPECT_FALSE(e.tableExists(TempTable));
    e.close();
    const test::CliRun accepted = test::runCli(
        {QStringLiteral("check"), QStringLiteral("--db"), databaseArgument(), QStringLiteral("--accept-loss")});
    EXPECT_EQ(accepted.code, 0) << accepted.err.toStdString();
    e.open();
    // The one key that is left after cutting to 20 characters.
    EXPECT_EQ(e.rowCount(QStringLiteral("TypeProf")), 1);
}

VELARIS_DB_TEST_P(BootstrapTest, DepartmentOutsideItsColumnWritesNothing)
{
    // Both sides of the permitted range 1 to 32767, the upper end being the largest 16-bit signed
    // number: 0 and 32768 lie just outside it.
    for (int department : {0, -1, 32768, 40000}) {
        RecordingMessages m;
        BootstrapOptions o;
        o.department = department;
        o.employee = QStringLiteral("Иванов");
        EXPECT_EQ(runBootstrap(engine(), m, o), BootstrapResult::Stopped);
        EXPECT_TRUE(m.shown.join(' ').contains(QStringLiteral("Номер отдела должен быть от 1 до 32767")))
            << m.shown.join(' ').toStdString();
        // No table at all may exist, so the department has to be refused before creation starts
        // and not when its row is written.
        EXPECT_TRUE(engine().tableNames().isEmpty()) << department;
    }
}

// Without its first employee nobody can log on to a new database: the run fails.
VELARIS_DB_TEST_P(BootstrapTest, FailedFirstEmployeeFailsTheRun)
{
    createSchema();
    Engine& e = engine();
    // The first employee goes into an empty table only, so any existing one has to be removed for
    // the insert to be tried.
    e.exec(QStringLiteral("DELETE FROM Employer"));
    // A trigger makes just this insert fail while everything else works. SQLite takes the body
    // inside the trigger; PostgreSQL needs a separate trigger function.
    if (isLocal()) {
        e.exec(QStringLiteral("CREATE TRIGGER refuse_employee BEFORE INSERT ON Employer BEGIN "
                              "SELECT RAISE(ABORT, 'refused'); END"));
    } else {
        e.exec(QStringLiteral("CREATE FUNCTION refuse_employee() RETURNS trigger AS $$ BEGIN "
                              "RAISE EXCEPTION 'refused'; END $$ LANGUAGE plpgsql"));
        e.exec(QStringLiteral("CREATE TRIGGER refuse_employee BEFORE INSERT ON Employer FOR EACH ROW "
                              "EXECUTE FUNCTION refuse_employee()"));
    }
    setStoredVersion(e, 2044);
    RecordingMessages m;
    BootstrapOptions o;
    o.employee = QStringLiteral("Иванов");
    EXPECT_EQ(runBootstrap(e, m, o), BootstrapResult::Stopped) << m.shown.join('\n').toStdString();
    // With the old version kept, the next start does not take the database for a finished one and
    // can try the employee again.
    EXPECT_EQ(storedInt(e, key::Version), 2044);
    EXPECT_EQ(e.rowCount(QStringLiteral("Employer")), 0);
}

// The three stored versions lie around the two tags: 2038 is below both, so both statements run;
// 2041 is between them, so only the one tagged 2043 runs; 2045 is above both, so neither does.
VELARIS_DB_TEST_P(BootstrapTest, UpgradeStatementsRunByTag)
{
    struct Case {
        int stored;
        double totQty; // statement 42, tag 2039
        int pack1;     // statement 55, tag 2043
    };
    for (const Case c : {Case{2038, 3, 1}, Case{2041, 0, 1}, Case{2045, 0, 0}}) {
        SCOPED_TRACE(c.stored);
        Engine& e = engine();
        // Every case starts from an empty database, as the rows inserted below would otherwise
        // repeat the keys of the case before.
        for (const QString& t : e.tableNames())
            e.dropTable(t);
        createSchema();
        // Qty is 3 and TotQty 0, so TotQty turns to 3 only where statement 42 has run.
        e.exec(
            QStringLiteral("INSERT INTO OrdSpec (InvNo, DepNo, OrdNo, ElemNo, ConsNo, Artikl, Qty, Len, Width, Radius, "
                           "GlassNo, Alp1, Alp2, Dop, TotQty, Sqr) VALUES (1,1,1,1,1,'A',3,0,0,0,0,0,0,0,0,0)"));
        e.exec(QStringLiteral("INSERT INTO TypeProf (Artikl, Pack1) VALUES ('A', 0)"));
        e.exec(QStringLiteral("INSERT INTO DelDocs (Typ, InvNo, DepNo, OrdNo) VALUES (1, 7, 1, 2)"));
        // A seventh unit next to the six seeded ones; the count of 6 below shows that the run
        // takes it out again.
        e.exec(QStringLiteral("INSERT INTO Unit (Unit, NameUnit, Dimen) VALUES (7, 'пачка', 0)"));
        e.exec(QStringLiteral("INSERT INTO TblUss (InvNo, DepNo, Typ, EmployName) VALUES (1, 1, 1, 'Петров')"));
        // Differs from the seeded 20, so the check at the end shows that the seed statements do
        // not overwrite a value already set.
        e.exec(QStringLiteral("UPDATE SysIni SET INIInt = 18 WHERE INIItem = :k"), {{"k", QStringLiteral("НДС")}});
        setStoredVersion(e, c.stored);

        RecordingMessages m;
        BootstrapOptions o;
        // Needed for the 2045 case, whose version is not outdated.
        o.checkMode = true;
        ASSERT_EQ(runBootstrap(e, m, o), BootstrapResult::Done);
        EXPECT_DOUBLE_EQ(e.scalar(QStringLiteral("SELECT TotQty FROM OrdSpec")).toDouble(), c.totQty);
        EXPECT_EQ(intOf(e, QStringLiteral("SELECT Pack1 FROM TypeProf")), c.pack1);
        EXPECT_EQ(intOf(e, QStringLiteral("SELECT Typ FROM DelDocs")), 2); // tag 2045 runs every time
        EXPECT_EQ(e.rowCount(QStringLiteral("Unit")), 6);
        EXPECT_EQ(e.rowCount(QStringLiteral("TblUss")), 0);
        EXPECT_EQ(storedInt(e, QStringLiteral("НДС")), 18);
        EXPECT_EQ(storedInt(e, key::Version), SchemaVersion);
    }
}

VELARIS_DB_TEST_P(BootstrapTest, RefusesANewerDatabase)
{
    createSchema();
    Engine& e = engine();
    setStoredVersion(e, 2046);
    // A structure the check would otherwise rebuild. The two columns at the end prove that a newer
    // database is left alone, not merely reported.
    replaceTable(e, QStringLiteral("Unit"),
                 QStringLiteral("CREATE TABLE Unit (Unit SMALLINT NOT NULL, Extra INTEGER, PRIMARY KEY(Unit))"));
    RecordingMessages m;
    EXPECT_EQ(runBootstrap(e, m), BootstrapResult::NewerVersion);
    EXPECT_EQ(m.shown, QStringList{QStringLiteral("У вас старая версия программы!")});
    EXPECT_EQ(storedInt(e, key::Version), 2046);
    EXPECT_EQ(e.columns(QStringLiteral("Unit")).size(), 2u);
}

VELARIS_DB_TEST_P(BootstrapTest, FirstEmployeeOnlyIntoAnEmptyTable)
{
    // The argument is the employee the new schema starts with.
    createSchema(QStringLiteral("Администратор"));
    Engine& e = engine();
    RecordingMessages m;
    BootstrapOptions o{QStringLiteral("Посторонний"), 1};
    // The run goes through the whole check, so the employee step is reached and has to decide by
    // the rows of the table.
    o.checkMode = true;
    EXPECT_EQ(runBootstrap(e, m, o), BootstrapResult::Done);
    EXPECT_EQ(e.rowCount(QStringLiteral("Employer")), 1);
    EXPECT_EQ(intOf(e, QStringLiteral("SELECT count(*) FROM Employer WHERE EmployName = :n"),
                    {{"n", QStringLiteral("Посторонний")}}),
              0);
}

// Stands in for a progress window that the user closes: each advance() counts one down whatever
// its argument, and closed() turns true at zero. With 5, that is after the fifth call.
class ClosingAfter : public BootstrapProgress {
public:
    explicit ClosingAfter(int tables) : left_(tables) {}
    void advance(int) override { --left_; }
    bool closed() override { return left_ <= 0; }

private:
    int left_;
};

VELARIS_DB_TEST_P(BootstrapTest, ClosingTheWindowStopsWithoutVersion)
{
    RecordingMessages m;
    // The names below depend on the order of creation: Conspec comes before the stop, Curency
    // after it. Reordering the schema's tables may call for other names or another count.
    ClosingAfter progress(5);
    EXPECT_EQ(runBootstrap(engine(), m, {}, &progress), BootstrapResult::Stopped);
    EXPECT_TRUE(engine().tableExists(QStringLiteral("Conspec")));
    EXPECT_FALSE(engine().tableExists(QStringLiteral("Curency")));
    // Stopping this early leaves no settings, so the next start sees a database that is not
    // finished.
    EXPECT_FALSE(readStoredState(engine()).hasSettings);
}

VELARIS_DB_TEST_P(BootstrapTest, LeftoverTempTableIsNotDroppedBlindly)
{
    createSchema();
    Engine& e = engine();
    RecordingMessages m;

    // An interrupted rebuild moved Unit aside and never created it again: TempTbl
    // holds the only copy of its rows and goes back into place.
    e.exec(QStringLiteral("INSERT INTO Unit (Unit, NameUnit, Dimen) VALUES (9, 'рулон', 1)"));
    // The rename leaves the database as an interrupted rebuild would: no Unit, and its rows under
    // the temporary name.
    e.renameTable(QStringLiteral("Unit"), TempTable);
    TableBuilder b(e, m);
    EXPECT_TRUE(b.repairTempTable());
    EXPECT_FALSE(e.tableExists(TempTable));
    // The unit 9 was never part of the seed, so finding it shows that the old rows came back and
    // not a newly created table.
    EXPECT_EQ(intOf(e, QStringLiteral("SELECT count(*) FROM Unit WHERE Unit = 9")), 1);

    // A TempTbl of rows the schema cannot place is kept, and the check stops.
    e.exec(QStringLiteral("CREATE TABLE TempTbl (Foo INTEGER, Bar INTEGER)"));
    e.exec(QStringLiteral("INSERT INTO TempTbl (Foo, Bar) VALUES (1, 2)"));
    // The third value is checkMode. Going on would need the name TempTbl for rebuilds and cost the
    // row in it, so the run stops instead.
    EXPECT_EQ(runBootstrap(e, m, {QStringLiteral("Петров"), 1, true}), BootstrapResult::Stopped);
    EXPECT_TRUE(e.tableExists(TempTable));
    EXPECT_EQ(e.rowCount(TempTable), 1);

    // An empty one is just dropped.
    e.exec(QStringLiteral("DELETE FROM TempTbl"));
    // The same foreign table as above; only its being empty now makes the difference.
    EXPECT_EQ(runBootstrap(e, m, {QStringLiteral("Петров"), 1, true}), BootstrapResult::Done);
    EXPECT_FALSE(e.tableExists(TempTable));
}

VELARIS_DB_TEST_P(BootstrapTest, ServerTablesAreGrantedToTheUsersRole)
{
    if (isLocal())
        GTEST_SKIP() << "grants exist on the server only";
    createSchema();
    Engine& e = engine();
    EXPECT_EQ(intOf(e, QStringLiteral("SELECT count(*) FROM pg_roles WHERE rolname = 'velaris_users'")), 1);
    // The table name is in lower case because PostgreSQL folds unquoted names, and the function
    // looks up the folded one.
    EXPECT_TRUE(e.scalar(QStringLiteral("SELECT has_table_privilege('velaris_users', 'invoices', 'UPDATE')")).toBool());
    // Limited to the current schema, so grants elsewhere on the server do not disturb the count.
    EXPECT_EQ(
        intOf(e, QStringLiteral("SELECT count(*) FROM information_schema.role_table_grants WHERE grantee = 'PUBLIC' "
                                "AND table_schema = current_schema()")),
        0);
}

struct CliRun {
    int exitCode;
    QString out, err;
};

// Starts the tool without a shell, so arguments with spaces or Cyrillic reach it unquoted. Output
// is decoded as UTF-8, which the comparisons with Russian text need.
CliRun runCli(const QStringList& args)
{
    QProcess p;
    p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/velaris-cli"), args);
    p.waitForFinished(60000);
    // A crash gives -1, so it cannot pass for an exit code of 0.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

VELARIS_DB_TEST_P(BootstrapTest, CommandLineInitCheckAndVersion)
{
    if (!QFileInfo::exists(QCoreApplication::applicationDirPath() + QStringLiteral("/velaris-cli")))
        GTEST_SKIP() << "velaris-cli is not built";
    const ConnectionTarget& t = target();
    // A local database is named by its file path, a server one by a connection URL.
    const QString db =
        isLocal()
            ? t.path
            : QStringLiteral("postgresql://%1@%2:%3/%4").arg(t.user, t.host()).arg(t.port()).arg(t.databaseName());
    engine().close(); // the tool works on the database alone

    // Only the department differs from the init below, so the refusal is due to number 1 and must
    // leave the database fit for creation.
    CliRun refused = runCli({QStringLiteral("init"), QStringLiteral("--db"), db, QStringLiteral("--department"),
                             QStringLiteral("1"), QStringLiteral("--employee"), QStringLiteral("Петров")});
    EXPECT_NE(refused.exitCode, 0);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("Центральный отдел имеет номер 1"))) << refused.err.toStdString();

    CliRun init = runCli({QStringLiteral("init"), QStringLiteral("--db"), db, QStringLiteral("--department"),
                          QStringLiteral("5"), QStringLiteral("--employee"), QStringLiteral("Петров")});
    EXPECT_EQ(init.exitCode, 0) << init.err.toStdString();
    // Nobody is there to answer, so the tool says Yes by itself and writes both question and
    // answer to the error output, leaving the standard output for results.
    EXPECT_TRUE(init.err.contains(MissingQuestion + QStringLiteral(" — Да"))) << init.err.toStdString();

    CliRun version = runCli({QStringLiteral("version"), QStringLiteral("--db"), db});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out.trimmed(), QString::number(SchemaVersion));

    CliRun check = runCli({QStringLiteral("check"), QStringLiteral("--db"), db});
    EXPECT_EQ(check.exitCode, 0) << check.err.toStdString();
    EXPECT_TRUE(check.out.contains(QStringLiteral("Все таблицы в порядке."))) << check.out.toStdString();
    // Upgrade statements that fail because their seed rows exist are expected and must not reach
    // the user as errors.
    EXPECT_FALSE(check.err.contains(QStringLiteral("Statement failed"))) << check.err.toStdString();

    engine().open();
    EXPECT_EQ(storedInt(engine(), key::Department), 5);
    setStoredVersion(engine(), 2046);
    engine().close();
    CliRun newer = runCli({QStringLiteral("check"), QStringLiteral("--db"), db});
    EXPECT_NE(newer.exitCode, 0);
    EXPECT_TRUE(newer.err.contains(QStringLiteral("У вас старая версия программы!"))) << newer.err.toStdString();
    // Leaves the connection open, as the test received it.
    engine().open();
}

INSTANTIATE_DB_SUITE(BootstrapTest);

} // namespace

// A database stamped before the date indexes were listed gets them at the next start
// without a rebuild of its tables; its rows stay.
VELARIS_DB_TEST_P(BootstrapTest, OlderLayoutGetsTheDateIndexesWithoutARebuild)
{
    createSchema();
    Engine& e = engine();
    e.exec(QStringLiteral("INSERT INTO Invoices (InvNum, Department, InvN) VALUES (7, 1, 3)"));
    // Indexes of three tables: InvDt and FinDt belong to Invoices, PayDt to Paymnt, MovDt to
    // MoveWhs.
    for (const char* index : {"InvDt", "FinDt", "PayDt", "MovDt"})
        e.dropIndex(QString::fromLatin1(index));
    // Gives 32 + (2^24 - 2^7) = 16777120, which lacks only the code 2^24 of those LayoutStampTest
    // checks.
    int before = 32;
    for (int bit = 7; bit < 24; ++bit) // stamped by the build before the date indexes
        before += 1 << bit;
    e.exec(QStringLiteral("UPDATE SysIni SET INIInt = :v WHERE INIItem = :k"),
           {{"v", before}, {"k", key::LayoutStamp}});
    ASSERT_FALSE(readStoredState(e).current());

    RecordingMessages m;
    // Built here and not through runBootstrap(), because the report is read afterwards.
    Bootstrap b(e, m);
    ASSERT_EQ(b.run({QStringLiteral("Петров")}), BootstrapResult::Done) << m.shown.join('\n').toStdString();
    // Indexes have to be added to the existing tables; the report must list them as created and no
    // table as rebuilt.
    EXPECT_TRUE(b.report().tables.rebuilt.isEmpty()) << b.report().tables.rebuilt.join(',').toStdString();
    EXPECT_TRUE(b.report().text().contains(QStringLiteral("Созданы индексы: Invoices.InvDt, Invoices.FinDt")))
        << b.report().text().toStdString();
    // Names are compared in lower case since PostgreSQL stores unquoted names folded while SQLite
    // keeps them as written.
    const auto names = [&](const char* table) {
        QStringList n;
        for (const IndexInfo& i : e.indexes(QString::fromLatin1(table)))
            n << i.name.toLower();
        return n;
    };
    EXPECT_TRUE(names("Invoices").contains("invdt"));
    EXPECT_TRUE(names("Invoices").contains("findt"));
    EXPECT_TRUE(names("Paymnt").contains("paydt"));
    EXPECT_TRUE(names("MoveWhs").contains("movdt"));
    EXPECT_EQ(e.rowCount(QStringLiteral("Invoices")), 1);
    // Version and stamp are both up to date again, so the next start has no reason to repeat this
    // work.
    EXPECT_TRUE(readStoredState(e).current());
}
