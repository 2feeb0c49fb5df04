// The invoice archive: opening refuses a working database and makes the eleven tables
// in an empty directory; a move carries every row of an invoice in all eleven tables
// both ways, skips a locked invoice and never overwrites another invoice of the same
// number; a failure on either side leaves the invoice whole in the source.
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "db/bootstrap_tables.h"
#include "sales/invoice_archive.h"
#include "support/cli_run.h"
#include "sales/sales_fixture.h"

using namespace velaris;
using namespace velaris::test;
using namespace velaris::sales;

namespace {

// Each test works with two databases: engine(), the working one from SalesTest, and archive, a
// separate one in a temporary directory. The tests seed invoices with addFullInvoice, move them,
// and then compare rowsIn on both sides with none or full, so one comparison covers the whole
// table list.
class InvoiceArchiveTest : public SalesTest {
protected:
    void SetUp() override
    {
        SalesTest::SetUp();
        // A skip or a fatal failure inside the base SetUp only returns from that function, so it
        // has to be checked here. Without the check, prepare() and the opening of the archive
        // would run on a fixture that was not set up.
        if (IsSkipped() || HasFatalFailure())
            return;
        prepare();
        archive = openInvoiceArchive(dir.path(), messages);
    }
    // An invoice with rows in every table of the archive list (and a document of
    // another owner kind that is not the invoice's).
    void addFullInvoice(int inv)
    {
        // Shared binding for the statements that need only the invoice number. The department is
        // written as 1 in all of them, which is also what rowsIn, toArchive and fromArchive
        // assume.
        const QVariantMap k{{QStringLiteral("i"), inv}};
        // The date has a time part on purpose: allInvoices must give the day alone, and the
        // refusal message in the reused-number test prints this value as 01.02.2026.
        engine().exec(QStringLiteral("INSERT INTO Invoices (InvNum, Department, InvN, InvDate, EmployName, Amount, "
                                     "Ratio, Paid, InvState) VALUES (:i, 1, 0, :d, 'Иванов', 100, 1, 0, 0)"),
                      {{QStringLiteral("i"), inv}, {QStringLiteral("d"), QDateTime(QDate(2026, 2, 1), QTime(12, 30))}});
        // The length 8 is given explicitly because the text has a zero byte inside: six characters
        // of "<svg/>", the zero and the "x". Without the length the array would end at the zero,
        // and the round trip could not show that binary data survives whole.
        engine().exec(QStringLiteral("INSERT INTO InvSpec (InvNum, Department, OrdNo, Qty, Price, Scheme) "
                                     "VALUES (:i, 1, 1, 2, 50, :s)"),
                      {{QStringLiteral("i"), inv}, {QStringLiteral("s"), QByteArray("<svg/>\0x", 8)}});
        engine().exec(QStringLiteral("INSERT INTO DopWork (InvNo, DepNo, NameWork) VALUES (:i, 1, 'Монтаж')"), k);
        engine().exec(QStringLiteral("INSERT INTO OrdCnstr (InvNo, DepNo, OrdNo, ConsNo) VALUES (:i, 1, 1, 1)"), k);
        engine().exec(QStringLiteral("INSERT INTO OrdCons (InvNo, DepNo, OrdNo, Elem1, Elem2, Code, X1, Y1) "
                                     "VALUES (:i, 1, 1, 1, 2, 17, 0, 0)"),
                      k);
        engine().exec(
            QStringLiteral("INSERT INTO OrdGl (InvNo, DepNo, OrdNo, GlassNo, GlPartNo) VALUES (:i, 1, 1, 1, 1)"), k);
        engine().exec(QStringLiteral("INSERT INTO Ords (InvNo, DepNo, OrdNo, ElNo) VALUES (:i, 1, 1, 1)"), k);
        // The 0.5 comes back as OrdSpec.Len in the round trip test, which checks that a fraction
        // is carried unchanged.
        addSpec(inv, 1, "PCS", 1, 0.5, 0, 10);
        // This InvDocs row and the next differ only in Typ. Typ 1 belongs to the invoice and must
        // move with it; Typ 6 has the same numbers but another owner, so a move that selected by
        // InvNo and DepNo alone would wrongly take it.
        engine().exec(
            QStringLiteral("INSERT INTO InvDocs (Typ, InvNo, DepNo, DNo, DocNo, DocDepNo) VALUES (1, :i, 1, 1, 1, 1)"),
            k);
        engine().exec(
            QStringLiteral("INSERT INTO InvDocs (Typ, InvNo, DepNo, DNo, DocNo, DocDepNo) VALUES (6, :i, 1, 1, 1, 1)"),
            k);
        engine().exec(QStringLiteral(
                          "INSERT INTO InvParam (Typ, InvNo, DepNo, DNo, ParItm, ParStr) VALUES (1, :i, 1, 1, 1, 'x')"),
                      k);
        // Paymnt is the last table of the copy, which is why the failure tests put their triggers
        // on it: by then the rows of the other tables have already been written. The 8:00 is
        // compared after the round trip.
        engine().exec(
            QStringLiteral(
                "INSERT INTO Paymnt (InvNo, DepNo, PDate, Amnt, Curency, Ratio) VALUES (:i, 1, :d, 40, 1, 1)"),
            {{QStringLiteral("i"), inv}, {QStringLiteral("d"), QDateTime(QDate(2026, 2, 3), QTime(8, 0))}});
    }
    // Rows of the invoice in each table of the list.
    std::vector<int> rowsIn(db::Engine& e, int inv)
    {
        // The counts follow the order of ArchiveTables, the same order as in none and full, so a
        // failed comparison shows by its position which table is wrong.
        std::vector<int> counts;
        for (const char* t : ArchiveTables) {
            const QString name = QString::fromLatin1(t);
            // The key columns have different names: Invoices and InvSpec use InvNum and
            // Department, the other tables InvNo and DepNo.
            const bool byInvNum = name == QLatin1String("Invoices") || name == QLatin1String("InvSpec");
            // These two tables also hold rows of other owners, so only Typ 1 is counted as the
            // invoice's.
            const bool owned = name == QLatin1String("InvDocs") || name == QLatin1String("InvParam");
            // Table and column names cannot be bound as values, so they are put into the text and
            // only the number is bound. For InvDocs the result is "SELECT COUNT(*) FROM InvDocs
            // WHERE InvNo=:i AND DepNo=1 AND Typ=1".
            counts.push_back(e.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2=:i AND %3=1%4")
                                          .arg(name, byInvNum ? QStringLiteral("InvNum") : QStringLiteral("InvNo"),
                                               byInvNum ? QStringLiteral("Department") : QStringLiteral("DepNo"),
                                               owned ? QStringLiteral(" AND Typ=1") : QString()),
                                      {{QStringLiteral("i"), inv}})
                                 .toInt());
        }
        return counts;
    }
    // The second and third arguments are the source and the target. The first stays the working
    // database in both directions, so fromArchive swaps only the other two.
    bool toArchive(int inv) { return moveInvoice(engine(), engine(), *archive, inv, 1, messages); }
    bool fromArchive(int inv) { return moveInvoice(engine(), *archive, engine(), inv, 1, messages); }

    const std::vector<int> none = std::vector<int>(ArchiveTables.size(), 0);
    // One row per table is exactly what addFullInvoice writes for the invoice. Equality with this
    // therefore catches rows copied twice as well as rows that were lost.
    const std::vector<int> full = std::vector<int>(ArchiveTables.size(), 1);
    // Declared before archive so that it is destroyed after it: members go in reverse order, and
    // the connection has to close before the directory with its database is removed.
    QTemporaryDir dir;
    std::unique_ptr<db::Engine> archive;
};

VELARIS_DB_TEST_P(InvoiceArchiveTest, OpeningMakesTheTablesAndRefusesAWorkingDatabase)
{
    for (const char* t : ArchiveTables)
        EXPECT_TRUE(archive->tableExists(QString::fromLatin1(t))) << t;
    // Blankfr is a table the archive must not have. The steps below show that its presence is
    // enough for opening to be refused.
    EXPECT_FALSE(archive->tableExists(QStringLiteral("Blankfr")));
    // The old connection is closed first. A plain assignment would open the new one while the old
    // one still existed, because the right side is evaluated before the old engine is destroyed.
    archive.reset();
    archive = openInvoiceArchive(dir.path(), messages); // an archive opens again
    // An otherwise valid archive gets the one extra table, so the refusal that follows can come
    // only from Blankfr and not from some other difference between the databases.
    archive->exec(QStringLiteral("CREATE TABLE Blankfr (BlankNo INTEGER)"));
    archive.reset();
    expectRefused([&] { openInvoiceArchive(dir.path(), messages); }, "Это директорий не архивной базы данных!");
    if (isLocal())
        expectRefused([&] { openInvoiceArchive(databaseDirectory(), messages); },
                      "Это директорий не архивной базы данных!");
}

VELARIS_DB_TEST_P(InvoiceArchiveTest, RoundTripCarriesEveryRowBothWays)
{
    addFullInvoice(7);
    addFullInvoice(8);
    // Checked before the move, because a table the fixture failed to fill would make the later
    // comparison with none pass without proving anything.
    ASSERT_EQ(rowsIn(engine(), 7), full);
    ASSERT_TRUE(toArchive(7));
    EXPECT_EQ(rowsIn(engine(), 7), none);
    EXPECT_EQ(rowsIn(*archive, 7), full);
    EXPECT_EQ(rowsIn(engine(), 8), full); // the other invoice stays
    // rowsIn leaves Typ 6 out, so the row that has to stay behind needs its own count.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM InvDocs WHERE InvNo=7 AND Typ=6")), 1); // not the invoice's

    // Only 7 was moved, so a single row is expected; its date has lost the 12:30 with which it was
    // stored.
    const auto listed = allInvoices(*archive, engine());
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].InvDate, QDate(2026, 2, 1));

    ASSERT_TRUE(fromArchive(7));
    EXPECT_EQ(rowsIn(*archive, 7), none);
    EXPECT_EQ(rowsIn(engine(), 7), full);
    // After two copies all eight bytes must be there, including those from the zero byte on.
    EXPECT_EQ(engine().scalar(QStringLiteral("SELECT Scheme FROM InvSpec WHERE InvNum=7")).toByteArray(),
              QByteArray("<svg/>\0x", 8));
    EXPECT_EQ(engine().scalar(QStringLiteral("SELECT PDate FROM Paymnt WHERE InvNo=7")).toDateTime(),
              QDateTime(QDate(2026, 2, 3), QTime(8, 0)));
    EXPECT_DOUBLE_EQ(engine().scalar(QStringLiteral("SELECT Len FROM OrdSpec WHERE InvNo=7")).toDouble(), 0.5);
    // An invoice that is not in the source gives false, not an exception, and leaves the target as
    // it was.
    EXPECT_FALSE(fromArchive(7)); // nothing left to move
}

VELARIS_DB_TEST_P(InvoiceArchiveTest, LockedAndReusedNumbersAreSkippedWithTheirMessage)
{
    addFullInvoice(7);
    // A TblUss row for the invoice is its lock. The name stored here is the one the message has to
    // show.
    engine().exec(QStringLiteral("INSERT INTO TblUss (InvNo, DepNo, Typ, EmployName) VALUES (7, 1, 1, 'Петров')"));
    EXPECT_FALSE(toArchive(7));
    EXPECT_TRUE(messages.shown.contains(QStringLiteral("Не могу перенести счет 7/1, так как его редактирует Петров")));
    // The skipped invoice must be complete, not just present: the lock has to stop the move before
    // any table is touched.
    EXPECT_EQ(rowsIn(engine(), 7), full);
    engine().exec(QStringLiteral("DELETE FROM TblUss"));

    ASSERT_TRUE(toArchive(7));
    // Removed so that the second addFullInvoice, which writes the same row again, does not meet a
    // duplicate of it.
    engine().exec(QStringLiteral("DELETE FROM InvDocs WHERE Typ=6")); // stayed: not the invoice's
    addFullInvoice(7); // the number is given again in the working database
    // The new invoice 7/1 differs from the archived one only in its date, and that is enough to
    // count as another invoice. With equal dates the row in the target is taken for a copy of the
    // same invoice and replaced, as the repeated move in the failure test shows.
    engine().exec(QStringLiteral("UPDATE Invoices SET InvDate=:d WHERE InvNum=7"),
                  {{QStringLiteral("d"), QDateTime(QDate(2026, 5, 4), QTime(9, 0))}});
    EXPECT_FALSE(toArchive(7));
    // The first date is that of the invoice being moved, the second that of the one already in the
    // target.
    EXPECT_TRUE(messages.shown.contains(
        QStringLiteral("Не могу перенести счет 7/1 от 04.05.2026: там уже есть другой счет 7/1 от 01.02.2026")));
    // The same conflict seen from the other side: restoring must not overwrite the newer working
    // invoice either.
    EXPECT_FALSE(fromArchive(7));
    EXPECT_EQ(rowsIn(engine(), 7), full);
    EXPECT_EQ(rowsIn(*archive, 7), full);
}

VELARIS_DB_TEST_P(InvoiceArchiveTest, AFailureOnEitherSideLosesNothingAndTheMoveCanBeRepeated)
{
    addFullInvoice(7);
    // The copy fails at the last table: the archive keeps nothing of it.
    archive->exec(
        QStringLiteral("CREATE TRIGGER fail BEFORE INSERT ON Paymnt BEGIN SELECT RAISE(ABORT, 'injected'); END"));
    EXPECT_THROW(toArchive(7), db::DbError);
    EXPECT_EQ(rowsIn(engine(), 7), full);
    // RAISE(ABORT) undoes only the statement that failed. Empty counts in the tables copied before
    // Paymnt therefore show that the copy runs in one transaction, which was rolled back.
    EXPECT_EQ(rowsIn(*archive, 7), none);
    archive->exec(QStringLiteral("DROP TRIGGER fail"));
    ASSERT_TRUE(toArchive(7));

    // Back the other way, the deletion from the archive fails after the working
    // database took its copy: the invoice is in both, and the next move replaces the copy.
    archive->exec(
        QStringLiteral("CREATE TRIGGER fail BEFORE DELETE ON Paymnt BEGIN SELECT RAISE(ABORT, 'injected'); END"));
    EXPECT_THROW(fromArchive(7), db::DbError);
    // The failing delete also has to be rolled back as a whole, or the archive would keep only
    // part of the invoice.
    EXPECT_EQ(rowsIn(*archive, 7), full);
    EXPECT_EQ(rowsIn(engine(), 7), full);
    archive->exec(QStringLiteral("DROP TRIGGER fail"));
    ASSERT_TRUE(fromArchive(7));
    // The target already held a copy, so counts of exactly one prove that it was replaced and not
    // added to.
    EXPECT_EQ(rowsIn(engine(), 7), full);
    EXPECT_EQ(rowsIn(*archive, 7), none);
}

VELARIS_DB_TEST_P(InvoiceArchiveTest, TheNewestInvoiceOfTheDepartmentStays)
{
    // A department without invoices gives 0 rather than an error.
    EXPECT_EQ(newestInvoice(engine(), 1), 0);
    addFullInvoice(7);
    addFullInvoice(9);
    // 12 is the highest number in the table but belongs to department 2. The newest of department
    // 1 must still be 9, so this row catches a search that ignores the department.
    engine().exec(QStringLiteral("INSERT INTO Invoices (InvNum, Department, InvN) VALUES (12, 2, 0)"));
    const int newest = newestInvoice(engine(), 1);
    EXPECT_EQ(newest, 9);
    // The optional key names an invoice that must not leave. Three are requested and 9/1 is held
    // back, so the returned number of moved invoices is 2.
    EXPECT_EQ(moveInvoices(engine(), engine(), *archive, {{7, 1}, {9, 1}, {12, 2}}, InvoiceKey{newest, 1}, messages),
              2);
    EXPECT_EQ(rowsIn(engine(), 9), full);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Invoices")), 1);
    // Queried directly because rowsIn looks at department 1 only.
    EXPECT_EQ(archive->scalar(QStringLiteral("SELECT COUNT(*) FROM Invoices WHERE InvNum=12 AND Department=2")).toInt(),
              1);
}

// Many invoices move in batches: a failure in a later batch keeps the earlier ones
// moved and the failing batch whole in the working database; repeating finishes it.
VELARIS_DB_TEST_P(InvoiceArchiveTest, ABatchThatFailsStaysWholeAndTheEarlierBatchesStayMoved)
{
    std::vector<InvoiceKey> keys;
    for (int inv = 1; inv <= 250; ++inv) {
        addFullInvoice(inv);
        keys.push_back({inv, 1});
    }
    // The list now has 251 entries for 250 invoices. The repeated one must neither raise the count
    // nor stop the run.
    keys.push_back({3, 1}); // listed twice
    engine().exec(QStringLiteral("INSERT INTO TblUss (InvNo, DepNo, Typ, EmployName) VALUES (5, 1, 1, 'Петров')"));
    // The condition lets every other invoice through, so the failure falls inside a later batch
    // and not at the start.
    archive->exec(QStringLiteral("CREATE TRIGGER fail BEFORE INSERT ON Paymnt WHEN NEW.InvNo=240 "
                                 "BEGIN SELECT RAISE(ABORT, 'injected'); END"));
    // With std::nullopt no invoice is held back, so here only the lock on 5 can keep one in the
    // working database.
    EXPECT_THROW(moveInvoices(engine(), engine(), *archive, keys, std::nullopt, messages), db::DbError);
    const auto inArchive = [&] { return archive->scalar(QStringLiteral("SELECT COUNT(*) FROM Invoices")).toInt(); };
    // The 200 invoices before the failing batch stay committed. The locked 5 takes no place among
    // them, which is why the boundary lies after 201.
    EXPECT_EQ(inArchive(), 200); // 1 ... 201 but the locked 5
    EXPECT_EQ(rowsIn(engine(), 201), none);
    // 5 was locked; 202 opens the failing batch, 240 raises the error and 250 comes after it. All
    // four must still be complete.
    for (int inv : {5, 202, 240, 250})
        EXPECT_EQ(rowsIn(engine(), inv), full) << inv;
    EXPECT_EQ(rowsIn(*archive, 240), none);

    archive->exec(QStringLiteral("DROP TRIGGER fail"));
    // The same list is passed again. Numbers 1 to 201 are already gone or locked and add nothing,
    // so only 202 to 250 count: 49, which with the earlier 200 gives 249.
    EXPECT_EQ(moveInvoices(engine(), engine(), *archive, keys, std::nullopt, messages), 49);
    EXPECT_EQ(inArchive(), 249);
    EXPECT_EQ(rowsIn(*archive, 240), full);
    EXPECT_EQ(rowsIn(engine(), 5), full);
    EXPECT_TRUE(messages.shown.contains(QStringLiteral("Не могу перенести счет 5/1, так как его редактирует Петров")));
}

VELARIS_DB_TEST_P(InvoiceArchiveTest, TheCommandMovesOneInvoiceEitherWay)
{
    addFullInvoice(7);
    // Invoice 8 makes 7 something other than the newest of its department. Alone, 7 would be
    // refused in the way 8 is below.
    addFullInvoice(8);
    // The command is another program: each check reads through a connection opened after it ran.
    const auto working = [&] { return rowsIn(*openSecondEngine(), 7); };
    const auto run = [&](const char* direction, int inv) {
        return runCli({"archive", "--db", databaseArgument(), "--archive", dir.path(), direction, "--invoice",
                       QString::number(inv), "--department", "1"});
    };
    const CliRun moved = run("--move", 7);
    ASSERT_EQ(moved.code, 0) << moved.err.toStdString();
    EXPECT_EQ(moved.out.trimmed(), QStringLiteral("Счет 7/1 перенесен в архив"));
    EXPECT_EQ(working(), none);
    EXPECT_EQ(rowsIn(*archive, 7), full);

    const CliRun newest = run("--move", 8); // the next number comes from it
    EXPECT_NE(newest.code, 0);
    EXPECT_TRUE(newest.err.contains(QStringLiteral("последний счет отдела"))) << newest.err.toStdString();
    // Code and message are not enough here: the refused invoice must also be untouched in the
    // working database.
    EXPECT_EQ(rowsIn(*openSecondEngine(), 8), full);

    // 8 exists, but only in the working database, so the restore must report that the archive does
    // not have it.
    const CliRun missing = run("--restore", 8);
    EXPECT_NE(missing.code, 0);
    EXPECT_TRUE(missing.err.contains(QStringLiteral("Счет 8/1 не найден в архиве"))) << missing.err.toStdString();

    const CliRun back = run("--restore", 7);
    ASSERT_EQ(back.code, 0) << back.err.toStdString();
    EXPECT_EQ(working(), full);
    EXPECT_EQ(rowsIn(*archive, 7), none);

    // The two directions exclude each other. This case expects exactly 2, while the refusals above
    // only need a code other than 0.
    EXPECT_EQ(runCli({"archive", "--db", databaseArgument(), "--archive", dir.path(), "--move", "--restore",
                      "--invoice", "7", "--department", "1"})
                  .code,
              2);
    // Only a local database has a directory that could be passed as the archive by mistake.
    if (isLocal()) {
        const CliRun working = runCli({"archive", "--db", databaseArgument(), "--archive", databaseDirectory(),
                                       "--move", "--invoice", "7", "--department", "1"});
        EXPECT_NE(working.code, 0);
        EXPECT_TRUE(working.err.contains(QStringLiteral("Это директорий не архивной базы данных!")))
            << working.err.toStdString();
    }
}

// The status line while the archive opens and while it is packed on closing.
VELARIS_DB_TEST_P(InvoiceArchiveTest, OpeningAndPackingShowTheirStatusTexts)
{
    // Collects the texts in the order they arrive and ignores any others, so further status
    // messages do not break the test. Empty texts are kept because they mark the end of the work.
    struct Recording : db::BootstrapProgress {
        QStringList texts;
        void status(const QString& text) override
        {
            if (text.isEmpty() || text.startsWith(QStringLiteral("Проверятеся ")) ||
                text.startsWith(QStringLiteral("Проверяется информация")) ||
                text.startsWith(QStringLiteral("Упаковывается ")))
                texts << text;
        }
    };
    QStringList checking, packing;
    for (const char* t : ArchiveTables) {
        // Both expected lists are built from ArchiveTables, so the comparison also fixes the order
        // of the tables.
        checking << QStringLiteral("Проверятеся ") + QString::fromLatin1(t);
        packing << QStringLiteral("Упаковывается ") + QString::fromLatin1(t);
    }
    // A separate directory, because the fixture's archive was opened without a recorder and
    // already has its tables.
    QTemporaryDir fresh;
    Recording opening;
    auto other = openInvoiceArchive(fresh.path(), messages, &opening);
    // After the texts for the tables come one general text and an empty one that clears the status
    // line.
    checking << QStringLiteral("Проверяется информация") << QString();
    EXPECT_EQ(opening.texts, checking);

    addFullInvoice(7);
    // Gives the archive rows before packing, so the last check can show that packing keeps them
    // and leaves the connection usable.
    ASSERT_TRUE(moveInvoice(engine(), engine(), *other, 7, 1, messages));
    Recording closing;
    packInvoiceArchive(*other, messages, &closing);
    packing << QString();
    EXPECT_EQ(closing.texts, packing);
    EXPECT_EQ(rowsIn(*other, 7), full);
}

TEST(ArchiveSelection, BoundsAreInclusiveAndTheLastDayIsWhole)
{
    // Builds only the fields the selection looks at here; the others keep their defaults.
    const auto row = [](int inv, int dep, QDateTime date, int paid, int state) {
        InvoiceListRow r;
        r.InvNum = inv;
        r.Department = dep;
        r.InvDate = date.date(); // as the list reads it
        r.Paid = paid;
        r.InvState = state;
        return r;
    };
    const QDateTime lateOnTheLastDay(QDate(2026, 3, 31), QTime(23, 59));
    ArchiveSelection departments;
    // Both ends are set and departments 1 to 4 are tried, so each bound is tested from inside and
    // outside. Criteria left unset do not restrict anything.
    departments.departmentFrom = 2;
    departments.departmentTo = 3;
    EXPECT_FALSE(departments.matches(row(1, 1, lateOnTheLastDay, 0, 0)));
    EXPECT_TRUE(departments.matches(row(1, 2, lateOnTheLastDay, 0, 0)));
    EXPECT_TRUE(departments.matches(row(1, 3, lateOnTheLastDay, 0, 0)));
    EXPECT_FALSE(departments.matches(row(1, 4, lateOnTheLastDay, 0, 0)));

    ArchiveSelection days;
    days.dateFrom = QDate(2026, 3, 1);
    days.dateTo = QDate(2026, 3, 31);
    EXPECT_TRUE(days.matches(row(1, 1, lateOnTheLastDay, 0, 0)));
    EXPECT_TRUE(days.matches(row(1, 1, QDateTime(QDate(2026, 3, 1), QTime(0, 0)), 0, 0)));
    // The first moment of 1 April is already outside, one minute after the latest time that is
    // still accepted.
    EXPECT_FALSE(days.matches(row(1, 1, QDateTime(QDate(2026, 4, 1), QTime(0, 0)), 0, 0)));

    ArchiveSelection open;
    open.cancelled = false; // unchecked admits only InvState 0, not production
    open.paid = true;
    EXPECT_TRUE(open.matches(row(5, 1, lateOnTheLastDay, 1, 0)));
    // Paid but in production (InvState 2), so it is refused. The invoice list differs here: its
    // search with cancelled set to false keeps such invoices.
    EXPECT_FALSE(open.matches(row(5, 1, lateOnTheLastDay, 1, 2)));
    EXPECT_FALSE(open.matches(row(5, 1, lateOnTheLastDay, 0, 0)));
    ArchiveSelection numbers;
    numbers.numberFrom = 5;
    numbers.numberTo = 5;
    // Equal bounds select one number. The row has no date and is in production, yet it matches
    // because neither of those criteria is set.
    EXPECT_TRUE(numbers.matches(row(5, 9, {}, 1, 2)));
    EXPECT_FALSE(numbers.matches(row(6, 9, {}, 1, 2)));
}

} // namespace

// Covers the InvoiceArchiveTest suite only; ArchiveSelection is a plain TEST that needs no
// database.
INSTANTIATE_DB_SUITE(InvoiceArchiveTest);
