// A GoogleTest fixture that runs one test body on both drivers, each run on a fresh,
// empty database with an open Engine.
//
//   using LocksTest = velaris::test::DbTest;      // or derive from DbTest
//   VELARIS_DB_TEST_P(LocksTest, RefusesSecondLock) {
//       createSchema();                 // all 47 tables, indexes, seed rows, version
//       engine().exec("INSERT INTO ...", {{"InvNo", 1}});
//       auto other = openSecondEngine(); // an independent connection to the same database
//   }
//   INSTANTIATE_DB_SUITE(LocksTest);    // runs Db/LocksTest.RefusesSecondLock/Local and .../Server
//
// Local: WinData.db in a QTemporaryDir (databaseDirectory()). Server: a database
// velaris_t_<unique> created on the PostgreSQL server named by VELARIS_TEST_PG
// (postgresql://postgres@127.0.0.1:PORT/postgres, set by scripts/with-postgres) and
// dropped afterwards. Without VELARIS_TEST_PG the Server run is skipped, unless CI is
// set, where it fails.
#pragma once

#include <QTemporaryDir>
#include <QString>
#include <gtest/gtest.h>
#include <memory>
#include <string>

#include "db/engine.h"

namespace velaris::test {

class DbTest : public ::testing::TestWithParam<db::Driver> {
protected:
    void SetUp() override;
    void TearDown() override;

    db::Driver driver() const { return GetParam(); }
    bool isLocal() const { return GetParam() == db::Driver::Local; }
    // The open engine on this test's database.
    db::Engine& engine() { return *engine_; }
    // Where this test's database is (directory, or server target with user).
    const db::ConnectionTarget& target() const { return target_; }
    // Local: the database directory; empty for the server.
    QString databaseDirectory() const { return isLocal() ? target_.path : QString(); }
    // This database as velaris-cli's --db takes it: the directory or a postgresql:// address.
    QString databaseArgument() const;
    // A second, independent open Engine on the same database (for lock races).
    std::unique_ptr<db::Engine> openSecondEngine() const;
    // Makes this test's database a complete, seeded one, as "Создать" makes a new
    // database: every table and index, the seed rows, employee `employee` with all
    // rights in department 1 (central), and the version and layout stamp. The
    // bootstrap builds it once per test program; later calls copy that database, so
    // call this first, before writing anything or opening a second engine (engine()
    // stays the same object and is open afterwards).
    void createSchema(const QString& employee = QStringLiteral("Администратор"));

private:
    db::ConnectionTarget target_;
    std::unique_ptr<db::Engine> engine_;
    std::unique_ptr<QTemporaryDir> dir_;
    QString serverDatabase_;
};

// The admin connection to the test server (VELARIS_TEST_PG), or an empty target with
// driver Local when the variable is unset.
db::ConnectionTarget testServerTarget();
// Creates and drops throw-away databases on the test server; returns the new database's target.
db::ConnectionTarget createServerDatabase();
void dropServerDatabase(const db::ConnectionTarget& target);

// Puts a complete, seeded local database (as createSchema makes it) into `dir`.
void copySeededLocalDatabase(const QString& dir);

std::string driverTestName(const ::testing::TestParamInfo<db::Driver>& info);

} // namespace velaris::test

#define VELARIS_DB_TEST_P(Suite, Name) TEST_P(Suite, Name)
#define INSTANTIATE_DB_SUITE(Suite)                                                                                    \
    INSTANTIATE_TEST_SUITE_P(Db, Suite,                                                                                \
                             ::testing::Values(::velaris::db::Driver::Local, ::velaris::db::Driver::Server),           \
                             ::velaris::test::driverTestName)
