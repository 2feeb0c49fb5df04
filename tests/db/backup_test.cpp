// Backup and restore of the working database on both drivers: a round trip gives
// back every row, a failed backup keeps the previous copy, a wrong archive changes
// nothing.
#include "db/backup.h"
#include "db/settings.h"

#include "platform/user_error.h"
#include "support/cli_run.h"
#include "support/db_fixture.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>

using namespace velaris;
using namespace velaris::db;

namespace {

// Every row of every table, in key order, as text: what "equal row by row" compares.
QStringList snapshot(Engine& engine)
{
    // All tables go into one flat list with one string per row, so two states of a database
    // compare with a single ==, and the size of the list is the total row count that
    // RoundTripGivesBackEveryRow expects in RestoreResult::rows.
    QStringList rows;
    for (const TableDef& t : tables()) {
        QStringList cols, keys;
        for (const ColumnDef& c : columnsOf(t.no)) {
            cols << QString::fromLatin1(c.name);
            if (c.key)
                keys << QString::fromLatin1(c.name);
        }
        // Without ORDER BY a database may return equal contents in a different order and the
        // comparison would fail. The statement needs at least one key column in the table: with an
        // empty key list it would end in a bare ORDER BY and be refused as a syntax error.
        QSqlQuery q = engine.query(QStringLiteral("SELECT ") + cols.join(',') + QStringLiteral(" FROM ") +
                                   QString::fromLatin1(t.name) + QStringLiteral(" ORDER BY ") + keys.join(','));
        // Taken from the same call as the column names above, so defs[i] describes the value at
        // position i of the query.
        const auto defs = columnsOf(t.no);
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < cols.size(); ++i) {
                const QVariant v = q.value(i);
                // Null is tested first, because the conversions below would turn a null number
                // into 0 and a null text into an empty string. Numbers pass through a double with
                // 15 digits, so 12.5 reads the same whether a driver returns it as a number or as
                // text. Blobs become hex, which keeps zero bytes such as the first one of the PKey
                // written in SetUp.
                if (v.isNull())
                    values << QStringLiteral("NULL");
                else if (defs[i].kind == ColumnKind::DateTime)
                    values << fromSqlTimestamp(v).toString(Qt::ISODateWithMs);
                else if (defs[i].kind == ColumnKind::Blob)
                    values << QString::fromLatin1(v.toByteArray().toHex());
                else if (defs[i].kind == ColumnKind::Number)
                    values << QString::number(v.toDouble(), 'g', 15);
                else
                    values << v.toString();
            }
            // The table name in front keeps rows with equal values in different tables apart.
            rows << QString::fromLatin1(t.name) + QLatin1Char(':') + values.join('|');
        }
    }
    return rows;
}

// Returns an empty array when the file cannot be opened. Two missing files would therefore compare
// equal, so a caller should first make sure that the hash it keeps for later is not empty.
QByteArray fileHash(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Google Test builds a new fixture object for each test, so a test starts with its own schema, the
// sample rows of SetUp and an empty archive directory, and may damage any of them freely.
class BackupTest : public test::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A skip or a fatal failure inside DbTest::SetUp returns from that function but not from
        // this one. Without this check the lines below would go on to use a database that may not
        // have been opened.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The schema must exist before the inserts below. It also brings rows of its own: the two
        // employees counted in CopyIsOneSnapshotWhileOthersWrite are one from here and the one
        // inserted next.
        createSchema(QStringLiteral("Иванов И.И."));
        // Rows of every kind of column: text, integers, reals, timestamps, binary, nulls.
        engine().exec(QStringLiteral("INSERT INTO Employer (EmployName, Department, Post, ChangeCac, PKey, NewInv, "
                                     "PayInv, OtherInv, Whs) VALUES (:n, 2, :p, 0, :k, 1, 0, 1, 0)"),
                      {{"n", QStringLiteral("Петрова А.А.")},
                       {"p", QStringLiteral("Менеджер")},
                       {"k", QByteArray("\x00\x01\xfe\xff salt", 10)}});
        // The 250 milliseconds matter: snapshot() prints timestamps with milliseconds, so a copy
        // that cuts them to whole seconds is noticed.
        engine().exec(QStringLiteral("INSERT INTO SysIni (INIItem, INIValue, INIInt, INIDate) VALUES (:k, :v, 0, :d)"),
                      {{"k", QStringLiteral("Проверка: дата")},
                       {"v", QStringLiteral("Нет")},
                       {"d", QDateTime(QDate(2024, 2, 29), QTime(13, 45, 7, 250))}});
        engine().exec(QStringLiteral("INSERT INTO SysIni (INIItem, INIInt) VALUES (:k, 7)"),
                      {{"k", QStringLiteral("Проверка: число")}});
        engine().exec(QStringLiteral("INSERT INTO TblUss (InvNo, DepNo, Typ, EmployName) VALUES (5, 1, 1, :n)"),
                      {{"n", QStringLiteral("Иванов И.И.")}});
    }

    // Removed with its contents when the fixture is destroyed, so no copy passes from one test to
    // the next.
    QTemporaryDir archive_;
};

VELARIS_DB_TEST_P(BackupTest, RoundTripGivesBackEveryRow)
{
    const QStringList before = snapshot(engine());
    // Guards the comparison at the end, which would prove little on a nearly empty database.
    ASSERT_GT(before.size(), 6);

    const BackupResult result = backupDatabase(engine(), archive_.path());
    EXPECT_TRUE(result.complete()) << result.failedTables.join(", ").toStdString();
    // This count follows the table list, but the report text below and the other tests spell out
    // 47, or 46 with one table failing. Adding a table to the schema means changing those numbers
    // too.
    EXPECT_EQ(result.tablesCopied, int(tables().size()));
    EXPECT_EQ(backupReport(result), QStringLiteral("Копирование завершено. Скопировано 47 таблиц."));
    EXPECT_TRUE(QFile::exists(localDatabaseFile(archive_.path())));
    // Nothing of the work in progress is left beside the copy.
    EXPECT_EQ(QDir(archive_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("WinData.db")});

    // Three kinds of difference: rows gone, rows changed and a row too many. A restore that merely
    // inserted or updated rows would leave the extra TblUss row in place.
    engine().exec(QStringLiteral("DELETE FROM Employer"));
    engine().exec(QStringLiteral("UPDATE SysIni SET INIInt = 99"));
    engine().exec(QStringLiteral("INSERT INTO TblUss (InvNo, DepNo, Typ, EmployName) VALUES (6, 1, 1, 'X')"));
    // Shows that the changes took effect; otherwise a restore that did nothing would pass the
    // final check.
    ASSERT_NE(snapshot(engine()), before);

    // One entry per call of the observer, with 3 of 47 packed as 347. The check below is on the
    // number of calls, one for each table.
    std::vector<int> steps;
    BackupObserver observer;
    observer.step = [&](int done, int total) { steps.push_back(done * 100 + total); };
    const RestoreResult restored = restoreDatabase(engine(), archive_.path(), observer);
    EXPECT_EQ(restored.tables, 47);
    EXPECT_EQ(restored.rows, before.size());
    EXPECT_EQ(steps.size(), 47u);
    EXPECT_EQ(snapshot(engine()), before);
}

VELARIS_DB_TEST_P(BackupTest, CopyIsOneSnapshotWhileOthersWrite)
{
    // A colleague adds an employee (table 10) once the backup has read table 1 from the
    // server, or, on SQLite, once the whole file was copied and its tables are checked.
    auto colleague = openSecondEngine();
    // The callback runs inside backupDatabase, so the colleague's insert falls at a fixed point of
    // the copy, without threads or waiting.
    BackupObserver observer;
    observer.status = [&](const QString& status) {
        // The first text comes from the server copy, the second from the check of a copied SQLite
        // file. If neither matched, the insert would not happen, which the count in the working
        // database below would reveal.
        if (status == QStringLiteral("Копируется таблица Clients") ||
            status == QStringLiteral("Проверяется таблица Clients"))
            colleague->exec(QStringLiteral("INSERT INTO Employer (EmployName) VALUES ('Позднев')"));
    };
    // The test depends on the table order: Clients must come before Employer, or the new row would
    // be written after Employer had been read and its absence from the copy would show nothing.
    ASSERT_EQ(QString::fromLatin1(tables()[2].name), QStringLiteral("Clients"));
    ASSERT_TRUE(backupDatabase(engine(), archive_.path(), observer).complete());
    // The row did reach the working database, so the zero found in the archive comes from the
    // snapshot and not from an insert that failed to happen.
    EXPECT_EQ(engine().scalar(QStringLiteral("SELECT COUNT(*) FROM Employer WHERE EmployName = 'Позднев'")).toInt(), 1);

    ConnectionTarget t;
    t.path = archive_.path();
    Engine archive(t);
    archive.open();
    EXPECT_EQ(archive.scalar(QStringLiteral("SELECT COUNT(*) FROM Employer WHERE EmployName = 'Позднев'")).toInt(), 0)
        << "the copy mixes rows written after the backup began";
    // Both earlier employees are there, so the zero above is not due to an empty table.
    EXPECT_EQ(archive.scalar(QStringLiteral("SELECT COUNT(*) FROM Employer")).toInt(), 2);
}

VELARIS_DB_TEST_P(BackupTest, WrongArchiveLeavesWorkingDatabaseUntouched)
{
    const QStringList before = snapshot(engine());

    // Checks the refusal and its effect together: the message must contain the fragment, and the
    // database must still equal the snapshot taken at the start. A restore that changed rows and
    // then threw would fail the second check.
    auto expectRefused = [&](const QString& dir, const QString& fragment) {
        try {
            restoreDatabase(engine(), dir);
            ADD_FAILURE() << "restore from " << dir.toStdString() << " was accepted";
        } catch (const UserError& e) {
            EXPECT_TRUE(e.text().contains(fragment)) << e.text().toStdString();
        }
        EXPECT_EQ(snapshot(engine()), before);
    };

    expectRefused(QString(), QStringLiteral("Не задан директорий архивации"));
    // An empty directory: refused, and no empty database is left behind in it.
    QTemporaryDir empty;
    expectRefused(empty.path(), QStringLiteral("нет резервной копии"));
    // SQLite creates a missing file when it is opened, so a restore that opened the archive before
    // looking for the file would leave one here.
    EXPECT_TRUE(QDir(empty.path()).isEmpty());

    // A copy that lacks a table.
    ASSERT_TRUE(backupDatabase(engine(), archive_.path()).complete());
    {
        // First the same copy with another value in its version row, which must be refused with
        // that value in the message. The inner block closes the archive connection before the
        // restore opens the file.
        ConnectionTarget t;
        t.path = archive_.path();
        Engine archive(t);
        archive.open();
        archive.exec(QStringLiteral("UPDATE SysIni SET INIInt = 2046 WHERE INIItem = :k"),
                     {{"k", QStringLiteral("Версия")}});
    }
    expectRefused(archive_.path(), QStringLiteral("2046"));
    {
        ConnectionTarget t;
        t.path = archive_.path();
        Engine archive(t);
        archive.open();
        // The version is put back before the table is dropped, so that the next refusal can come
        // from the missing table alone.
        archive.exec(QStringLiteral("UPDATE SysIni SET INIInt = 2045 WHERE INIItem = :k"),
                     {{"k", QStringLiteral("Версия")}});
        archive.exec(QStringLiteral("DROP TABLE Paymnt"));
    }
    // Unlike OffWhs, which an older backup may lack, a missing Paymnt makes the archive unusable.
    expectRefused(archive_.path(), QStringLiteral("нет таблицы Paymnt"));
}

VELARIS_DB_TEST_P(BackupTest, FailedTableDuringRestoreRollsBackEveryTable)
{
    ASSERT_TRUE(backupDatabase(engine(), archive_.path()).complete());
    // The archive is complete, but a row of TblUss (table 42) cannot go into the
    // working table: the tables before it were already replaced when the copy fails.
    {
        ConnectionTarget t;
        t.path = archive_.path();
        Engine archive(t);
        archive.open();
        archive.exec(QStringLiteral("INSERT INTO TblUss (InvNo, DepNo, Typ, EmployName) VALUES (7, 1, 1, :n)"),
                     {{"n", QString(60, QLatin1Char('x'))}});
    }
    // PostgreSQL refuses the 60 characters in VARCHAR(30) by itself; SQLite does not
    // check lengths, so a trigger refuses them.
    if (isLocal())
        engine().exec(QStringLiteral("CREATE TRIGGER short_name BEFORE INSERT ON TblUss "
                                     "WHEN length(NEW.EmployName) > 30 BEGIN SELECT RAISE(ABORT, 'too long'); END"));
    // Makes the working database differ from the archive in a table that is restored before
    // TblUss. The archive still holds the employee deleted here, so if the rollback missed
    // Employer, that row would come back and the last comparison would fail.
    engine().exec(QStringLiteral("DELETE FROM Employer WHERE Department = 2"));
    const QStringList before = snapshot(engine());

    try {
        restoreDatabase(engine(), archive_.path());
        ADD_FAILURE() << "restore accepted a row the working table refuses";
    } catch (const UserError& e) {
        // The table name proves that the restore got as far as TblUss and was not refused earlier
        // for another reason.
        EXPECT_TRUE(e.text().startsWith(QStringLiteral("Не могу восстановить таблицу TblUss")))
            << e.text().toStdString();
    }
    EXPECT_EQ(snapshot(engine()), before);
}

VELARIS_DB_TEST_P(BackupTest, RestoreMakesAMissingWorkingTableAnew)
{
    // A row in the table to be dropped, so that making the table anew without its contents is not
    // enough to pass.
    engine().exec(QStringLiteral("INSERT INTO Paymnt (InvNo, DepNo, PDate, Amnt) VALUES (3, 1, :d, 12.5)"),
                  {{"d", QDateTime(QDate(2025, 3, 1), QTime(9, 0))}});
    const QStringList before = snapshot(engine());
    ASSERT_TRUE(backupDatabase(engine(), archive_.path()).complete());
    // Dropped after the backup, so the archive is complete. Dropped before it, the table would
    // make the backup itself fail, as in FailedBackupKeepsThePreviousCopy.
    engine().exec(QStringLiteral("DROP TABLE Paymnt"));
    restoreDatabase(engine(), archive_.path());
    EXPECT_EQ(snapshot(engine()), before);
}

// A backup made before the stock offcuts were kept has no OffWhs: it restores, with
// the offcuts left empty.
VELARIS_DB_TEST_P(BackupTest, OlderBackupWithoutOffcutsRestoresThemEmpty)
{
    // SetUp writes nothing to OffWhs, so this snapshot already describes the result wanted at the
    // end: all other rows present and no offcuts.
    const QStringList before = snapshot(engine());
    ASSERT_TRUE(backupDatabase(engine(), archive_.path()).complete());
    {
        ConnectionTarget t;
        t.path = archive_.path();
        Engine archive(t);
        archive.open();
        archive.exec(QStringLiteral("DROP TABLE OffWhs"));
    }
    // Without a row here an untouched OffWhs would look the same as one that the restore emptied.
    engine().exec(QStringLiteral("INSERT INTO OffWhs (WhsNo, Artikl, Len, Qty) VALUES (1, 'KV70-R', 900, 2)"));
    engine().exec(QStringLiteral("DELETE FROM Employer"));

    const RestoreResult restored = restoreDatabase(engine(), archive_.path());
    // The table absent from the archive is counted as well, since it is restored as empty.
    EXPECT_EQ(restored.tables, 47);
    EXPECT_EQ(snapshot(engine()), before);
    EXPECT_EQ(engine().rowCount(QStringLiteral("OffWhs")), 0);
}

VELARIS_DB_TEST_P(BackupTest, FailedBackupKeepsThePreviousCopy)
{
    ASSERT_TRUE(backupDatabase(engine(), archive_.path()).complete());
    const QString copy = localDatabaseFile(archive_.path());
    const QByteArray previous = fileHash(copy);
    // An unreadable copy gives an empty hash, and comparing two of those later would pass without
    // proof.
    ASSERT_FALSE(previous.isEmpty());

    engine().exec(QStringLiteral("DROP TABLE Paymnt"));
    const BackupResult result = backupDatabase(engine(), archive_.path());
    EXPECT_FALSE(result.complete());
    // 47 less the dropped one: the backup goes on past a table it cannot read and reports it,
    // instead of stopping there. The result is still incomplete and does not replace the earlier
    // copy.
    EXPECT_EQ(result.tablesCopied, 46);
    ASSERT_EQ(result.failedTables.size(), 1);
    EXPECT_TRUE(result.failedTables[0].startsWith(QStringLiteral("Paymnt")));
    EXPECT_TRUE(backupReport(result).startsWith(QStringLiteral("Резервная копия не создана")));
    EXPECT_EQ(fileHash(copy), previous);
    EXPECT_EQ(QDir(archive_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("WinData.db")});
}

// A plain test with its own local database, because the directory is refused in the same way
// whatever the driver; it runs once and not for each driver.
TEST(BackupArchiveDir, MissingOrUncreatableDirectoryIsRefused)
{
    ConnectionTarget t;
    QTemporaryDir database, dir;
    t.path = database.path();
    // Declared after the temporary directories, so it is destroyed first and its connection closes
    // before the database directory is removed.
    Engine engine(t);
    engine.open();
    try {
        // A name of nothing but spaces counts as no directory and gives the same message as an
        // empty one.
        backupDatabase(engine, QStringLiteral("  "));
        ADD_FAILURE();
    } catch (const UserError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("Не задан директорий архивации"));
    }
    // An ordinary file stands where a parent directory is needed, so creating file/arc fails
    // whatever rights the user running the test has.
    QFile blocker(dir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString under = dir.filePath(QStringLiteral("file/arc"));
    try {
        backupDatabase(engine, under);
        ADD_FAILURE();
    } catch (const UserError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("Не могу создать директорий ") + under);
    }
}

// A damaged archive keeps whatever was written into it; the restore refuses a value
// that does not fit its column and leaves the working database as it was.
VELARIS_DB_TEST_P(BackupTest, ArchiveValuesThatDoNotFitTheirColumnsChangeNothing)
{
    const QStringList before = snapshot(engine());
    // SQLite columns do not enforce their declared types or lengths, so the archive accepts these
    // statements. They put text into an integer column, a whole number too large for its column,
    // text into an amount, and 5000 letters into an article. Each message must name the field
    // concerned.
    const struct {
        const char* damage;
        const char* message;
    } cases[] = {
        {"INSERT INTO Invoices (InvNum, Department) VALUES ('сорок', 1)", "поле InvNum"},
        {"INSERT INTO Invoices (InvNum, Department) VALUES (1, 40000)", "поле Department"},
        {"INSERT INTO Invoices (InvNum, Department, Amount) VALUES (2, 1, 'много')", "поле Amount"},
        {"INSERT INTO TypeProf (Artikl) VALUES (printf('%.5000c', 'A'))", "поле Artikl"},
    };
    for (const auto& c : cases) {
        // A new archive for each case, so the damage of one does not remain to be reported in the
        // next.
        QTemporaryDir archive;
        ASSERT_TRUE(backupDatabase(engine(), archive.path()).complete());
        {
            Engine damaged(ConnectionTarget::parse(archive.path()));
            damaged.open();
            damaged.exec(QString::fromUtf8(c.damage));
        }
        try {
            restoreDatabase(engine(), archive.path());
            ADD_FAILURE() << c.damage;
        } catch (const UserError& e) {
            EXPECT_TRUE(e.text().contains(QString::fromUtf8(c.message))) << e.text().toStdString();
            // The message promises that the data are unchanged; the snapshot below checks that the
            // promise holds.
            EXPECT_TRUE(e.text().contains(QStringLiteral("Данные рабочей базы данных не изменены")));
        }
        EXPECT_EQ(snapshot(engine()), before) << c.damage;
    }
}

// A copy written over the live file would lose the other programs' commits, the
// indexes and the journal: the database directory itself, however it is named, is
// refused before anything is touched.
VELARIS_DB_TEST_P(BackupTest, ArchiveDirectoryIsNotTheDatabaseDirectory)
{
    if (!isLocal())
        GTEST_SKIP() << "a server database has no directory";
    const QString db = databaseDirectory();
    QTemporaryDir links;
    const QString link = links.filePath(QStringLiteral("link"));
    // A symbolic link gives the same directory a path with no text in common with the original, so
    // comparing path strings would not recognise it.
    ASSERT_TRUE(QFile::link(db, link));
    const QString parentLink = links.filePath(QStringLiteral("parent"));
    ASSERT_TRUE(QFile::link(QFileInfo(db).absolutePath(), parentLink));
    const QString inside = db + QStringLiteral("/arc");
    // Must exist before the list is used: the entry ending in /.. can be resolved to the database
    // directory only through a real subdirectory.
    ASSERT_TRUE(QDir().mkpath(inside));
    const QStringList refused{db,
                              db + QStringLiteral("/"),
                              link,
                              link + QStringLiteral("/"),
                              inside + QStringLiteral("/.."),
                              parentLink + QLatin1Char('/') + QFileInfo(db).fileName(),
                              db + QStringLiteral("/../") + QFileInfo(db).fileName()};
    const QStringList files = QDir(db).entryList(QDir::Files | QDir::Hidden);
    // The write-ahead log is present while the database is open in this mode. Checking it now
    // gives meaning to the later comparison of file lists, where a lost log would show.
    ASSERT_TRUE(files.contains(QStringLiteral("WinData.db-wal"))) << files.join(' ').toStdString();
    const QStringList before = snapshot(engine());
    for (const QString& dir : refused) {
        // Both directions are tried on each spelling: 0 makes a backup, 1 a restore.
        for (int restore = 0; restore < 2; ++restore) {
            try {
                if (restore)
                    restoreDatabase(engine(), dir);
                else
                    backupDatabase(engine(), dir);
                ADD_FAILURE() << dir.toStdString() << " accepted";
            } catch (const UserError& e) {
                EXPECT_TRUE(e.text().contains(QStringLiteral("совпадает с директорием базы данных")))
                    << e.text().toStdString();
            }
        }
    }
    EXPECT_EQ(QDir(db).entryList(QDir::Files | QDir::Hidden), files);
    EXPECT_EQ(snapshot(engine()), before);
    // A database file replaced by a plain copy could have come back with another journal mode.
    EXPECT_EQ(engine().scalar(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
    // The usual "ARC" inside the database directory, also through a link, holds a file of its own.
    for (const QString& dir : {inside, link + QStringLiteral("/ARC")}) {
        // A subdirectory is allowed, since its WinData.db is a different file from the live one.
        // Where file names are case-sensitive, ARC does not exist yet and the backup has to create
        // it.
        ASSERT_TRUE(backupDatabase(engine(), dir).complete()) << dir.toStdString();
        EXPECT_EQ(restoreDatabase(engine(), dir).tables, 47);
    }
    EXPECT_EQ(snapshot(engine()), before);
    EXPECT_TRUE(QFileInfo::exists(db + QStringLiteral("/WinData.db-wal")));
}

VELARIS_DB_TEST_P(BackupTest, SecondBackupIntoOneArchiveIsRefusedWhileTheFirstRuns)
{
    ASSERT_TRUE(backupDatabase(engine(), archive_.path()).complete());
    const QByteArray previous = fileHash(localDatabaseFile(archive_.path()));
    // Another program's run holds the lock.
    QLockFile running(archive_.filePath(QStringLiteral(".velaris-backup.lock")));
    // A timeout of 0 means no waiting. The lock is held by this test in place of another program,
    // under the file name that the backup itself uses.
    ASSERT_TRUE(running.tryLock(0));
    try {
        backupDatabase(engine(), archive_.path());
        ADD_FAILURE();
    } catch (const UserError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("уже создается резервная копия"))) << e.text().toStdString();
    }
    EXPECT_EQ(fileHash(localDatabaseFile(archive_.path())), previous);
    // Releasing the lock also removes its file, so the next backup can start and the directory
    // listing below is not disturbed.
    running.unlock();
    // A staging directory left by a killed run is cleared by the next one.
    ASSERT_TRUE(QDir().mkpath(archive_.filePath(QStringLiteral(".velaris-backup-dead00"))));
    ASSERT_TRUE(backupDatabase(engine(), archive_.path()).complete());
    EXPECT_EQ(QDir(archive_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("WinData.db")});
    // It holds the password hashes: the owner's alone.
    EXPECT_FALSE(QFile::permissions(localDatabaseFile(archive_.path())) &
                 (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther));
}

// Three programs backing up into one archive at once: each either finishes or is
// refused in Russian, and the archive ends whole.
VELARIS_DB_TEST_P(BackupTest, ConcurrentBackupsLeaveOneWholeArchive)
{
    // The overlap depends on timing, so it is tried three times; from the second round on there is
    // already a copy to replace.
    for (int round = 0; round < 3; ++round) {
        QProcess runs[3];
        for (QProcess& p : runs)
            test::startCli(p, {QStringLiteral("backup"), QStringLiteral("--db"), databaseArgument(),
                               QStringLiteral("--to"), archive_.path()});
        // All three processes are started before the first is waited for; waiting inside the
        // starting loop would run them one after another.
        int finished = 0;
        for (QProcess& p : runs) {
            const test::CliRun r = test::finishCli(p);
            if (r.code == 0)
                ++finished;
            else
                EXPECT_TRUE(r.err.contains(QStringLiteral("уже создается резервная копия"))) << r.err.toStdString();
        }
        // How many finish varies: runs that do not overlap may all succeed, while overlapping ones
        // are refused. At least one must get through, and the archive is checked after all have
        // ended, when nobody is writing to it.
        EXPECT_GE(finished, 1);
        checkArchive(engine(), archive_.path());
    }
}

} // namespace

// Supplies the drivers for the parameterised tests of the fixture; BackupArchiveDir is a plain
// test and does not depend on it.
INSTANTIATE_DB_SUITE(BackupTest);
