// How a connection may touch the database: a file that is not a Velaris database is
// refused unchanged, a read-only connection writes nothing and keeps the journal
// mode, only a creating one makes a missing database, and a new file is the owner's.
#include "db/engine.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "support/db_fixture.h"

using namespace velaris;
using namespace velaris::db;

namespace {

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Byte 18 of an SQLite header: 1 for a rollback journal, 2 for WAL.
int journalByte(const QString& path) { return bytesOf(path).mid(18, 1).toHex().toInt(nullptr, 16); }

ConnectionTarget local(const QString& dir) { return ConnectionTarget::parse(dir); }

TEST(EngineOpen, FilesThatAreNotVelarisDatabasesAreRefusedUnchanged)
{
    // An SQLite file of some other program.
    QTemporaryDir other;
    {
        Engine e(local(other.path()));
        e.open(OpenMode::Create);
        e.exec(QStringLiteral("CREATE TABLE Notes (x INTEGER)"));
    }
    const QByteArray foreignDb = bytesOf(other.filePath("WinData.db"));
    const struct {
        QByteArray content;
        OpenMode mode;
    } cases[] = {
        {QByteArray(), OpenMode::Existing},
        {QByteArray(), OpenMode::ReadOnly},
        {QByteArray("Счет 17: окно 1200 x 1400\n"), OpenMode::Create},
        {QByteArray("Счет 17: окно 1200 x 1400\n"), OpenMode::Existing},
        {QByteArray("Счет 17: окно 1200 x 1400\n"), OpenMode::ReadOnly},
        {foreignDb, OpenMode::Existing},
        {foreignDb, OpenMode::ReadOnly},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        const QString file = dir.filePath("WinData.db");
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.content);
        f.close();
        Engine e(local(dir.path()));
        try {
            e.open(c.mode);
            ADD_FAILURE() << c.content.left(20).toStdString() << " opened in mode " << int(c.mode);
        } catch (const DbError& error) {
            EXPECT_TRUE(error.text().contains(QStringLiteral("не является базой данных Velaris")))
                << error.text().toStdString();
        }
        EXPECT_EQ(bytesOf(file), c.content) << int(c.mode);
        // Reading a WAL database leaves its shared-memory files.
        if (c.content != foreignDb) {
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"WinData.db"});
        }
    }
}

TEST(EngineOpen, OnlyCreateMakesAMissingDatabaseAndItIsTheOwnersAlone)
{
    QTemporaryDir dir;
    for (OpenMode mode : {OpenMode::Existing, OpenMode::ReadOnly}) {
        Engine e(local(dir.path()));
        EXPECT_THROW(e.open(mode), DbError);
        EXPECT_FALSE(QFile::exists(dir.filePath("WinData.db")));
    }
    Engine e(local(dir.path()));
    e.open(OpenMode::Create);
    e.exec(QStringLiteral("CREATE TABLE SysIni (INIItem VARCHAR(40))"));
    e.exec(QStringLiteral("INSERT INTO SysIni VALUES ('Версия')"));
    const auto owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    for (const char* name : {"WinData.db", "WinData.db-wal", "WinData.db-shm"}) {
        ASSERT_TRUE(QFile::exists(dir.filePath(name))) << name;
        EXPECT_EQ(QFile::permissions(dir.filePath(name)) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser), owner)
            << name;
    }
}

TEST(EngineOpen, ReadOnlyWritesNothingAndKeepsTheJournalMode)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("WinData.db");
    {
        Engine e(local(dir.path()));
        e.open(OpenMode::Create);
        e.exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
        e.exec(QStringLiteral("CREATE TABLE SysIni (INIItem VARCHAR(40))"));
        e.exec(QStringLiteral("INSERT INTO SysIni VALUES ('Версия')"));
    }
    const QByteArray before = bytesOf(file);
    ASSERT_EQ(journalByte(file), 1);
    {
        Engine e(local(dir.path()));
        e.open(OpenMode::ReadOnly);
        EXPECT_EQ(e.rowCount(QStringLiteral("SysIni")), 1);
        EXPECT_THROW(e.exec(QStringLiteral("INSERT INTO SysIni VALUES ('x')")), DbError);
    }
    EXPECT_EQ(bytesOf(file), before);
    // A writing connection makes it WAL, as every writer expects.
    Engine e(local(dir.path()));
    e.open(OpenMode::Existing);
    EXPECT_EQ(journalByte(file), 2);
}

using EngineOpenDbTest = test::DbTest;

VELARIS_DB_TEST_P(EngineOpenDbTest, ReadOnlyConnectionCannotWrite)
{
    createSchema();
    Engine reader(target());
    reader.open(OpenMode::ReadOnly);
    EXPECT_GT(reader.rowCount(QStringLiteral("SysIni")), 0);
    EXPECT_THROW(reader.exec(QStringLiteral("DELETE FROM SysIni")), DbError);
    EXPECT_GT(engine().rowCount(QStringLiteral("SysIni")), 0);
}

} // namespace

INSTANTIATE_DB_SUITE(EngineOpenDbTest);
