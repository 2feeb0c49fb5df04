// velaris-cli on both drivers where commands should fail: a newer database is not
// written by any writing command, only init creates, a department that does not exist
// gets no schemes, commands that only read change no byte, and a picture that cannot
// be written whole fails.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "db/bootstrap.h"
#include "db/settings.h"
#include "support/cli_run.h"
#include "support/db_fixture.h"

using namespace velaris;
using velaris::test::runCli;

namespace {

// An unreadable file gives an empty array instead of a hash; the restore check below uses this to
// make sure that the archive exists.
QByteArray hashOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)
                                       : QByteArray();
}

class CliDatabaseTest : public test::DbTest {
protected:
    // A database with the demo catalogue and schemes, closed for the tool.
    void SetUp() override
    {
        DbTest::SetUp();
        // A skip or a failed ASSERT in the base SetUp leaves just that function, so it has to be
        // asked for here before the engine is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        createSchema();
        // The tool opens the same database itself, so the test keeps no connection open while it
        // runs.
        engine().close();
        const test::CliRun demo = cli({"demo"});
        ASSERT_EQ(demo.code, 0) << demo.err.toStdString();
    }
    // Puts "--db" and the database between the two lists: {"backup"} with {"--to", dir} runs as
    // backup, --db and the database, then --to and dir.
    test::CliRun cli(QStringList args, const QStringList& more = {})
    {
        args << "--db" << databaseArgument() << more;
        return runCli(args);
    }
    int count(const QString& sql)
    {
        engine().open();
        const int n = engine().scalar(sql).toInt();
        engine().close();
        return n;
    }
    const QStringList product{"--invoice", "0", "--department", "1", "--product", "1"};
};

VELARIS_DB_TEST_P(CliDatabaseTest, EveryWritingCommandRefusesANewerDatabase)
{
    QTemporaryDir archive;
    // The archive is made while the version is still the tool's own, so the later restore has a
    // usable source and is refused because of the database it would overwrite.
    ASSERT_EQ(cli({"backup"}, {"--to", archive.path()}).code, 0);
    engine().open();
    engine().exec(QStringLiteral("UPDATE SysIni SET INIInt=2046 WHERE INIItem=:k"), {{"k", db::key::Version}});
    engine().close();
    const int specs = count(QStringLiteral("SELECT COUNT(*) FROM OrdSpec"));
    const int schemes = count(QStringLiteral("SELECT COUNT(*) FROM InvSpec"));
    for (const QStringList& args : {QStringList{"calc"} + product, QStringList{"demo"}, QStringList{"check"},
                                    QStringList{"restore", "--from", archive.path()}}) {
        const test::CliRun r = cli(args);
        EXPECT_EQ(r.code, 1) << args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("У вас старая версия программы!"))) << r.err.toStdString();
    }
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM OrdSpec")), specs);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM InvSpec")), schemes);
    // A restore that went ahead would also bring back the older version number from the archive,
    // so the 2046 must still be there.
    EXPECT_EQ(count(QStringLiteral("SELECT INIInt FROM SysIni WHERE INIItem='Версия'")), 2046);
    // Reading it is harmless.
    const test::CliRun version = cli({"version"});
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.out.trimmed(), QStringLiteral("2046"));
}

VELARIS_DB_TEST_P(CliDatabaseTest, DemoOfADepartmentThatDoesNotExistWritesNothing)
{
    const test::CliRun r = cli({"demo"}, {"--department", "7"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Отдела 7 нет в базе данных"))) << r.err.toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM InvSpec WHERE Department=7")), 0);
}

VELARIS_DB_TEST_P(CliDatabaseTest, CommandsThatOnlyReadChangeNoByte)
{
    if (!isLocal())
        GTEST_SKIP() << "the server keeps no file of ours";
    const QString file = databaseDirectory() + QStringLiteral("/WinData.db");
    engine().open();
    // In WAL mode SQLite may copy its log into the main file when the last connection closes,
    // which would change bytes although no command wrote anything. The mode is kept in the file,
    // so it has to be changed before the first hash is taken.
    engine().exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
    engine().close();
    const QByteArray before = hashOf(file);
    QTemporaryDir out;
    const QStringList picture{"--out", out.filePath("p.png")};
    for (const QStringList& args :
         {QStringList{"version"}, QStringList{"show"} + product, QStringList{"calc", "--no-save"} + product,
          QStringList{"picture"} + product + picture, QStringList{"backup", "--to", out.filePath("arc")}}) {
        const test::CliRun r = cli(args);
        EXPECT_EQ(r.code, 0) << args.join(' ').toStdString() << r.err.toStdString();
        // Compared after each command, so a failure names the one that touched the file. The
        // backup comes last and leaves the archive used below.
        EXPECT_EQ(hashOf(file), before) << args.join(' ').toStdString();
    }
    // The restore leaves the archive it reads as it was.
    const QString archive = out.filePath("arc/WinData.db");
    const QByteArray copy = hashOf(archive);
    // Two empty results would compare equal, so a missing archive has to stop the test here.
    ASSERT_FALSE(copy.isEmpty());
    const test::CliRun restore = cli({"restore", "--from", out.filePath("arc")});
    EXPECT_EQ(restore.code, 0) << restore.err.toStdString();
    EXPECT_EQ(hashOf(archive), copy);
}

TEST(CliDatabase, OnlyInitCreatesADatabase)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath("firm");
    for (const QStringList& args :
         {QStringList{"version", "--db", missing}, QStringList{"check", "--db", missing},
          QStringList{"demo", "--db", missing}, QStringList{"backup", "--db", missing, "--to", dir.filePath("arc")}}) {
        const test::CliRun r = runCli(args);
        EXPECT_EQ(r.code, 1) << args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("Не найден директорий"))) << r.err.toStdString();
    }
    ASSERT_TRUE(QDir().mkpath(missing));
    const test::CliRun version = runCli({"version", "--db", missing});
    EXPECT_EQ(version.code, 1);
    EXPECT_TRUE(version.err.contains(QStringLiteral("Не найдена база данных"))) << version.err.toStdString();
    // Hidden entries are listed too, so a stray empty database or side file would be seen.
    EXPECT_EQ(QDir(missing).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{});
    EXPECT_EQ(runCli({"init", "--db", missing, "--employee", "Иванов"}).code, 0);
    EXPECT_EQ(runCli({"version", "--db", missing}).out.trimmed(), QString::number(db::SchemaVersion));
}

// A refused file: the Russian reason only, no English text of Qt's on the terminal.
TEST(CliDatabase, QtWarningsStayOffTheTerminal)
{
    QTemporaryDir dir;
    {
        // The block closes this engine before the tool opens the file. What remains is a valid
        // SQLite database with a table foreign to Velaris.
        db::Engine other(db::ConnectionTarget::parse(dir.path()));
        other.open(db::OpenMode::Create);
        other.exec(QStringLiteral("CREATE TABLE Notes (x INTEGER)"));
    }
    const test::CliRun r = runCli({"version", "--db", dir.path()});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("не является базой данных Velaris"))) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains(QStringLiteral("QSqlDatabasePrivate"))) << r.err.toStdString();
}

// A device that takes only the first half kilobyte: the picture fails and no partial file stays.
VELARIS_DB_TEST_P(CliDatabaseTest, PictureThatCannotBeWrittenWholeFails)
{
    if (isLocal()) { // a WAL database needs a shared-memory file larger than the limit
        engine().open();
        engine().exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
        engine().close();
    }
    QTemporaryDir out;
    const QString png = out.filePath("window.png");
    // This local name hides the fixture's cli(), so the later run calls runCli directly.
    const QString cli = QCoreApplication::applicationDirPath() + QStringLiteral("/velaris-cli");
    QStringList args{"picture", "--db", databaseArgument(), "--out", png};
    args << product;
    QProcess p;
    // sh takes the word after the script as $0, the tool, and the rest as "$@". The size limit and
    // the ignored XFSZ signal both survive exec. Without the trap the signal would end the tool at
    // the limit; ignored, the write fails with an error that the tool can report.
    p.start(QStringLiteral("/bin/sh"),
            QStringList{QStringLiteral("-c"), QStringLiteral("ulimit -f 1; trap '' XFSZ; exec \"$0\" \"$@\""), cli} +
                args);
    const test::CliRun r = test::finishCli(p);
    EXPECT_EQ(r.code, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("Не могу записать файл"))) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(png));
    // The same arguments succeed without the limit, so the limit alone caused the failure.
    EXPECT_EQ(runCli(args).code, 0);
    // Over 1024 bytes is more than twice the half kilobyte allowed above: the first run could not
    // have fitted the whole picture.
    EXPECT_GT(QFileInfo(png).size(), 1024);
}

} // namespace

INSTANTIATE_DB_SUITE(CliDatabaseTest);
