// Checks of the compiled-in schema lists: their structure, spot checks of tables
// and columns, and the upgrade statements run on real SQLite and PostgreSQL.
#include "db/schema.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QUrl>
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

using namespace velaris::db;

namespace {

// Checks the table, column, index and upgrade lists in memory, then builds a database from them
// and runs the upgrade statements on it. The list tests guard the order and numbering that the
// engine tests rely on, such as table number n standing at position n - 1. SchemaOnEngine creates
// the tables from the lists, and each of its tests adds old data, calls upgrade() and compares
// both the statements that failed and the rows that resulted. Names are compared in upper case
// because unquoted SQL names ignore case.
QString upper(const char* s) { return QString::fromUtf8(s).toUpper(); }

// Looks up the table first, since columns are found by table number. A missing name throws with
// the full name in the text, so the caller can use the reference without a null check and the
// failed test says what is missing.
const ColumnDef& column(const char* table, const char* name)
{
    const TableDef* t = findTable(table);
    if (t == nullptr)
        throw std::runtime_error(std::string("no table ") + table);
    const ColumnDef* c = findColumn(t->no, name);
    if (c == nullptr)
        throw std::runtime_error(std::string("no column ") + table + "." + name);
    return *c;
}

// Collects the key columns in list order, which is also their order in the primary key. The table
// has to exist, as the result of findTable() is used without a check.
QStringList keyOf(const char* table)
{
    QStringList key;
    for (const ColumnDef& c : columnsOf(findTable(table)->no)) {
        if (c.key)
            key << c.name;
    }
    return key;
}

} // namespace

TEST(SchemaLists, TablesAreNumberedInOrderWithUniqueNames)
{
    const auto list = tables();
    ASSERT_EQ(list.size(), 47u);
    std::set<QString> names;
    for (std::size_t i = 0; i < list.size(); ++i) {
        // Numbers start at 1 and have no gaps, so tables()[no - 1] is the table with that number;
        // the index creation further down depends on it.
        EXPECT_EQ(list[i].no, static_cast<int>(i) + 1);
        EXPECT_TRUE(names.insert(upper(list[i].name)).second) << list[i].name;
    }
    // Positions count from 0, so position 17 is table 18. These samples catch an inserted or moved
    // table, which the numbering check alone would accept if the numbers were adjusted too.
    EXPECT_STREQ(list[0].name, "Blankfr");
    EXPECT_STREQ(list[17].name, "InvSpec");
    EXPECT_STREQ(list[22].name, "OrdSpec");
    EXPECT_STREQ(list[32].name, "SpcMvWh");
    EXPECT_STREQ(list[45].name, "ChnInf");
    EXPECT_STREQ(list[46].name, "OffWhs");
}

TEST(SchemaLists, ColumnsAreGroupedByTableAndWellFormed)
{
    const auto all = columns();
    EXPECT_EQ(all.size(), 440u);
    // Grouped in table order, so that columnsOf() sees every column of a table.
    for (std::size_t i = 1; i < all.size(); ++i)
        EXPECT_LE(all[i - 1].tableNo, all[i].tableNo) << all[i].name;

    // Adding up the columns of every listed table and comparing with the whole list shows that no
    // column carries a number without a table.
    std::size_t seen = 0;
    for (const TableDef& table : tables()) {
        const auto cols = columnsOf(table.no);
        seen += cols.size();
        // This has to be a fatal check, because front() on an empty range is undefined.
        ASSERT_FALSE(cols.empty()) << table.name;
        EXPECT_TRUE(cols.front().key) << table.name << ": the key leads the table";
        std::set<QString> names;
        for (const ColumnDef& c : cols) {
            EXPECT_EQ(c.tableNo, table.no);
            EXPECT_TRUE(names.insert(upper(c.name)).second) << table.name << "." << c.name;
            // Only Char has a length, and it goes into VARCHAR(n), so 0 would make a useless type
            // there and any other value would be ignored elsewhere.
            if (c.kind == ColumnKind::Char) {
                EXPECT_GT(c.size, 0) << table.name << "." << c.name;
            } else {
                EXPECT_EQ(c.size, 0) << table.name << "." << c.name;
            }
            const bool numeric =
                c.kind == ColumnKind::Integer || c.kind == ColumnKind::SmallInt || c.kind == ColumnKind::Number;
            // The default is stored as a number, so for text, blobs and dates it has no meaning
            // and must stay 0.
            if (!numeric) {
                EXPECT_EQ(c.defaultValue, 0.0) << table.name << "." << c.name;
            }
            // Key columns cannot hold blobs on either engine.
            if (c.key) {
                EXPECT_NE(c.kind, ColumnKind::Blob) << table.name << "." << c.name;
            }
        }
    }
    EXPECT_EQ(seen, all.size());
    // The numbers just outside 1 to 47 give an empty range and not a neighbouring table's columns.
    EXPECT_TRUE(columnsOf(0).empty());
    EXPECT_TRUE(columnsOf(48).empty());
}

TEST(SchemaLists, LookUpsIgnoreCase)
{
    ASSERT_NE(findTable("invspec"), nullptr);
    EXPECT_EQ(findTable("INVSPEC")->no, 18);
    // SpecMvWh is the old name of the stock lines and SpcMvWh the current one. Finding the old one
    // would mean that new databases still get that table.
    EXPECT_EQ(findTable("SpecMvWh"), nullptr);
    // A null name is allowed and simply finds nothing.
    EXPECT_EQ(findTable(nullptr), nullptr);
    const ColumnDef* c = findColumn(18, "dateupd");
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(c->name, "DateUpd");
    EXPECT_EQ(findColumn(18, "LastUpd"), nullptr);
}

TEST(SchemaLists, KeysOfSelectedTables)
{
    // The order counts as well as the members, because QStringList compares position by position
    // and the primary key is built in this order.
    EXPECT_EQ(keyOf("OrdSpec"), QStringList({"InvNo", "DepNo", "OrdNo", "ElemNo", "ConsNo", "Artikl", "Qty", "Len",
                                             "Width", "Radius", "GlassNo", "Alp1", "Alp2", "Dop"}));
    // Fourteen of the seventeen columns form the key; only three carry other data.
    EXPECT_EQ(columnsOf(findTable("OrdSpec")->no).size(), 17u);
    EXPECT_EQ(keyOf("Conspec"), QStringList({"ConNo", "Artikl", "MinSize", "MaxSize", "MinRadius", "MaxRadius", "Ratio",
                                             "MinAlpha", "MaxAlpha", "Size1"}));
    EXPECT_EQ(keyOf("VklSpec"),
              QStringList({"VklNo", "Artikl", "MinLen", "MaxLen", "Size1", "Ratio", "Stp", "Alp", "SideStp", "WidStp",
                           "Stp1", "Alp1", "SideStp1", "WidStp1", "ClrDpn", "MinAlp"}));
    EXPECT_EQ(keyOf("OrdCons"), QStringList({"InvNo", "DepNo", "OrdNo", "Elem1", "Elem2", "Code", "X1", "Y1"}));
    EXPECT_EQ(keyOf("SpcMvWh"), QStringList({"MoveNo", "WhsNo", "InvNo", "DepNo", "OrdNo", "Artikl"}));
    EXPECT_EQ(keyOf("Paymnt"), QStringList({"InvNo", "DepNo", "PDate"}));
    EXPECT_EQ(keyOf("ChnInf"), QStringList({"ToDep", "Typ", "InvNo", "DepNo", "OrdNo"}));
    EXPECT_EQ(keyOf("DopWork"), QStringList({"InvNo", "DepNo", "NameWork"}));
    EXPECT_EQ(keyOf("Employer"), QStringList({"EmployName"}));
}

TEST(SchemaLists, SelectedColumnsMatchTheirDefinitions)
{
    using K = ColumnKind;
    // One expected column: size is the length for Char and 0 otherwise, and def is the numeric
    // default, also 0 when there is none.
    struct Expect {
        const char* table;
        const char* column;
        K kind;
        int size;
        double def;
    };
    const Expect cases[] = {
        {"Employer", "EmployName", K::Char, 30, 0},
        {"Employer", "Department", K::SmallInt, 0, 0},
        {"Employer", "Post", K::Char, 30, 0},
        {"Employer", "ChangeCac", K::SmallInt, 0, 1},
        {"Employer", "PKey", K::Blob, 0, 0},
        {"Employer", "NewInv", K::SmallInt, 0, 1},
        {"Employer", "PayInv", K::SmallInt, 0, 1},
        {"Employer", "OtherInv", K::SmallInt, 0, 1},
        {"Employer", "Whs", K::SmallInt, 0, 1},
        {"Connect", "Biss", K::SmallInt, 0, 1},
        {"Connect", "Prior", K::SmallInt, 0, 1},
        {"Connect", "Name", K::Char, 15, 0},
        {"DopWork", "DepNo", K::Integer, 0, 0},
        {"DopWork", "PriceAbs", K::Number, 0, 0},
        {"Curency", "Prec", K::SmallInt, 0, 2},
        {"Colors", "Color", K::Integer, 0, -2},
        {"FurnSpc", "Color", K::Integer, 0, -1},
        {"VklSpec", "MaxAlp", K::SmallInt, 0, 360},
        {"OrdCnstr", "Color", K::Integer, 0, 16777215},
        {"TypeProf", "ElementType", K::SmallInt, 0, 7},
        {"TypeProf", "Length1", K::SmallInt, 0, 6000},
        {"TypeProf", "Name", K::Char, 25, 0},
        {"TypeProf", "ClrNo", K::Integer, 0, -2},
        {"TypeProf", "Ratio", K::Number, 0, 1},
        {"TypeProf", "Pack2", K::Integer, 0, 1},
        {"Clients", "ClDep", K::SmallInt, 0, 1},
        {"Clients", "ClPostCode", K::Char, 6, 0},
        {"Clients", "ClAddress", K::Char, 80, 0},
        {"Clients", "DateUpd", K::DateTime, 0, 0},
        {"Invoices", "Arch", K::SmallInt, 0, 0},
        {"Invoices", "LastUpd", K::DateTime, 0, 0},
        {"InvParam", "ParItm", K::Char, 40, 0},
        {"SysIni", "INIValue", K::Char, 40, 0},
        {"Unit", "NameUnit", K::Char, 10, 0},
        {"OrdCons", "ConNo", K::SmallInt, 0, 0},
        {"Paymnt", "PDate", K::DateTime, 0, 0},
        {"Blankfr", "DefDep", K::SmallInt, 0, 1},
    };
    for (const Expect& e : cases) {
        const ColumnDef& c = column(e.table, e.column);
        EXPECT_EQ(c.kind, e.kind) << e.table << "." << e.column;
        EXPECT_EQ(c.size, e.size) << e.table << "." << e.column;
        EXPECT_EQ(c.defaultValue, e.def) << e.table << "." << e.column;
    }
    // Order matters where tables are copied column by column.
    QStringList employer;
    for (const ColumnDef& c : columnsOf(findTable("Employer")->no))
        employer << c.name;
    EXPECT_EQ(employer, QStringList({"EmployName", "Department", "Post", "ChangeCac", "PKey", "NewInv", "PayInv",
                                     "OtherInv", "Whs"}));
    // The last column is pinned so that a new one added at the end is noticed, since copying by
    // position depends on the order.
    EXPECT_STREQ(columnsOf(findTable("Invoices")->no).back().name, "Arch");
    EXPECT_STREQ(columnsOf(findTable("Ords")->no).back().name, "Alp");
}

TEST(SchemaLists, IndexesNameExistingTablesAndColumns)
{
    ASSERT_EQ(indexes().size(), 12u);
    std::set<QString> names;
    for (const IndexDef& index : indexes()) {
        EXPECT_TRUE(names.insert(upper(index.name)).second) << index.name;
        ASSERT_GE(index.tableNo, 1);
        ASSERT_LE(index.tableNo, 46);
        // The columns of an index are one comma-separated string without spaces. A space after a
        // comma would become part of the name, and findColumn() would not find it.
        const QStringList cols = QString::fromUtf8(index.columns).split(',');
        EXPECT_GE(cols.size(), 2) << index.name;
        for (const QString& col : cols)
            EXPECT_NE(findColumn(index.tableNo, col.toUtf8().constData()), nullptr)
                << index.name << " " << col.toStdString();
    }
    // The fifth index must belong to Invoices, and its columns are compared as one string, so
    // their order is fixed too.
    EXPECT_EQ(indexes()[4].tableNo, findTable("Invoices")->no);
    EXPECT_STREQ(indexes()[4].columns, "InvN,InvNum,Department");
}

TEST(SchemaLists, UpgradeStatementsCarryTheirTags)
{
    const auto list = upgradeStatements();
    ASSERT_EQ(list.size(), 57u);
    for (std::size_t i = 0; i < list.size(); ++i) {
        const int no = static_cast<int>(i) + 1;
        // The tag decides when a statement runs: -1 on each upgrade, any other value only if the
        // stored version is not above it. The tags rise through the list, so the statements for
        // older versions come first.
        const int expected = no <= 39   ? -1
                             : no <= 44 ? 2039
                             : no <= 54 ? 2041
                             : no == 55 ? 2043
                             : no == 56 ? 2044
                                        : 2045;
        EXPECT_EQ(list[i].tag, expected) << "statement " << no;
        EXPECT_GT(std::strlen(list[i].sql), 10u) << "statement " << no;
    }
    // Positions are one lower than statement numbers: list[16] is statement 17. Failures reported
    // by upgrade() use the statement numbers.
    EXPECT_STREQ(list[16].sql, "DELETE FROM Unit");
    EXPECT_STREQ(list[31].sql, "UPDATE SpecMvWh SET Artikl1=Artikl WHERE Artikl1 IS NULL");
    EXPECT_STREQ(list[34].sql, "INSERT INTO Colors (ColorNo,Color,Name) VALUES (-1,-1,'Нет')");
    EXPECT_STREQ(list[35].sql, "INSERT INTO FurnSpc (SpecNo, ChldNo,FurnNo) VALUES(0,0,0)");
    EXPECT_STREQ(list[38].sql, "DELETE FROM TblUss");
    EXPECT_STREQ(list[43].sql, "UPDATE DopWork SET NameWork=' ' WHERE (NameWork IS NULL)OR(NameWork='')");
    EXPECT_STREQ(list[50].sql, "Drop Table SpecMvWh");
    // The insert names no columns, so Whs must keep its order of store, article and total. It must
    // also come after the conversion of the old lines, as it sums SpcMvWh, and before statement
    // 53, which deletes the zero totals it may produce.
    EXPECT_STREQ(list[51].sql, "insert into whs select WhsNo,Artikl,Sum(QtyIn-QtyOut) as TotQty from SpcMvWh "
                               "WHERE (Proved>0) group by whsno,artikl");
    EXPECT_STREQ(list[52].sql, "DELETE FROM Whs WHERE TotQty=0");
    EXPECT_STREQ(list[53].sql, "Drop Table Whouse");
    EXPECT_STREQ(list[54].sql, "UPDATE TypeProf SET Pack1=1 WHERE Pack1=0");
    EXPECT_STREQ(list[56].sql, "UPDATE DelDocs SET Typ=2 WHERE (Typ=1)AND(OrdNo<>-1)");
}

// ---------------------------------------------------------------------------
// The statements on the real engines. The DDL here is deliberately minimal: the
// engine layer owns the real one; this only gives every table its columns,
// kinds, sizes and key.

namespace {

enum class Backend { Sqlite, Postgres };

// Gives each test an empty database of its own, in memory for SQLite or newly created on the
// server for PostgreSQL. The helpers find the connection by name through db() and so work on
// either engine. A test calls createSchema() first, then fills in rows and runs upgrade().
class SchemaOnEngine : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        // Qt keeps connections in one list by name, so the counter gives every test a new name and
        // none replaces the connection of another.
        static int counter = 0;
        connection_ = QStringLiteral("schema_test_%1").arg(++counter);
        if (GetParam() == Backend::Sqlite) {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", connection_);
            // The in-memory database belongs to this one connection and vanishes when it closes,
            // so nothing has to be dropped afterwards and dbName_ stays empty.
            db.setDatabaseName(":memory:");
            ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
            return;
        }
        const QByteArray url = qgetenv("VELARIS_TEST_PG");
        // Without a server address the PostgreSQL variant is skipped and not failed, so the suite
        // also runs where there is only SQLite.
        if (url.isEmpty())
            GTEST_SKIP() << "VELARIS_TEST_PG is not set";
        const QUrl u(QString::fromUtf8(url));
        // The process number and the counter keep the names apart, both between tests and between
        // two runs on the same server at the same time.
        dbName_ = QStringLiteral("velaris_schema_%1_%2").arg(QCoreApplication::applicationPid()).arg(counter);
        {
            // PostgreSQL creates a database only from a connection to another one, here the one
            // named in the URL. The block ends the local handles, but the connection itself stays
            // registered for TearDown() to use.
            QSqlDatabase admin = QSqlDatabase::addDatabase("QPSQL", connection_ + "_admin");
            // The path of a URL starts with a slash, which mid(1) removes to leave the database
            // name.
            configure(admin, u, u.path().mid(1));
            ASSERT_TRUE(admin.open()) << admin.lastError().text().toStdString();
            QSqlQuery q(admin);
            ASSERT_TRUE(q.exec("CREATE DATABASE " + dbName_)) << q.lastError().text().toStdString();
        }
        QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", connection_);
        configure(db, u, dbName_);
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
    }

    void TearDown() override
    {
        // The test's own connection must be closed first, because PostgreSQL refuses to drop a
        // database that still has sessions. The temporary handle is gone at the end of the
        // statement, as removeDatabase() needs.
        QSqlDatabase::database(connection_, false).close();
        QSqlDatabase::removeDatabase(connection_);
        // An empty name means SQLite, or a skipped test, with no database on a server to remove.
        if (dbName_.isEmpty())
            return;
        {
            // The block makes admin and its query go out of scope before removeDatabase(), which
            // must not be called while handles to the connection are in use.
            QSqlDatabase admin = QSqlDatabase::database(connection_ + "_admin");
            QSqlQuery q(admin);
            q.exec("DROP DATABASE IF EXISTS " + dbName_);
            admin.close();
        }
        QSqlDatabase::removeDatabase(connection_ + "_admin");
    }

    static void configure(QSqlDatabase& db, const QUrl& u, const QString& name)
    {
        db.setHostName(u.host());
        db.setPort(u.port(5432));
        db.setUserName(u.userName());
        db.setPassword(u.password());
        db.setDatabaseName(name);
    }

    // The argument false returns the connection as it is and does not try to open it again, so a
    // failed opening is not hidden by a second attempt.
    QSqlDatabase db() const { return QSqlDatabase::database(connection_, false); }
    bool pg() const { return GetParam() == Backend::Postgres; }

    // Translates a column kind into the type name of the engine in use. Only Number, Blob and
    // DateTime differ between the two.
    QString typeOf(const ColumnDef& c) const
    {
        switch (c.kind) {
        case ColumnKind::Integer:
            return "INTEGER";
        case ColumnKind::SmallInt:
            return "SMALLINT";
        case ColumnKind::Number:
            return pg() ? "DOUBLE PRECISION" : "REAL";
        case ColumnKind::Char:
            return QStringLiteral("VARCHAR(%1)").arg(c.size);
        case ColumnKind::Blob:
            return pg() ? "BYTEA" : "BLOB";
        case ColumnKind::DateTime:
            // TIMESTAMP(3) keeps milliseconds, which matches the three decimals in the date texts
            // of the tests.
            return pg() ? "TIMESTAMP(3)" : "TIMESTAMP";
        }
        return {};
    }

    // Creates every table and then every index from the lists. The key columns are collected while
    // the definitions are written, so the PRIMARY KEY clause follows list order. No DEFAULT clause
    // is written, so a column that an insert leaves out is null here and not the listed default.
    void createSchema()
    {
        for (const TableDef& table : tables()) {
            QStringList defs, key;
            for (const ColumnDef& c : columnsOf(table.no)) {
                defs << QStringLiteral("%1 %2%3").arg(c.name, typeOf(c), c.key ? " NOT NULL" : "");
                if (c.key)
                    key << c.name;
            }
            defs << "PRIMARY KEY (" + key.join(',') + ")";
            exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(table.name, defs.join(", ")));
        }
        // Indexes come after all tables, since each needs its table. The table number counts from
        // 1 and the list from 0, hence the subtraction.
        for (const IndexDef& index : indexes())
            exec(QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
                     .arg(index.name, tables()[index.tableNo - 1].name, index.columns));
    }

    // For statements that have to succeed; a failure is reported with the SQL and the driver's
    // text. Statements that are allowed to fail go through upgrade().
    void exec(const QString& sql)
    {
        QSqlQuery q(db());
        ASSERT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
    }

    // Runs the statements by the tag rule and returns the numbers of those that failed.
    std::set<int> upgrade(int storedVersion)
    {
        std::set<int> failed;
        const auto list = upgradeStatements();
        for (std::size_t i = 0; i < list.size(); ++i) {
            // Skips a tagged statement once the stored version has passed its tag. With 2040
            // stored, those tagged 2039 are skipped and those tagged 2041 run; a tag equal to the
            // stored version still runs.
            if (list[i].tag != -1 && list[i].tag < storedVersion)
                continue;
            QSqlQuery q(db());
            // A failure is noted and the loop goes on. No transaction is opened around the
            // statements, because on PostgreSQL the first failure would make all later ones fail
            // too.
            if (!q.exec(QString::fromUtf8(list[i].sql)))
                failed.insert(static_cast<int>(i) + 1);
        }
        return failed;
    }

    // Returns the first column of the first row. An error and an empty result both count as a test
    // failure, so a missing row cannot pass for a value of 0.
    QVariant value(const QString& sql)
    {
        QSqlQuery q(db());
        if (!q.exec(sql) || !q.next()) {
            ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
            return {};
        }
        return q.value(0);
    }

    int count(const QString& table) { return value("SELECT COUNT(*) FROM " + table).toInt(); }

    // Selects from the table and takes an error as absence, which works on both engines without
    // asking their different system catalogues.
    bool tableExists(const QString& table)
    {
        QSqlQuery q(db());
        return q.exec("SELECT COUNT(*) FROM " + table);
    }

    QString connection_;
    QString dbName_;
};

// Both ends are included: range(45, 51) holds seven numbers.
std::set<int> range(int from, int to)
{
    std::set<int> s;
    for (int i = from; i <= to; ++i)
        s.insert(i);
    return s;
}

// Joins the sets of expected failures, so that a test can write them as single numbers and ranges.
std::set<int> unite(std::initializer_list<std::set<int>> parts)
{
    std::set<int> s;
    for (const auto& p : parts)
        s.insert(p.begin(), p.end());
    return s;
}

} // namespace

TEST_P(SchemaOnEngine, NewDatabaseFailsOnlyOnTheTablesOfOlderVersions)
{
    createSchema();
    // 32 and 45-51 read or drop SpecMvWh, 54 drops Whouse: neither exists in a new database.
    EXPECT_EQ(upgrade(0), unite({{32}, range(45, 51), {54}}));

    EXPECT_EQ(count("Curency"), 2);
    EXPECT_EQ(value("SELECT CurMnRp FROM Curency WHERE Curency=2").toString(), "Долларов США");
    // Currency 1 is seeded without decimals, so its Prec must be stored as 0 and not as the
    // column's listed default of 2.
    EXPECT_EQ(value("SELECT Prec FROM Curency WHERE Curency=1").toInt(), 0);
    EXPECT_EQ(count("TypeEl"), 14);
    const QString sash = value("SELECT TypeName FROM TypeEl WHERE TypeNum=4").toString();
    EXPECT_EQ(sash, QString("C") + QString::fromUtf8("творка"));
    // The first letter is checked by its code as well, because the Latin and the Cyrillic letter
    // look the same on the screen but are different characters in stored data.
    EXPECT_EQ(sash.at(0).unicode(), u'C');
    EXPECT_EQ(value("SELECT TypeName FROM TypeEl WHERE TypeNum=13").toString(), "Москитн. сетка");
    EXPECT_EQ(count("Unit"), 6);
    EXPECT_EQ(value("SELECT Dimen FROM Unit WHERE Unit=4").toInt(), 2);
    EXPECT_EQ(value("SELECT NameUnit FROM Unit WHERE Unit=6").toString(), "компл.");
    EXPECT_EQ(count("SysIni"), 8);
    EXPECT_EQ(value("SELECT INIInt FROM SysIni WHERE INIItem='Код 1S отд. 2'").toInt(), 21);
    EXPECT_EQ(value("SELECT INIValue FROM SysIni WHERE INIItem='Зак.цена в отделе 2'").toString(), "Да");
    EXPECT_EQ(value("SELECT Name FROM Colors WHERE ColorNo=-1").toString(), "Нет");
    EXPECT_EQ(count("FurnSpc"), 1);
    // The statements that fill Whs do succeed here, but SpcMvWh is empty in a new database, so no
    // balance results.
    EXPECT_EQ(count("Whs"), 0);
}

TEST_P(SchemaOnEngine, RebuildKeepsChangedSettingsAndResetsUnitsAndLocks)
{
    createSchema();
    upgrade(0);
    // A setting changed by the user, an additional unit and a left-over lock are placed between
    // the two runs, to show which of them a second upgrade keeps.
    exec("UPDATE SysIni SET INIInt=18 WHERE INIItem='НДС'");
    exec("INSERT INTO Unit (Unit,NameUnit,Dimen) VALUES (7,'пог.м',1)");
    exec("INSERT INTO TblUss (InvNo,DepNo,Typ,EmployName) VALUES (5,1,1,'Иванов')");

    // Every seed insert now meets its own row; the unit inserts follow the delete.
    // Of the tagged statements only 57 runs at the current version.
    EXPECT_EQ(upgrade(SchemaVersion), unite({range(1, 16), range(24, 32), {35, 36}}));
    // The seed insert for this item fails on the existing key, and that failure is what preserves
    // the user's 18.
    EXPECT_EQ(value("SELECT INIInt FROM SysIni WHERE INIItem='НДС'").toInt(), 18);
    // Statement 17 empties Unit before the six units are inserted again, so the additional unit 7
    // is lost.
    EXPECT_EQ(count("Unit"), 6);
    // Statement 39 is untagged and deletes all rows of TblUss, so locks do not outlive an upgrade.
    EXPECT_EQ(count("TblUss"), 0);
}

TEST_P(SchemaOnEngine, RepairsOfOlderData)
{
    createSchema();
    // Three invoices cover the cases of the date repair: one with LastUpd to copy, one without it,
    // and a third whose line already has a date.
    exec("INSERT INTO Invoices (InvNum,Department,InvState,LastUpd) VALUES (1,1,0,'1999-02-03 04:05:06.000')");
    exec("INSERT INTO Invoices (InvNum,Department,InvState) VALUES (2,1,0)");
    exec("INSERT INTO Invoices (InvNum,Department,InvState) VALUES (3,1,1)");
    exec("INSERT INTO InvSpec (InvNum,Department,OrdNo,Made) VALUES (1,1,1,0)");
    exec("INSERT INTO InvSpec (InvNum,Department,OrdNo,Made) VALUES (1,1,2,1)");
    exec("INSERT INTO InvSpec (InvNum,Department,OrdNo,Made) VALUES (2,1,1,0)");
    exec("INSERT INTO InvSpec (InvNum,Department,OrdNo,Made,DateUpd) VALUES (3,1,1,2,'2001-01-01 00:00:00.000')");
    // The ClrNo of -2 marks a colour not yet set, so P1 takes over its Color 255, while P2 already
    // has 3 and keeps it.
    exec("INSERT INTO TypeProf (Artikl,Color,ClrNo) VALUES ('P1',255,-2)");
    exec("INSERT INTO TypeProf (Artikl,Color,ClrNo,Pack1) VALUES ('P2',255,3,0)");
    exec("INSERT INTO Colors (ColorNo,Color,Name) VALUES (5,-2,'Белый')");
    // The placeholders are, in order, ElemNo, Qty, Len, Sqr and TotQty. The total is computed from
    // quantity and area, else from quantity and length, else it is the quantity alone.
    const QString spec = "INSERT INTO OrdSpec (InvNo,DepNo,OrdNo,ElemNo,ConsNo,Artikl,Qty,Len,Width,Radius,GlassNo,"
                         "Alp1,Alp2,Dop,Sqr,TotQty) VALUES (1,1,1,%1,0,'A',%2,%3,0,0,0,0,0,0,%4,%5)";
    exec(spec.arg(1).arg(3).arg(0).arg(2).arg(0));   // area: 2 x 3
    exec(spec.arg(2).arg(2).arg(1.5).arg(0).arg(0)); // length: 1.5 x 2
    exec(spec.arg(3).arg(4).arg(0).arg(0).arg(0));   // pieces
    // Computing would give 2 x 1 = 2 here, so the expected 7 shows that a total already present is
    // left alone.
    exec(spec.arg(4).arg(2).arg(5).arg(1).arg(7));   // already filled
    exec("INSERT INTO DopWork (InvNo,DepNo,NameWork) VALUES (1,1,'')");
    // Both third-corner values are 0 in the first row, so they are copied from the second corner.
    // In the next row CornY3 is 5, and a single value other than 0 is enough to keep the corner as
    // it is.
    exec("INSERT INTO Ords (InvNo,DepNo,OrdNo,ElNo,CornX2,CornY2,CornX3,CornY3) VALUES (1,1,1,1,10,20,0,0)");
    exec("INSERT INTO Ords (InvNo,DepNo,OrdNo,ElNo,CornX2,CornY2,CornX3,CornY3) VALUES (1,1,1,2,10,20,0,5)");
    // OrdNo 2 marks the deletion of one order, which becomes type 2. The row with OrdNo -1
    // concerns the whole invoice and stays type 1.
    exec("INSERT INTO DelDocs (Typ,InvNo,DepNo,OrdNo) VALUES (1,7,1,2)");
    exec("INSERT INTO DelDocs (Typ,InvNo,DepNo,OrdNo) VALUES (1,8,1,-1)");

    EXPECT_EQ(upgrade(0), unite({{32}, range(45, 51), {54}}));

    const QDateTime lastUpd(QDate(1999, 2, 3), QTime(4, 5, 6));
    EXPECT_EQ(value("SELECT DateUpd FROM InvSpec WHERE InvNum=1 AND OrdNo=1").toDateTime(), lastUpd);
    // Invoice 2 has no LastUpd to copy, so its line gets the fixed date of 1 May 1997 and is not
    // left null.
    EXPECT_EQ(value("SELECT DateUpd FROM InvSpec WHERE InvNum=2").toDateTime(),
              QDateTime(QDate(1997, 5, 1), QTime(0, 0)));
    EXPECT_EQ(value("SELECT DateUpd FROM InvSpec WHERE InvNum=3").toDateTime(),
              QDateTime(QDate(2001, 1, 1), QTime(0, 0)));
    EXPECT_EQ(value("SELECT InvState FROM Invoices WHERE InvNum=1").toInt(), 2); // has a released product
    EXPECT_EQ(value("SELECT InvState FROM Invoices WHERE InvNum=2").toInt(), 0);
    EXPECT_EQ(value("SELECT InvState FROM Invoices WHERE InvNum=3").toInt(), 1); // only state 0 moves
    EXPECT_EQ(value("SELECT ClrNo FROM TypeProf WHERE Artikl='P1'").toInt(), 255);
    EXPECT_EQ(value("SELECT ClrNo FROM TypeProf WHERE Artikl='P2'").toInt(), 3);
    EXPECT_EQ(value("SELECT Pack1 FROM TypeProf WHERE Artikl='P2'").toInt(), 1);
    EXPECT_EQ(value("SELECT Color FROM Colors WHERE ColorNo=5").toInt(), 5);
    EXPECT_EQ(value("SELECT Color FROM Colors WHERE ColorNo=-1").toInt(), -1);
    const double totals[] = {6, 3, 4, 7};
    for (int el = 1; el <= 4; ++el)
        EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT TotQty FROM OrdSpec WHERE ElemNo=%1").arg(el)).toDouble(),
                         totals[el - 1])
            << el;
    EXPECT_EQ(value("SELECT NameWork FROM DopWork").toString(), " ");
    EXPECT_DOUBLE_EQ(value("SELECT CornX3 FROM Ords WHERE ElNo=1").toDouble(), 10);
    EXPECT_DOUBLE_EQ(value("SELECT CornY3 FROM Ords WHERE ElNo=1").toDouble(), 20);
    EXPECT_DOUBLE_EQ(value("SELECT CornX3 FROM Ords WHERE ElNo=2").toDouble(), 0);
    EXPECT_EQ(value("SELECT Typ FROM DelDocs WHERE InvNo=7").toInt(), 2);
    EXPECT_EQ(value("SELECT Typ FROM DelDocs WHERE InvNo=8").toInt(), 1);
}

TEST_P(SchemaOnEngine, OlderStockTablesAreConverted)
{
    createSchema();
    // The stock tables of databases before version 2041.
    const QString real = pg() ? "DOUBLE PRECISION" : "REAL";
    // The old table is created by hand because the current lists no longer contain it. With it
    // present, statement 32 and the conversion statements, which fail on a new database, can
    // succeed.
    exec("CREATE TABLE SpecMvWh (MoveNo INTEGER, WhsNo SMALLINT, InvNo INTEGER, DepNo SMALLINT, OrdNo SMALLINT, "
         "Artikl VARCHAR(20), Artikl1 VARCHAR(20), Qty " +
         real + ", Len " + real + ", Sqr " + real + ", TotQty " + real + ", Proved SMALLINT)");
    exec("CREATE TABLE Whouse (WhsNo SMALLINT, Artikl VARCHAR(20), TotQty " + real + ")");
    // The old balance of 99 is deliberately wrong: balances must be summed from the lines again
    // and not copied from Whouse.
    exec("INSERT INTO Whouse (WhsNo,Artikl,TotQty) VALUES (1,'A',99)");
    // Prihod 1 makes a note a receipt, so its lines go to QtyIn; with 0 they go to QtyOut. The
    // lines themselves do not say which.
    exec("INSERT INTO MoveWhs (MoveNo,WhsNo,Prihod,Proved) VALUES (1,1,1,1)"); // posted receipt
    exec("INSERT INTO MoveWhs (MoveNo,WhsNo,Prihod,Proved) VALUES (2,1,0,1)"); // posted issue
    exec("INSERT INTO MoveWhs (MoveNo,WhsNo,Prihod,Proved) VALUES (3,1,1,0)"); // receipt not posted
    // The third placeholder has no quotes around it, so that it can take either a quoted article
    // or NULL.
    const QString line =
        "INSERT INTO SpecMvWh (MoveNo,WhsNo,InvNo,DepNo,OrdNo,Artikl,Artikl1,Qty,Len,Sqr,TotQty,Proved) "
        "VALUES (%1,1,0,0,0,'%2',%3,%4,%5,%6,%7,%8)";
    exec(line.arg(1).arg("A").arg("'A'").arg(2).arg(0).arg(1.5).arg(0).arg(1));          // area 3
    exec(line.arg(1).arg("A").arg("'A'").arg(1).arg(0).arg(0.5).arg(0).arg(1));          // area 0.5
    exec(line.arg(1).arg("B").arg("'B'").arg(3).arg(2).arg(0).arg(0).arg(1));            // length 6
    // Len and Sqr are null here, and a product with null would be null. The quantity must still
    // come from TotQty, and the missing Artikl1 is filled from Artikl.
    exec(line.arg(1).arg("C").arg("NULL").arg(0).arg("NULL").arg("NULL").arg(4).arg(1)); // blank sizes
    exec(line.arg(1).arg("D").arg("'D'").arg(0).arg(0).arg(0).arg(2).arg(1));
    exec(line.arg(2).arg("A").arg("'A'").arg(1).arg(0).arg(1).arg(0).arg(1)); // area 1 out
    exec(line.arg(2).arg("B").arg("'B'").arg(1).arg(1).arg(0).arg(0).arg(1)); // length 1 out
    exec(line.arg(2).arg("D").arg("'D'").arg(0).arg(0).arg(0).arg(2).arg(1));
    exec(line.arg(3).arg("A").arg("'A'").arg(10).arg(0).arg(1).arg(0).arg(0));

    // From version 2040 the statements tagged 2039 are skipped and the stock conversion runs. No
    // failure at all is expected, since the old tables exist and the seed tables are empty.
    EXPECT_EQ(upgrade(2040), std::set<int>());

    EXPECT_FALSE(tableExists("SpecMvWh"));
    EXPECT_FALSE(tableExists("Whouse"));
    // Nine old lines become eight because the two lines of article A in note 1 are merged: 2 x 1.5
    // + 1 x 0.5 = 3.5.
    EXPECT_EQ(count("SpcMvWh"), 8); // one row per note and article
    const auto line2 = [&](int move, const char* art) {
        return QStringLiteral(" FROM SpcMvWh WHERE MoveNo=%1 AND Artikl='%2'").arg(move).arg(art);
    };
    EXPECT_DOUBLE_EQ(value("SELECT QtyIn" + line2(1, "A")).toDouble(), 3.5);
    EXPECT_DOUBLE_EQ(value("SELECT QtyOut" + line2(1, "A")).toDouble(), 0);
    EXPECT_DOUBLE_EQ(value("SELECT QtyIn" + line2(1, "B")).toDouble(), 6);
    EXPECT_DOUBLE_EQ(value("SELECT QtyIn" + line2(1, "C")).toDouble(), 4);
    EXPECT_EQ(value("SELECT Artikl1" + line2(1, "C")).toString(), "C");
    EXPECT_DOUBLE_EQ(value("SELECT QtyOut" + line2(2, "A")).toDouble(), 1);
    EXPECT_DOUBLE_EQ(value("SELECT QtyIn" + line2(2, "A")).toDouble(), 0);
    EXPECT_DOUBLE_EQ(value("SELECT QtyOut" + line2(2, "B")).toDouble(), 1);
    EXPECT_EQ(value("SELECT Proved" + line2(3, "A")).toInt(), 0);

    // Balances from posted lines only; a zero balance is removed.
    EXPECT_EQ(count("Whs"), 3);
    // A received 3.5 and issued 1, which leaves 2.5. The 10 of note 3 are not posted; counting
    // them would give 12.5.
    EXPECT_DOUBLE_EQ(value("SELECT TotQty FROM Whs WHERE Artikl='A'").toDouble(), 2.5);
    // B is 6 in and 1 out, and C is 4 in with nothing out. D is 2 in and 2 out, so its row of 0 is
    // deleted and three balances remain.
    EXPECT_DOUBLE_EQ(value("SELECT TotQty FROM Whs WHERE Artikl='B'").toDouble(), 5);
    EXPECT_DOUBLE_EQ(value("SELECT TotQty FROM Whs WHERE Artikl='C'").toDouble(), 4);
}

// Runs each TEST_P once per engine; without it none of them would run. The function replaces the
// default numbering in the test names by the engine, so a failure shows where it happened.
INSTANTIATE_TEST_SUITE_P(Engines, SchemaOnEngine, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         [](const auto& info) { return info.param == Backend::Sqlite ? "Sqlite" : "Postgres"; });
