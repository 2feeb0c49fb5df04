// Three departments exchanging packages through directories: what travels, what
// is applied once, the later change winning, acknowledgements, deletions, and
// packages that must change nothing.
#include <QFile>
#include <QSqlQuery>
#include <gtest/gtest.h>

#include "db/deletes.h"
#include "departments.h"
#include "exchange/package_tables.h"

using namespace velaris;
using namespace velaris::exchange;
using velaris::test::DepartmentsTest;

namespace {

// Packages are built in real databases, handed over through directories, and then checked by
// counting rows on both sides. In these tests run(a, b) reads what b left for a and then writes
// a's package for b, while write and read do one half each, so a test can lose, repeat or reorder
// a package. A record goes out again until a package coming back acknowledges it, so most cases
// follow one order: change, write, read at the partner, write back, read the acknowledgement. The
// last test needs no departments and checks which package databases may be opened.
const QDateTime T0(QDate(2026, 11, 30), QTime(12, 0));

// A file that cannot be opened gives an empty array, the same as an empty file, so callers should
// check the content before relying on it.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE needs a void function, and its failure ends this helper but not the calling test.
// The file is flushed and closed when f goes out of scope, so the bytes are on disk on return.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Replaces the last four bytes with a fresh sum over everything before them. An edited package
// then passes the checksum, and whatever refuses it must be another check. The sum is written in
// the machine's own byte order.
QByteArray resealed(QByteArray package)
{
    package.chop(4);
    const quint32 sum = byteSum(package.constData(), package.size());
    return package + QByteArray(reinterpret_cast<const char*>(&sum), 4);
}

// A table absent from the counts reads as 0, so an expected 0 means "no rows sent" whether or not
// the table was listed.
qint64 rowsOf(const TableCounts& counts, const QString& table)
{
    auto it = counts.find(table);
    return it == counts.end() ? 0 : it->second;
}

} // namespace

VELARIS_DB_TEST_P(DepartmentsTest, InvoicesTravelAndAPackageReadTwiceIsAppliedOnce)
{
    db::Engine& e2 = *dep(2).engine;
    addInvoice(e2, 5, 2, T0);
    addProduct(e2, 5, 2, 1, T0);
    addProduct(e2, 5, 2, 2, T0, 0); // not made yet: stays home
    e2.exec("INSERT INTO DopWork (InvNo,DepNo,NameWork,PriceAbs) VALUES (5,2,'Монтаж',1500)");

    // Nothing has been written for department 2 yet, so this run finds no package and just writes
    // its own.
    const ExchangeReport first = run(2, 1);
    EXPECT_FALSE(first.read.found);
    ASSERT_TRUE(first.wrote);
    // A copy is kept aside so that the same bytes can be read a second time below, whatever the
    // runs do in the exchange directory.
    const QString saved = newDir();
    ASSERT_TRUE(QFile::copy(packageBetween(1, 2), QDir(saved).filePath(PackageFileName)));

    const ExchangeReport second = run(1, 2);
    EXPECT_TRUE(second.read.applied);
    EXPECT_EQ(second.read.fromDepartment, 2);
    db::Engine& e1 = engine();
    EXPECT_EQ(invoices(e1, 5, 2), 1);
    // Two products were added at department 2, but the one added with a final 0 is not sent, which
    // leaves one here.
    EXPECT_EQ(products(e1, 5, 2), 1);
    EXPECT_EQ(dep(1).count("SELECT COUNT(*) FROM Ords WHERE InvNo=5 AND DepNo=2"), 1);
    EXPECT_EQ(dep(1).count("SELECT COUNT(*) FROM DopWork WHERE InvNo=5 AND DepNo=2"), 1);

    // Read again: nothing is applied, so a local change survives.
    e1.exec("DELETE FROM DopWork WHERE InvNo=5 AND DepNo=2");
    // The package is found but not applied. Had it been applied again, the extra work deleted just
    // above would be back.
    const ReadResult again = read(1, saved);
    EXPECT_TRUE(again.found);
    EXPECT_FALSE(again.applied);
    EXPECT_EQ(dep(1).count("SELECT COUNT(*) FROM DopWork WHERE InvNo=5 AND DepNo=2"), 0);
}

VELARIS_DB_TEST_P(DepartmentsTest, ADamagedPackageAppliesNothing)
{
    addInvoice(*dep(2).engine, 5, 2, T0);
    const QString dir = newDir();
    write(2, 1, dir);
    const QByteArray good = readAll(QDir(dir).filePath(PackageFileName));
    // Pins the layout the edits below depend on: the ten-character file name starts at byte 1, so
    // the four bytes replaced at offset 11 directly follow it.
    ASSERT_EQ(good.mid(1, 10), "WinData.db");
    QByteArray flipped = good;
    // XOR with a nonzero value is sure to change the byte, and the old sum at the end stays, so
    // the two no longer agree.
    flipped[good.size() / 2] = char(flipped[good.size() / 2] ^ 0x55);
    QByteArray hostile = good;
    // The new name is also ten characters long, so nothing after it moves and the name is the one
    // thing changed before resealing.
    hostile.replace(1, 10, "../Data.db");
    QByteArray oversized = good;
    // One more than the package length less 24: for a package of 1000 bytes the field would claim
    // 977.
    const quint32 size = quint32(good.size() - 19 - 5 + 1);
    oversized.replace(11, 4, QByteArray(reinterpret_cast<const char*>(&size), 4));
    // Two of the cases are resealed so that the checksum matches and cannot be the reason for the
    // refusal. The other two keep whatever bytes now stand at the end.
    const std::pair<const char*, QByteArray> cases[] = {
        {"bad checksum", flipped},
        {"hostile name", resealed(hostile)},
        {"truncated", good.left(good.size() - 100)},
        {"oversized size field", resealed(oversized)},
    };
    for (const auto& [what, bytes] : cases) {
        const QString in = newDir();
        writeAll(QDir(in).filePath(PackageFileName), bytes);
        EXPECT_THROW(read(1, in), DamagedPackage) << what;
        EXPECT_EQ(invoices(engine(), 5, 2), 0) << what;
        // The mark of a received package must not appear after a refusal, or the good package
        // could be taken for one already read.
        EXPECT_FALSE(db::readSetting(engine(), receivedKey(2)).exists) << what;
        EXPECT_EQ(QDir(dep(1).dir->filePath("TMP")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 0)
            << what << ": the run's directory is removed";
    }
    // The unedited bytes take the same path and are applied, which shows that the edits caused the
    // refusals and that the failed reads left nothing behind to block a good package.
    const QString in = newDir();
    writeAll(QDir(in).filePath(PackageFileName), good);
    EXPECT_TRUE(read(1, in).applied);
    EXPECT_EQ(invoices(engine(), 5, 2), 1);
}

VELARIS_DB_TEST_P(DepartmentsTest, RefusedPackagesSayWhy)
{
    const QString dir = newDir();
    write(2, 1, dir);
    try {
        // The package was written for department 1 and is offered to department 3, so the error
        // names the department it is meant for.
        read(3, dir);
        // ADD_FAILURE records the failure and goes on, so the second refusal below is still
        // checked; FAIL would leave the test here.
        ADD_FAILURE() << "no error";
    } catch (const UserError& e) {
        EXPECT_EQ(e.text(), "Эти данные предназначены не для нашего отдела, а для отдела №1");
    }
    try {
        // The exchange from 2 to 3 is not configured at this point; a test that needs it calls
        // pair(2, 3, ...) first.
        write(2, 3, newDir());
        ADD_FAILURE() << "no error";
    } catch (const UserError& e) {
        EXPECT_EQ(e.text(), "Не задана конфигурация обмена 2->3");
    }
}

VELARIS_DB_TEST_P(DepartmentsTest, APackageOfAnotherVersionOrFormatIsRefused)
{
    addInvoice(*dep(2).engine, 5, 2, T0);
    // Each case overwrites one integer in the package's own SysIni table: the program version or
    // the package format. Each has its own message.
    const std::tuple<const char*, int, QString> cases[] = {
        {"Версия", 2044, "Версия Программы в другом отделе ОТЛИЧАЕТСЯ!"},
        {"Формат пакета", 0,
         "Пакет другого отдела записан в формате 0, эта программа читает формат 1. "
         "Информация не обновлена!"},
    };
    for (const auto& [key, value, text] : cases) {
        const QString dir = newDir();
        write(2, 1, dir, true);
        // Unpacked, changed and packed again, as an older program would have written it.
        QTemporaryDir work;
        RecordingMessages m;
        // The callback accepts whatever it is asked about, so unpacking here filters nothing out.
        unpackToDirectory(QDir(dir).filePath(PackageFileName), work.path(), m, [](const QString&) { return true; });
        {
            // The inner block closes the database before the directory is packed. Leaving WAL mode
            // first moves the changes into the main file and removes the log beside it, so the
            // packed file holds the updated setting.
            db::Engine package(db::ConnectionTarget::parse(work.path()));
            package.open(db::OpenMode::Existing);
            package.exec("UPDATE SysIni SET INIInt=:v WHERE INIItem=:k", {{"v", value}, {"k", QString(key)}});
            package.query("PRAGMA journal_mode=DELETE");
        }
        // Written over the original package, so the read below finds the changed one under the
        // expected name.
        packDirectory(work.path(), QDir(dir).filePath(PackageFileName), m);
        try {
            read(1, dir);
            ADD_FAILURE() << key;
        } catch (const UserError& e) {
            EXPECT_EQ(e.text(), text);
        }
        EXPECT_EQ(invoices(engine(), 5, 2), 0) << key;
    }
}

VELARIS_DB_TEST_P(DepartmentsTest, TheLaterChangeWins)
{
    db::Engine& e1 = engine();
    db::Engine& e2 = *dep(2).engine;
    // Invoice 7 changed last at department 2, invoice 8 last at the central one.
    addInvoice(e1, 7, 2, T0.addSecs(300));
    addInvoice(e2, 7, 2, T0.addSecs(600));
    addInvoice(e1, 8, 2, T0.addSecs(600));
    addInvoice(e2, 8, 2, T0.addSecs(300));
    // The amounts mark the origin of a row: 111 is the central department's, 222 is department
    // 2's.
    e1.exec("UPDATE Invoices SET Amount=111 WHERE Department=2");
    e2.exec("UPDATE Invoices SET Amount=222 WHERE Department=2");
    // The product's times run against its invoice's: invoice 7 is newer at department 2 (600 s
    // against 300 s), but its product is newer at the central one (900 s against 800 s). The two
    // must therefore be compared separately.
    addProduct(e1, 7, 2, 1, T0.addSecs(900));
    addProduct(e2, 7, 2, 1, T0.addSecs(800));
    e1.exec("UPDATE InvSpec SET Price=11 WHERE InvNum=7");

    run(2, 1);
    run(1, 2);
    // Invoice 7 is taken from the package and shows 222, while invoice 8 is older in the package
    // and keeps 111.
    EXPECT_EQ(e1.scalar("SELECT Amount FROM Invoices WHERE InvNum=7 AND Department=2").toDouble(), 222);
    EXPECT_EQ(e1.scalar("SELECT Amount FROM Invoices WHERE InvNum=8 AND Department=2").toDouble(), 111);
    EXPECT_EQ(e1.scalar("SELECT Price FROM InvSpec WHERE InvNum=7 AND Department=2").toDouble(), 11)
        << "the central department's product is newer";
}

VELARIS_DB_TEST_P(DepartmentsTest, AReplacedInvoiceKeepsTheProductsThePackageDoesNotCarry)
{
    db::Engine& e1 = engine();
    db::Engine& e2 = *dep(2).engine;
    // The central copy is a minute older than department 2's, so the invoice itself will be
    // replaced.
    addInvoice(e1, 9, 2, T0);
    addProduct(e1, 9, 2, 1, T0);
    e1.exec("INSERT INTO DopWork (InvNo,DepNo,NameWork,PriceAbs) VALUES (9,2,'Старая',1)");
    addInvoice(e2, 9, 2, T0.addSecs(60));
    addProduct(e2, 9, 2, 1, T0, 0); // not sent: not made
    addProduct(e2, 9, 2, 2, T0.addSecs(60));
    e2.exec("INSERT INTO DopWork (InvNo,DepNo,NameWork,PriceAbs) VALUES (9,2,'Новая',2)");

    run(2, 1);
    run(1, 2);
    // The newer time stamp proves that the invoice row was replaced, so the checks that follow are
    // about a real replacement.
    EXPECT_EQ(db::fromSqlTimestamp(e1.scalar("SELECT LastUpd FROM Invoices WHERE InvNum=9 AND Department=2")),
              T0.addSecs(60));
    // Product 1 is missing from the package and stays; product 2 comes with it. Replacing an
    // invoice must not be read as deleting the products the package leaves out, and the Ords row
    // of product 1 must stay too.
    EXPECT_EQ(products(e1, 9, 2), 2);
    EXPECT_EQ(dep(1).count("SELECT COUNT(*) FROM Ords WHERE InvNo=9 AND DepNo=2 AND OrdNo=1"), 1);
    QSqlQuery works = e1.query("SELECT NameWork FROM DopWork WHERE InvNo=9 AND DepNo=2");
    QStringList names;
    while (works.next())
        names << db::Engine::readString(works.value(0));
    // Extra works behave differently from products: the package's list takes the place of the
    // local one, so the old work is gone instead of standing beside the new one.
    EXPECT_EQ(names, QStringList{"Новая"});
}

VELARIS_DB_TEST_P(DepartmentsTest, CentralReferenceDataIsSentUntilConfirmedAndPassedOn)
{
    db::Engine& e1 = engine();
    e1.exec("INSERT INTO Colors (ColorNo,Color,Name) VALUES (77,255,'Синий')");
    // The same 39 appears as InvNo in the ChnInf row checked below. Podt in that row is 0 while
    // the table is due and becomes 1 once department 2 has acknowledged it.
    db::markTableChanged(e1, 39);
    // Departments 2 and 3 are paired in both directions, since run(3, 2) both reads from 2 and
    // writes back to it.
    pair(2, 3, true, false);
    pair(3, 2, false, false);

    const ExchangeReport first = run(1, 2);
    // The whole table travels, not just the added colour: the number of rows sent equals the
    // number of rows held.
    EXPECT_EQ(rowsOf(first.written.rows, "Colors"), dep(1).count("SELECT COUNT(*) FROM Colors"));
    EXPECT_EQ(dep(1).count("SELECT COUNT(*) FROM ChnInf WHERE ToDep=2 AND Typ=9 AND InvNo=39 AND Podt=0"), 1);

    run(2, 1); // applies it and acknowledges
    EXPECT_EQ(dep(2).count("SELECT COUNT(*) FROM Colors WHERE ColorNo=77"), 1);
    // This run first reads the acknowledgement and then writes, so Colors is already left out of
    // the package the same run produces.
    const ExchangeReport confirmedRun = run(1, 2);
    EXPECT_GT(confirmedRun.read.confirmed, 0);
    EXPECT_EQ(rowsOf(confirmedRun.written.rows, "Colors"), 0);
    EXPECT_EQ(dep(1).count("SELECT COUNT(*) FROM ChnInf WHERE ToDep=2 AND Typ=9 AND InvNo=39 AND Podt=1"), 1);

    // "Включить в обмен все," sends it again regardless.
    EXPECT_GT(rowsOf(write(1, 2, newDir(), true).rows, "Colors"), 0);

    // Department 2 passes the table on to its own partner.
    run(2, 3);
    run(3, 2);
    // Colour 77 was entered at the central department, which has no run with department 3 in this
    // test, so it can have come through department 2 alone.
    EXPECT_EQ(dep(3).count("SELECT COUNT(*) FROM Colors WHERE ColorNo=77"), 1);
}

VELARIS_DB_TEST_P(DepartmentsTest, AnAcknowledgedPackageConfirmsItsRecords)
{
    addInvoice(*dep(2).engine, 5, 2, T0);
    const QString p1 = newDir(), ack = newDir();
    EXPECT_EQ(rowsOf(write(2, 1, p1).rows, "Invoices"), 1);
    read(1, p1);
    // The acknowledgement has no message of its own; it travels inside the next ordinary package
    // in the other direction.
    write(1, 2, ack);
    EXPECT_EQ(read(2, ack).confirmed, 1);
    EXPECT_EQ(dep(2).count("SELECT COUNT(*) FROM ChnInf WHERE ToDep=1 AND Typ=1 AND Podt=1"), 1);
    // The same call sent one invoice before the acknowledgement and sends none after it.
    EXPECT_EQ(rowsOf(write(2, 1, newDir()).rows, "Invoices"), 0);
}

VELARIS_DB_TEST_P(DepartmentsTest, ARecordChangedBeforeTheAcknowledgementStaysDue)
{
    db::Engine& e2 = *dep(2).engine;
    addInvoice(e2, 5, 2, T0);
    const QString p1 = newDir(), ack = newDir();
    write(2, 1, p1);
    // The change falls between writing the package and its acknowledgement, and moves LastUpd an
    // hour on. The acknowledgement answers for the version that was sent, so confirming the
    // invoice now would keep 999 from ever reaching the partner.
    e2.exec("UPDATE Invoices SET LastUpd=:t, Amount=999 WHERE InvNum=5", {{"t", T0.addSecs(3600)}});
    read(1, p1);
    write(1, 2, ack);
    read(2, ack);
    const QString p2 = newDir();
    EXPECT_EQ(rowsOf(write(2, 1, p2).rows, "Invoices"), 1);
    read(1, p2);
    EXPECT_EQ(engine().scalar("SELECT Amount FROM Invoices WHERE InvNum=5 AND Department=2").toDouble(), 999);
}

VELARIS_DB_TEST_P(DepartmentsTest, APackageLostThenTheNextAppliedConfirmsBoth)
{
    db::Engine& e2 = *dep(2).engine;
    addInvoice(e2, 5, 2, T0);
    const QString p1 = newDir(), p2 = newDir(), ack = newDir();
    write(2, 1, p1); // lost
    addInvoice(e2, 6, 2, T0);
    EXPECT_EQ(rowsOf(write(2, 1, p2).rows, "Invoices"), 2) << "the unconfirmed invoice goes again";
    read(1, p2);
    write(1, 2, ack);
    // Both invoices are confirmed although the first package was not read, because the second one
    // carried them both.
    EXPECT_EQ(read(2, ack).confirmed, 2);
    EXPECT_EQ(rowsOf(write(2, 1, newDir()).rows, "Invoices"), 0);

    // The lost package turning up after the later one changes nothing.
    engine().exec("UPDATE Invoices SET Amount=5 WHERE InvNum=5 AND Department=2");
    // The earlier package is refused for its place in the order, not for being a repeat: it has
    // not been read before. The amount set to 5 just above would show any change it made.
    EXPECT_FALSE(read(1, p1).applied);
    EXPECT_EQ(engine().scalar("SELECT Amount FROM Invoices WHERE InvNum=5 AND Department=2").toDouble(), 5);
}

VELARIS_DB_TEST_P(DepartmentsTest, APackageNotAppliedLeavesItsRecordsDue)
{
    db::Engine& e2 = *dep(2).engine;
    addInvoice(e2, 5, 2, T0);
    const QString p1 = newDir(), p2 = newDir(), ack = newDir();
    const QDateTime r1 = write(2, 1, p1).runTime;
    addInvoice(e2, 6, 2, T0);
    const QDateTime r2 = write(2, 1, p2).runTime; // 30 s later; only P1 arrives
    // The run times tell the two packages apart, so they must differ for the acknowledgement of
    // the first to say nothing about the second.
    EXPECT_EQ(r1.secsTo(r2), 30);
    read(1, p1);
    write(1, 2, ack);
    // Just invoice 5 is confirmed. Invoice 6 went in the second package, which was not read, so it
    // keeps Podt=0 and is the single row sent next.
    EXPECT_EQ(read(2, ack).confirmed, 1);
    EXPECT_EQ(dep(2).count("SELECT COUNT(*) FROM ChnInf WHERE ToDep=1 AND Typ=1 AND InvNo=6 AND Podt=0"), 1);
    const QString p3 = newDir();
    EXPECT_EQ(rowsOf(write(2, 1, p3).rows, "Invoices"), 1);
}

VELARIS_DB_TEST_P(DepartmentsTest, DeletionsOfTwoDepartmentsBothReachTheThird)
{
    db::Engine& e1 = engine();
    db::Engine& e2 = *dep(2).engine;
    db::Engine& e3 = *dep(3).engine;
    // Invoice 5 of department 2 and invoice 6 of department 3 are known everywhere.
    for (db::Engine* e : {&e1, &e2, &e3}) {
        addInvoice(*e, 5, 2, T0);
        addInvoice(*e, 6, 3, T0);
    }
    db::deleteInvoice(e2, 5, 2, true);
    // Removing the rows and logging the deletion are separate calls, and it is the logged record
    // that carries the deletion to the other departments.
    db::logDeletion(e2, db::deleted_kind::Invoice, 5, -1, 2);
    db::deleteInvoice(e3, 6, 3, true);
    db::logDeletion(e3, db::deleted_kind::Invoice, 6, -1, 3);

    run(2, 1);
    run(3, 1);
    run(1, 2); // learns of 5
    EXPECT_EQ(invoices(e1, 5, 2), 0);
    run(1, 3); // learns of 6 and passes on 5
    EXPECT_EQ(invoices(e1, 6, 3), 0);
    // Invoice 5 must stay gone after the exchange with department 3, which still held it when it
    // wrote its package.
    EXPECT_EQ(invoices(e1, 5, 2) + invoices(e1, 6, 3), 0);
    EXPECT_EQ(dep(1).count("SELECT COUNT(*) FROM DelDocs WHERE Typ=1"), 2);
    // Reads the package the central department wrote in run(1, 3), which already carries the
    // deletion of invoice 5.
    run(3, 1);
    EXPECT_EQ(invoices(e3, 5, 2), 0);
    // Department 2 needs one more round. Its waiting package was written before the central
    // department learned of invoice 6, so this run reads the old one, the next writes a new one,
    // and the third applies it.
    run(2, 1);
    run(1, 2);
    run(2, 1);
    EXPECT_EQ(invoices(e2, 6, 3), 0);
    // One row exactly: the deletion coming back from the central department neither removes the
    // local record nor adds a second.
    EXPECT_EQ(dep(2).count("SELECT COUNT(*) FROM DelDocs WHERE Typ=1 AND InvNo=5 AND DepNo=2"), 1)
        << "the local deletion is kept";
}

VELARIS_DB_TEST_P(DepartmentsTest, OwnRecordsDeletedLocallyAreNotInsertedAgain)
{
    db::Engine& e2 = *dep(2).engine;
    addInvoice(engine(), 5, 2, T0);
    addProduct(engine(), 5, 2, 1, T0);
    addInvoice(e2, 5, 2, T0);
    addProduct(e2, 5, 2, 1, T0);
    db::deleteInvoice(e2, 5, 2, true);
    db::logDeletion(e2, db::deleted_kind::Invoice, 5, -1, 2);

    const QString dir = newDir();
    EXPECT_EQ(rowsOf(write(1, 2, dir).rows, "Invoices"), 1) << "the central copy still goes";
    // The central department has not heard of the deletion and still sends its copy. The local
    // deletion record must win here, for the invoice as well as for its product and Ords row.
    read(2, dir);
    EXPECT_EQ(invoices(e2, 5, 2), 0);
    EXPECT_EQ(products(e2, 5, 2), 0);
    EXPECT_EQ(dep(2).count("SELECT COUNT(*) FROM Ords WHERE InvNo=5"), 0);
}

VELARIS_DB_TEST_P(DepartmentsTest, AFailureHalfWayAppliesNothingAndARetryAppliesOnce)
{
    db::Engine& e2 = *dep(2).engine;
    addInvoice(e2, 5, 2, T0);
    addProduct(e2, 5, 2, 1, T0);
    e2.exec("INSERT INTO Clients (ClNum,ClDep,ClName,DateUpd) VALUES (3,2,'Иванов',:t)", {{"t", T0}});
    // There is one invoice in this database, so no condition is needed to give it the client.
    e2.exec("UPDATE Invoices SET ClNum=3");
    const QString dir = newDir();
    write(2, 1, dir);

    // The failure is raised from the status callback when the documents stage is announced. The
    // text is compared exactly, so if that status is reworded nothing is thrown and the
    // EXPECT_THROW below fails.
    dep(1).status = [](const QString& s) {
        if (s == "Ввод информации: документы")
            throw std::runtime_error("injected");
    };
    EXPECT_THROW(read(1, dir), std::runtime_error);
    EXPECT_EQ(invoices(engine(), 5, 2), 0);
    // Clients and the mark of a received package are checked along with the invoice: everything
    // the read had done must be undone together, or the retry would start from a half-applied
    // package.
    EXPECT_EQ(dep(1).count("SELECT COUNT(*) FROM Clients WHERE ClDep=2"), 0);
    EXPECT_FALSE(db::readSetting(engine(), receivedKey(2)).exists);

    dep(1).status = {};
    // The same file is applied on the retry and then counts as already read, so each row is there
    // once.
    EXPECT_TRUE(read(1, dir).applied);
    EXPECT_FALSE(read(1, dir).applied);
    EXPECT_EQ(invoices(engine(), 5, 2), 1);
    EXPECT_EQ(products(engine(), 5, 2), 1);
    EXPECT_EQ(dep(1).count("SELECT COUNT(*) FROM Clients WHERE ClDep=2"), 1);
}

VELARIS_DB_TEST_P(DepartmentsTest, ANonCentralDepartmentTakesTheCentralReferenceData)
{
    db::Engine& e1 = engine();
    db::Engine& e3 = *dep(3).engine;
    // With the key removed at the central department its package cannot carry it, and the 15 set
    // at department 3 has nothing to replace it. The other key is 12 here and 3 there, and must
    // end as 12.
    e1.exec("DELETE FROM SysIni WHERE INIItem='Коэфф.ароч.окон(%)'");
    db::writeSettingInt(e1, "Коэфф.непрям.окон(%)", 12);
    db::writeSettingInt(e3, "Коэфф.ароч.окон(%)", 15);
    db::writeSettingInt(e3, "Коэфф.непрям.окон(%)", 3);
    e1.exec("INSERT INTO TypeProf (Artikl,Name,Price,DealPrice,Ratio,Pr1,RatA) VALUES ('P1','Рама',100,60,2,60,2)");
    addProduct(e1, 0, 1, 4, T0); // a standard scheme, sent with reference data
    e1.exec("INSERT INTO TypSch (DepNo,OrdNo,H,W,Price) VALUES (1,4,1000,1000,900)");
    e3.exec("INSERT INTO TypSch (DepNo,OrdNo,H,W,Price) VALUES (3,1,1000,1000,700)");

    // The central department writes for both partners first; the two runs after that read those
    // packages.
    run(1, 2);
    run(1, 3);
    run(2, 1);
    run(3, 1);

    EXPECT_EQ(db::readSettingInt(e3, "Коэфф.ароч.окон(%)"), 15) << "a key the package lacks stays";
    EXPECT_EQ(db::readSettingInt(e3, "Коэфф.непрям.окон(%)"), 12);
    // One row is the department's own (3,1) and the other is the central (1,4), so reference data
    // is merged into this table by department instead of replacing it whole.
    EXPECT_EQ(dep(3).count("SELECT COUNT(*) FROM TypSch"), 2) << "its own scheme prices stay";
    // Purchase prices are sent only where "Зак.цена в отделе N" says so (department 2).
    const std::tuple<int, double, double> prices[] = {{2, 60, 300}, {3, 100, 0}};
    for (const auto& [no, dealPrice, priceDeal] : prices) {
        EXPECT_EQ(dep(no).engine->scalar("SELECT DealPrice FROM TypeProf WHERE Artikl='P1'").toDouble(), dealPrice);
        EXPECT_EQ(dep(no).engine->scalar("SELECT PriceDeal FROM InvSpec WHERE InvNum=0 AND OrdNo=4").toDouble(),
                  priceDeal)
            << no;
    }
}

VELARIS_DB_TEST_P(DepartmentsTest, TheRunLeavesTheUsersTemporaryFilesAlone)
{
    const QString temp = dep(1).dir->filePath("TMP");
    QDir().mkpath(temp);
    writeAll(QDir(temp).filePath("mine.txt"), "keep");
    addInvoice(*dep(2).engine, 5, 2, T0);
    run(2, 1);
    run(1, 2);
    // The list must match exactly, so the test fails both when the user's file is lost and when
    // the run leaves something of its own behind.
    EXPECT_EQ(QDir(temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"mine.txt"});
}

INSTANTIATE_DB_SUITE(DepartmentsTest);

TEST(PackageTables, OnlyKnownTablesAndColumnsAreRead)
{
    // One example of each kind of change to the schema: a table, a view, a trigger and a column
    // that the package format does not have.
    const char* extras[] = {
        "CREATE TABLE Evil (X INTEGER)",
        "CREATE VIEW V AS SELECT * FROM Clients",
        "CREATE TRIGGER T AFTER INSERT ON Clients BEGIN DELETE FROM Clients; END",
        "ALTER TABLE Clients ADD COLUMN Payload BLOB",
    };
    for (const char* extra : extras) {
        QTemporaryDir dir;
        {
            // The handle is dropped at the end of the block, so the database is closed before
            // PackageDatabase opens it.
            auto package = createPackageDatabase(dir.path());
            package->exec(extra);
        }
        // Refusal comes from the constructor, before a caller can read a row.
        EXPECT_THROW(PackageDatabase{dir.path()}, DamagedPackage) << extra;
    }
    QTemporaryDir dir;
    // An unchanged package database opens, which shows that the additions above were what got the
    // others refused. The returned handle is discarded at once, and that closes the database.
    createPackageDatabase(dir.path());
    PackageDatabase package(dir.path());
    EXPECT_TRUE(package.hasTable(16));
    EXPECT_EQ(package.columns(43), QStringList({"Typ", "InvNo", "DepNo", "OrdNo"}));
    EXPECT_FALSE(QFile::exists(dir.filePath("WinData.db-wal"))) << "one file alone";
}
