// Fresh databases for the two-driver test fixture.
#include "support/db_fixture.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDateTime>
#include <QRandomGenerator>

#include "db/schema.h"

namespace velaris::test {

namespace {
QAtomicInt databaseCounter;
}

db::ConnectionTarget testServerTarget()
{
    const QString url = qEnvironmentVariable("VELARIS_TEST_PG");
    if (url.isEmpty())
        return {};
    return db::ConnectionTarget::parse(url);
}

db::ConnectionTarget createServerDatabase()
{
    db::ConnectionTarget admin = testServerTarget();
    const QString name = QStringLiteral("velaris_t_%1_%2_%3")
                             .arg(QCoreApplication::applicationPid())
                             .arg(databaseCounter.fetchAndAddRelaxed(1))
                             .arg(QRandomGenerator::global()->bounded(1000000));
    db::Engine engine(admin);
    engine.open();
    engine.exec(QStringLiteral("CREATE DATABASE ") + name);
    db::ConnectionTarget t = admin;
    t.path = admin.host() + QLatin1Char(':') + QString::number(admin.port()) + QLatin1Char('/') + name;
    return t;
}

void dropServerDatabase(const db::ConnectionTarget& target)
{
    db::Engine engine(testServerTarget());
    engine.open();
    // FORCE ends sessions a failed test may have left behind.
    engine.tryExec(QStringLiteral("DROP DATABASE IF EXISTS ") + target.databaseName() + QStringLiteral(" WITH (FORCE)"));
}

std::string driverTestName(const ::testing::TestParamInfo<db::Driver>& info)
{
    return info.param == db::Driver::Local ? "Local" : "Server";
}

void DbTest::SetUp()
{
    if (isLocal()) {
        dir_ = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(dir_->isValid());
        target_ = db::ConnectionTarget::parse(dir_->path());
    } else {
        if (qEnvironmentVariableIsEmpty("VELARIS_TEST_PG")) {
            if (!qEnvironmentVariableIsEmpty("CI"))
                FAIL() << "VELARIS_TEST_PG is not set (run the tests through scripts/with-postgres)";
            GTEST_SKIP() << "VELARIS_TEST_PG is not set: no PostgreSQL server for this run";
        }
        try {
            target_ = createServerDatabase();
        } catch (const db::DbError& e) {
            FAIL() << "cannot create a test database: " << e.text().toStdString();
        }
        serverDatabase_ = target_.databaseName();
    }
    engine_ = std::make_unique<db::Engine>(target_);
    try {
        engine_->open();
    } catch (const db::DbError& e) {
        FAIL() << "cannot open the test database: " << e.text().toStdString();
    }
}

void DbTest::TearDown()
{
    engine_.reset();
    if (!serverDatabase_.isEmpty()) {
        try {
            dropServerDatabase(target_);
        } catch (const db::DbError& e) {
            ADD_FAILURE() << "cannot drop the test database: " << e.text().toStdString();
        }
    }
    dir_.reset();
}

std::unique_ptr<db::Engine> DbTest::openSecondEngine() const
{
    auto e = std::make_unique<db::Engine>(target_);
    e->open();
    return e;
}

void DbTest::createSchema(const QString& employee)
{
    db::Engine& e = engine();
    for (const db::TableDef& t : db::tables()) {
        QStringList cols, keys;
        for (const db::ColumnDef& c : db::columnsOf(t.no)) {
            QString col = QLatin1String(c.name) + QLatin1Char(' ') + e.typeName(c.kind, c.size);
            if (c.key) {
                col += QStringLiteral(" NOT NULL");
                keys << QLatin1String(c.name);
            }
            cols << col;
        }
        e.exec(QStringLiteral("CREATE TABLE ") + QLatin1String(t.name) + QStringLiteral(" (") + cols.join(',') +
               QStringLiteral(",PRIMARY KEY(") + keys.join(',') + QStringLiteral("))"));
    }
    for (const db::IndexDef& i : db::indexes())
        e.exec(QStringLiteral("CREATE INDEX ") + QLatin1String(i.name) + QStringLiteral(" ON ") +
               QLatin1String(db::tables()[i.tableNo - 1].name) + QStringLiteral(" (") + QLatin1String(i.columns) +
               QLatin1Char(')'));
    for (const db::UpgradeStatement& s : db::upgradeStatements())
        e.tryExec(QString::fromUtf8(s.sql));
    e.exec(QStringLiteral("INSERT INTO Employer (EmployName, Department, ChangeCac, NewInv, PayInv, OtherInv, Whs) "
                          "VALUES (:n, 1, 1, 1, 1, 1, 1)"),
           {{QStringLiteral("n"), employee}});
    const QDateTime now = QDateTime::currentDateTime();
    for (auto [key, value] : {std::pair{QStringLiteral("Версия"), db::SchemaVersion},
                              std::pair{QStringLiteral("Отдел"), 1}, std::pair{QStringLiteral("Главный отдел"), 1}})
        e.exec(QStringLiteral("INSERT INTO SysIni (INIItem, INIInt, INIDate) VALUES (:k, :v, :d)"),
               {{QStringLiteral("k"), key}, {QStringLiteral("v"), value}, {QStringLiteral("d"), now}});
}

} // namespace velaris::test
