// Fresh databases for the two-driver test fixture.
#include "support/db_fixture.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QRandomGenerator>

#include "db/bootstrap.h"
#include "db/schema.h"
#include "platform/messages.h"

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
    RecordingMessages messages;
    db::BootstrapOptions options;
    options.employee = employee;
    options.department = 1;
    db::Bootstrap bootstrap(engine(), messages);
    ASSERT_EQ(bootstrap.run(options), db::BootstrapResult::Done) << messages.shown.join('\n').toStdString();
}

} // namespace velaris::test
