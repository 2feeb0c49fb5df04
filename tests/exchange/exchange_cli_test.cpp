// velaris-cli exchange: a package written by one department's database and read by
// the central one through a directory.
#include <gtest/gtest.h>

#include "departments.h"
#include "support/cli_run.h"

using namespace velaris;
using velaris::test::DepartmentsTest;
using velaris::test::runCli;

VELARIS_DB_TEST_P(DepartmentsTest, CliWritesAndReadsAPackage)
{
    addInvoice(*dep(2).engine, 5, 2, QDateTime(QDate(2026, 11, 30), QTime(12, 0)));
    const QString dir = newDir();
    dep(2).own->close(); // the tool opens the database itself

    const test::CliRun written = runCli({"exchange", "--db", dep(2).dir->path(), "--department", "1", "--write", dir});
    ASSERT_EQ(written.code, 0) << written.err.toStdString();
    EXPECT_TRUE(written.out.contains("Передано отделу №1: ")) << written.out.toStdString();
    EXPECT_TRUE(written.out.contains("Invoices 1")) << written.out.toStdString();

    const test::CliRun read =
        runCli({"exchange", "--db", databaseArgument(), "--department", "2", "--read", dir, "--write", dir});
    ASSERT_EQ(read.code, 0) << read.err.toStdString();
    EXPECT_TRUE(read.out.contains("Принято от отдела №2: ")) << read.out.toStdString();
    EXPECT_EQ(invoices(engine(), 5, 2), 1);

    // The package now in the directory is the central one's, for department 2.
    const test::CliRun wrong = runCli({"exchange", "--db", databaseArgument(), "--department", "2", "--read", dir});
    EXPECT_EQ(wrong.code, 1);
    EXPECT_TRUE(wrong.err.contains("Эти данные предназначены не для нашего отдела, а для отдела №2"))
        << wrong.err.toStdString();

    EXPECT_EQ(runCli({"exchange", "--db", databaseArgument(), "--department", "2"}).code, 2);
    EXPECT_EQ(runCli({"exchange", "--db", databaseArgument(), "--department", "2", "--mail", "--read", dir}).code, 2);
}

INSTANTIATE_DB_SUITE(DepartmentsTest);
