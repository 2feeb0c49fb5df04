// The engine layer on both drivers: statements, error kinds, catalogue, transactions.
#include "support/db_fixture.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSqlRecord>
#include <QSqlTableModel>
#include <functional>

using namespace velaris;
using namespace velaris::db;

namespace {

using EngineTest = test::DbTest;

void makeSample(Engine& e)
{
    e.exec(QStringLiteral("CREATE TABLE Sample (InvNo INTEGER NOT NULL, DepNo SMALLINT NOT NULL, Name ") +
           e.typeName(ColumnKind::Char, 20) + QStringLiteral(", Price ") + e.typeName(ColumnKind::Number, 0) +
           QStringLiteral(", Pict ") + e.typeName(ColumnKind::Blob, 0) + QStringLiteral(", LastUpd ") +
           e.typeName(ColumnKind::DateTime, 0) + QStringLiteral(", PRIMARY KEY(InvNo, DepNo))"));
    e.exec(QStringLiteral("CREATE INDEX SampleName ON Sample (Name, DepNo)"));
}

VELARIS_DB_TEST_P(EngineTest, CountsAffectedRowsAndBindsNamedParameters)
{
    Engine& e = engine();
    makeSample(e);
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(
            e.exec(QStringLiteral("INSERT INTO Sample (InvNo, DepNo, Name, Price) VALUES (:InvNo, :DepNo, :Name, :P)"),
                   {{"InvNo", i}, {"DepNo", 1}, {"Name", QStringLiteral("Окно %1").arg(i)}, {"P", 2.5 * i}}),
            1);
    EXPECT_EQ(e.exec(QStringLiteral("UPDATE Sample SET Price = Price + 1 WHERE InvNo >= :n"), {{"n", 2}}), 2);
    // A statement that changes no rows must not report the previous statement's count.
    EXPECT_EQ(e.exec(QStringLiteral("CREATE TABLE Other (A INTEGER)")), 0);
    EXPECT_EQ(e.exec(QStringLiteral("DELETE FROM Sample WHERE InvNo = 99")), 0);
    EXPECT_EQ(e.tryExec(QStringLiteral("UPDATE Missing SET A = 1")), 0);
    EXPECT_EQ(e.scalar(QStringLiteral("SELECT Name FROM Sample WHERE InvNo = :n"), {{"n", 3}}).toString(),
              QStringLiteral("Окно 3"));
    EXPECT_DOUBLE_EQ(e.scalar(QStringLiteral("SELECT Sum(Price) FROM Sample")).toDouble(), 2.5 + 6 + 8.5);
    EXPECT_FALSE(e.scalar(QStringLiteral("SELECT Name FROM Sample WHERE InvNo = 42")).isValid());
    EXPECT_EQ(e.rowCount(QStringLiteral("sample")), 3);
}

VELARIS_DB_TEST_P(EngineTest, RecognisesKeyViolationAndAbsentTable)
{
    Engine& e = engine();
    makeSample(e);
    const QString insert = QStringLiteral("INSERT INTO Sample (InvNo, DepNo) VALUES (1, 1)");
    e.exec(insert);
    try {
        e.exec(insert);
        FAIL() << "a duplicate key was stored";
    } catch (const DbError& err) {
        EXPECT_TRUE(err.isKeyViolation()) << err.text().toStdString();
        EXPECT_FALSE(err.text().isEmpty());
    }
    try {
        e.query(QStringLiteral("SELECT * FROM NoSuchTable"));
        FAIL() << "a missing table was read";
    } catch (const DbError& err) {
        EXPECT_TRUE(err.isTableAbsent()) << err.text().toStdString();
    }
    EXPECT_THROW(e.dropTable(QStringLiteral("NoSuchTable")), DbError);
    EXPECT_THROW(e.dropTable(QStringLiteral("Sample; DROP TABLE x")), DbError);
}

VELARIS_DB_TEST_P(EngineTest, ReadsColumnsAndIndexesFromTheCatalogue)
{
    Engine& e = engine();
    makeSample(e);
    EXPECT_TRUE(e.tableExists(QStringLiteral("SAMPLE")));
    EXPECT_FALSE(e.tableExists(QStringLiteral("Samples")));
    EXPECT_TRUE(e.tableNames().contains(QStringLiteral("sample"), Qt::CaseInsensitive));

    const auto cols = e.columns(QStringLiteral("Sample"));
    ASSERT_EQ(cols.size(), 6u);
    const ColumnKind kinds[] = {ColumnKind::Integer, ColumnKind::SmallInt, ColumnKind::Char,
                                ColumnKind::Number,  ColumnKind::Blob,     ColumnKind::DateTime};
    const char* names[] = {"InvNo", "DepNo", "Name", "Price", "Pict", "LastUpd"};
    for (size_t i = 0; i < cols.size(); ++i) {
        EXPECT_EQ(cols[i].name.compare(QLatin1String(names[i]), Qt::CaseInsensitive), 0) << cols[i].name.toStdString();
        EXPECT_EQ(cols[i].kind, kinds[i]) << names[i];
        EXPECT_TRUE(cols[i].native) << names[i] << " " << cols[i].declaredType.toStdString();
    }
    EXPECT_EQ(cols[2].size, 20);
    EXPECT_TRUE(cols[0].notNull);
    EXPECT_FALSE(cols[2].notNull);

    const auto idx = e.indexes(QStringLiteral("Sample"));
    ASSERT_EQ(idx.size(), 2u);
    EXPECT_TRUE(idx[0].primary);
    EXPECT_EQ(idx[0].columns.join(',').toLower(), QStringLiteral("invno,depno"));
    EXPECT_FALSE(idx[1].primary);
    EXPECT_EQ(idx[1].name.toLower(), QStringLiteral("samplename"));
    EXPECT_EQ(idx[1].columns.join(',').toLower(), QStringLiteral("name,depno"));
}

VELARIS_DB_TEST_P(EngineTest, ForeignTypesAreReportedAsNotNative)
{
    Engine& e = engine();
    e.exec(QStringLiteral("CREATE TABLE Old (A NUMERIC, B CHAR(5), C INTEGER PRIMARY KEY)"));
    const auto cols = e.columns(QStringLiteral("Old"));
    ASSERT_EQ(cols.size(), 3u);
    EXPECT_EQ(cols[0].kind, ColumnKind::Number);
    EXPECT_FALSE(cols[0].native);
    EXPECT_EQ(cols[1].kind, ColumnKind::Char);
    EXPECT_EQ(cols[1].size, 5);
    EXPECT_FALSE(cols[1].native);
    // A single integer key is a rowid alias on SQLite, without an index entry of its own.
    const auto idx = e.indexes(QStringLiteral("Old"));
    ASSERT_EQ(idx.size(), 1u);
    EXPECT_TRUE(idx[0].primary);
    EXPECT_EQ(idx[0].columns, QStringList{cols[2].name});
}

VELARIS_DB_TEST_P(EngineTest, WritesTimestampsAndFitsStrings)
{
    Engine& e = engine();
    makeSample(e);
    // Not the schema's table: insertRow refuses tables it does not know.
    EXPECT_THROW(e.insertRow(QStringLiteral("Sample"), {{"InvNo", 1}}), DbError);

    e.exec(QStringLiteral("CREATE TABLE SysIni (INIItem VARCHAR(20) NOT NULL, INIValue VARCHAR(40), INIInt INTEGER, "
                          "INIDate ") +
           e.typeName(ColumnKind::DateTime, 0) + QStringLiteral(", PRIMARY KEY(INIItem))"));
    const QDateTime when(QDate(2026, 3, 4), QTime(5, 6, 7, 89));
    const QString longKey = QStringLiteral("Очень длинный ключ настройки");
    EXPECT_EQ(e.insertRow(QStringLiteral("SysIni"), {{"INIItem", longKey}, {"iniint", 7}, {"INIDate", when}}), 1);
    QSqlQuery q = e.query(QStringLiteral("SELECT INIItem, INIDate, INIValue FROM SysIni"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), longKey.left(20));
    EXPECT_EQ(q.value(1).toDateTime(), when);
    EXPECT_TRUE(q.value(2).isNull());
    EXPECT_EQ(Engine::readString(QStringLiteral("abc   ")), QStringLiteral("abc"));
    if (isLocal()) {
        EXPECT_EQ(e.scalar(QStringLiteral("SELECT INIDate FROM SysIni")).toString(),
                  QStringLiteral("2026-03-04 05:06:07.089"));
    }
}

VELARIS_DB_TEST_P(EngineTest, TransactionsRollBackAndSurviveFailedStatements)
{
    Engine& e = engine();
    makeSample(e);
    {
        Transaction t(e);
        e.exec(QStringLiteral("INSERT INTO Sample (InvNo, DepNo) VALUES (1, 1)"));
    } // not committed
    EXPECT_EQ(e.rowCount(QStringLiteral("Sample")), 0);

    {
        Transaction t(e);
        e.exec(QStringLiteral("INSERT INTO Sample (InvNo, DepNo) VALUES (1, 1)"));
        EXPECT_THROW(e.tolerantExec(QStringLiteral("INSERT INTO Sample (InvNo, DepNo) VALUES (1, 1)")), DbError);
        EXPECT_EQ(e.tryExec(QStringLiteral("SELECT * FROM Missing")), 0);
        e.exec(QStringLiteral("INSERT INTO Sample (InvNo, DepNo) VALUES (2, 1)"));
        t.commit();
    }
    EXPECT_EQ(e.rowCount(QStringLiteral("Sample")), 2);
    EXPECT_FALSE(e.inTransaction());

    // An inner rollback undoes only its own part.
    e.begin();
    e.exec(QStringLiteral("INSERT INTO Sample (InvNo, DepNo) VALUES (3, 1)"));
    e.begin();
    e.exec(QStringLiteral("INSERT INTO Sample (InvNo, DepNo) VALUES (4, 1)"));
    e.rollback();
    EXPECT_TRUE(e.inTransaction());
    e.begin();
    e.exec(QStringLiteral("INSERT INTO Sample (InvNo, DepNo) VALUES (5, 1)"));
    e.commit();
    e.commit();
    EXPECT_FALSE(e.inTransaction());
    EXPECT_EQ(e.scalar(QStringLiteral("SELECT Sum(InvNo) FROM Sample")).toInt(), 1 + 2 + 3 + 5);
}

VELARIS_DB_TEST_P(EngineTest, PreparesAStatementOnceAndCountsWhatItSends)
{
    Engine& e = engine();
    makeSample(e);
    const bool server = !isLocal();
    const QString insert = QStringLiteral("INSERT INTO Sample (InvNo, DepNo, Name) VALUES (:InvNo, 1, :Name)");
    auto tripsOf = [&](const std::function<void()>& work) {
        const qint64 before = e.roundTrips();
        work();
        return e.roundTrips() - before;
    };
    // One round trip each on PostgreSQL (bound through libpq, no PREPARE or DEALLOCATE);
    // SQLite prepares the statement once and keeps it.
    EXPECT_EQ(tripsOf([&] { e.exec(insert, {{"InvNo", 1}, {"Name", "a"}}); }), 1);
    EXPECT_EQ(tripsOf([&] { e.exec(insert, {{"InvNo", 2}, {"Name", "b"}}); }), 1);
    EXPECT_EQ(tripsOf([&] { e.records(QStringLiteral("SELECT * FROM Sample WHERE InvNo = :i"), {{"i", 1}}); }), 1);
    // A transaction costs its BEGIN and COMMIT only: no savepoint around each statement.
    EXPECT_EQ(tripsOf([&] {
                  Transaction t(e);
                  for (int i = 3; i <= 5; ++i)
                      e.exec(insert, {{"InvNo", i}, {"Name", "c"}});
                  t.commit();
              }),
              2 + 3);
    EXPECT_EQ(e.scalar(QStringLiteral("SELECT count(*) FROM Sample WHERE Name = :n"), {{"n", "c"}}).toInt(), 3);

    // The kept statement outlives a rolled-back transaction and a changed table.
    {
        Transaction t(e);
        e.exec(insert, {{"InvNo", 6}, {"Name", "gone"}});
    }
    e.exec(QStringLiteral("ALTER TABLE Sample ADD COLUMN Extra INTEGER"));
    e.exec(insert, {{"InvNo", 7}, {"Name", "d"}});
    // The same text with other parameters binds those, not the kept ones.
    const QString byName = QStringLiteral("SELECT count(*) FROM Sample WHERE Name = :n OR InvNo = :i");
    EXPECT_EQ(e.scalar(byName, {{"n", "d"}, {"i", 0}}).toInt(), 1);
    EXPECT_EQ(e.scalar(byName, {{"n", "x"}, {"i", 1}}).toInt(), 1);
    EXPECT_EQ(e.scalar(byName, {{"n", "gone"}, {"i", 0}}).toInt(), 0);
    EXPECT_EQ(e.rowCount(QStringLiteral("Sample")), 6);
    EXPECT_GE(Engine::totalRoundTrips(), e.roundTrips());

    // A name used twice is one parameter; a colon inside a literal or a cast is none.
    EXPECT_EQ(e.scalar(QStringLiteral("SELECT count(*) FROM Sample WHERE (Name = :n OR Name = ':n') AND "
                                      "(InvNo = :i OR InvNo = :i + 100)"),
                       {{"n", "d"}, {"i", 7}})
                  .toInt(),
              1);
    if (server) {
        EXPECT_EQ(e.scalar(QStringLiteral("SELECT :a::text || ':b' || :a"), {{"a", "x"}}).toString(),
                  QStringLiteral("x:bx"));
    }
}

VELARIS_DB_TEST_P(EngineTest, OnlyATolerantStatementKeepsTheTransactionUsableOnTheServer)
{
    Engine& e = engine();
    makeSample(e);
    const QString insert = QStringLiteral("INSERT INTO Sample (InvNo, DepNo) VALUES (:InvNo, 1)");
    {
        Transaction t(e);
        e.exec(insert, {{"InvNo", 1}});
        EXPECT_THROW(e.tolerantExec(insert, {{"InvNo", 1}}), DbError);
        EXPECT_EQ(e.tolerantExec(insert, {{"InvNo", 2}}), 1);
        e.exec(insert, {{"InvNo", 3}});
        t.commit();
    }
    EXPECT_EQ(e.rowCount(QStringLiteral("Sample")), 3);
    // A plain statement carries no savepoint: on the server its failure spoils the
    // transaction and the whole of it is rolled back, never half stored.
    try {
        Transaction t(e);
        e.exec(insert, {{"InvNo", 4}});
        EXPECT_THROW(e.exec(insert, {{"InvNo", 1}}), DbError);
        e.exec(insert, {{"InvNo", 5}});
        t.commit();
        EXPECT_TRUE(isLocal()) << "the server went on in a failed transaction";
    } catch (const DbError&) {
        EXPECT_FALSE(isLocal());
    }
    EXPECT_EQ(e.rowCount(QStringLiteral("Sample")), isLocal() ? 5 : 3);
}

VELARIS_DB_TEST_P(EngineTest, RenamedTableFreesItsNameAndKey)
{
    Engine& e = engine();
    makeSample(e);
    e.exec(QStringLiteral("INSERT INTO Sample (InvNo, DepNo) VALUES (1, 1)"));
    e.renameTable(QStringLiteral("Sample"), QStringLiteral("TempTbl"));
    e.dropIndex(QStringLiteral("SampleName"));
    makeSample(e); // the same table, key and index names again
    EXPECT_EQ(e.rowCount(QStringLiteral("TempTbl")), 1);
    EXPECT_EQ(e.rowCount(QStringLiteral("Sample")), 0);
    EXPECT_EQ(e.indexes(QStringLiteral("TempTbl")).size(), 1u);
}

VELARIS_DB_TEST_P(EngineTest, SecondEngineSeesCommittedRowsAndWaitsForWriters)
{
    Engine& e = engine();
    makeSample(e);
    auto other = openSecondEngine();
    EXPECT_NE(other->connectionName(), e.connectionName());
    e.begin();
    e.exec(QStringLiteral("INSERT INTO Sample (InvNo, DepNo) VALUES (1, 1)"));
    EXPECT_EQ(other->rowCount(QStringLiteral("Sample")), 0);
    e.commit();
    EXPECT_EQ(other->rowCount(QStringLiteral("Sample")), 1);
    other->begin();
    other->exec(QStringLiteral("DELETE FROM Sample"));
    other->commit();
    EXPECT_EQ(e.rowCount(QStringLiteral("Sample")), 0);
}

VELARIS_DB_TEST_P(EngineTest, TableModelWorksOverTheCatalogueName)
{
    Engine& e = engine();
    makeSample(e);
    e.exec(QStringLiteral("INSERT INTO Sample (InvNo, DepNo, Name) VALUES (1, 1, 'Окно')"));
    QSqlTableModel model(nullptr, e.database());
    model.setEditStrategy(QSqlTableModel::OnManualSubmit);
    model.setTable(e.catalogName(QStringLiteral("Sample")));
    ASSERT_TRUE(model.select()) << model.lastError().text().toStdString();
    ASSERT_EQ(model.rowCount(), 1);
    const int name = model.record().indexOf(QStringLiteral("Name")); // field names compare case-insensitively
    ASSERT_GE(name, 0);
    model.setData(model.index(0, name), QStringLiteral("Дверь"));
    ASSERT_TRUE(model.submitAll()) << model.lastError().text().toStdString();
    EXPECT_EQ(e.scalar(QStringLiteral("SELECT Name FROM Sample")).toString(), QStringLiteral("Дверь"));
}

VELARIS_DB_TEST_P(EngineTest, FixtureCreatesTheSeededSchema)
{
    createSchema(QStringLiteral("Иванов"));
    for (const TableDef& t : tables())
        EXPECT_TRUE(engine().tableExists(QLatin1String(t.name))) << t.name;
    EXPECT_EQ(
        engine()
            .scalar(QStringLiteral("SELECT INIInt FROM SysIni WHERE INIItem = :k"), {{"k", QStringLiteral("Версия")}})
            .toInt(),
        SchemaVersion);
    EXPECT_EQ(
        engine()
            .scalar(QStringLiteral("SELECT Whs FROM Employer WHERE EmployName = :n"), {{"n", QStringLiteral("Иванов")}})
            .toInt(),
        1);
    EXPECT_EQ(engine().rowCount(QStringLiteral("Unit")), 6);
}

INSTANTIATE_DB_SUITE(EngineTest);

TEST(ConnectionTargetTest, ParsesDirectoriesAndServerUrls)
{
    auto local = ConnectionTarget::parse(QStringLiteral("/data/velaris"));
    EXPECT_EQ(local.driver, Driver::Local);
    EXPECT_EQ(local.path, QStringLiteral("/data/velaris"));

    auto server = ConnectionTarget::parse(QStringLiteral("postgresql://sales:secret@db.local:5433/windata"));
    EXPECT_EQ(server.driver, Driver::Server);
    EXPECT_EQ(server.user, QStringLiteral("sales"));
    EXPECT_EQ(server.password, QStringLiteral("secret"));
    EXPECT_EQ(server.host(), QStringLiteral("db.local"));
    EXPECT_EQ(server.port(), 5433);
    EXPECT_EQ(server.databaseName(), QStringLiteral("windata"));
    EXPECT_EQ(ConnectionTarget::parse(QStringLiteral("postgresql://u@h/db")).port(), 5432);
}

TEST(EngineOpenTest, LocalDatabaseIsOneWalFileInTheDirectory)
{
    QTemporaryDir dir;
    Engine e(ConnectionTarget::parse(dir.path()));
    e.open();
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("WinData.db"))));
    EXPECT_EQ(e.scalar(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
    EXPECT_GE(e.scalar(QStringLiteral("PRAGMA busy_timeout")).toInt(), 5000);
    e.close();
    EXPECT_FALSE(e.isOpen());

    Engine missing(ConnectionTarget::parse(dir.filePath(QStringLiteral("no/such/dir"))));
    try {
        missing.open();
        FAIL();
    } catch (const DbError& err) {
        EXPECT_EQ(err.kind(), DbError::Kind::Connection);
    }
}

TEST(EngineOpenTest, ServerConnectionFailureCarriesTheEngineTextWithoutThePassword)
{
    Engine e(ConnectionTarget::parse(QStringLiteral("postgresql://sales:s3cret@127.0.0.1:1/windata")));
    try {
        e.open();
        FAIL() << "connected to a closed port";
    } catch (const DbError& err) {
        EXPECT_EQ(err.kind(), DbError::Kind::Connection);
        EXPECT_FALSE(err.text().isEmpty());
        EXPECT_FALSE(err.text().contains(QStringLiteral("s3cret")));
    }
    EXPECT_FALSE(e.isOpen());
}

} // namespace

// Another workstation's rows are seen by the next statement of a connection that has
// read before: no statement of ours keeps an old snapshot open.
VELARIS_DB_TEST_P(EngineTest, SeesAnotherConnectionsRowsAfterReading)
{
    Engine& e = engine();
    makeSample(e);
    const QString insert = QStringLiteral("INSERT INTO Sample (InvNo, DepNo, Name) VALUES (:n, 1, 'x')");
    const QString countOf = QStringLiteral("SELECT COUNT(*) FROM Sample WHERE DepNo = :d");
    e.exec(insert, {{"n", 1}});
    EXPECT_EQ(e.scalar(countOf, {{"d", 1}}).toInt(), 1);
    {
        QSqlQuery rows = e.query(QStringLiteral("SELECT InvNo FROM Sample WHERE DepNo = :d"), {{"d", 1}});
        ASSERT_TRUE(rows.next());
    }
    auto other = openSecondEngine();
    other->exec(insert, {{"n", 2}});
    EXPECT_EQ(e.scalar(countOf, {{"d", 1}}).toInt(), 2);
    EXPECT_EQ(e.rowCount(QStringLiteral("Sample")), 2);
}
