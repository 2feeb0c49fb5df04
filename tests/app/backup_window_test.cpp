// Backup and restore from the main window's menu on both drivers: the messages of a
// finished, a refused and a failed run, the two confirmations of a restore, and the
// start-up check and log-on that follow it.
#include "app/main_form.h"

#include "db/backup.h"
#include "db/main_data.h"
#include "platform/messages.h"
#include "platform/registry.h"
#include "support/db_fixture.h"

#include <QFileInfo>
#include <QTemporaryDir>

using namespace velaris;
using namespace velaris::app;

namespace {

// Drives the real main window against a test database, with messages recorded and the start-up
// steps replaced by stubs. The form works on a second engine, while the tests change and count
// rows through the fixture's own, so results are seen from outside the session under test.
class BackupWindowTest : public test::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A skip or fatal failure in the base SetUp() returns only from that function, so it has
        // to be checked before the database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        createSchema(QStringLiteral("Иванов И.И."));
        data = std::make_unique<db::TMainData>(messages);
        data->connect(openSecondEngine());
        data->loadRunTimeValues();
        data->employee = QStringLiteral("Иванов И.И.");
        ASSERT_TRUE(data->loadRights());
        // Needs the registry of `data`, so it cannot come before that object is created.
        setArchive(archive.path());
        form = std::make_unique<TMainForm>(*data);
        // The three stubs succeed without any dialog and note their names in `steps`, which lets a
        // test compare both the set of steps and their order.
        form->setStartupCheck([this] {
            steps << QStringLiteral("check");
            return true;
        });
        form->setLogOnDialog([this] {
            steps << QStringLiteral("logon");
            return true;
        });
        form->setDatabaseCheck([this] {
            steps << QStringLiteral("check mode");
            return true;
        });
        // Updates the commands once everything is set up; trigger() insists on an enabled action.
        form->updateCommands();
    }

    void setArchive(const QString& dir)
    {
        data->registry().writeText(Hive::Machine, QString::fromLatin1(reg::ArchivePath), dir);
    }

    // The prepared schema holds one employee, so 1 means the initial state and 2 means the extra
    // row is present.
    int employees() { return engine().scalar(QStringLiteral("SELECT COUNT(*) FROM Employer")).toInt(); }

    // The caption must match the menu text exactly, including the "&". A failed ASSERT leaves only
    // this helper, and the calling test goes on.
    void trigger(const char* caption)
    {
        QAction* a = form->findAction(QString::fromUtf8(caption));
        ASSERT_NE(a, nullptr) << caption;
        ASSERT_TRUE(a->isEnabled()) << caption;
        a->trigger();
    }

    // The order of the members matters: destruction runs backwards, so the form goes before the
    // data it refers to, and the data before the messages.
    RecordingMessages messages;
    QTemporaryDir archive;
    std::unique_ptr<db::TMainData> data;
    std::unique_ptr<TMainForm> form;
    QStringList steps;
};

VELARIS_DB_TEST_P(BackupWindowTest, BackupFromTheMenuReportsTheCopiedTables)
{
    trigger("&Создание резервной копии");
    // The table count is part of the expected text, here and in the restore test, so both follow a
    // change in the number of copied tables.
    EXPECT_EQ(messages.shown, QStringList{QStringLiteral("Копирование завершено. Скопировано 47 таблиц.")});
    EXPECT_TRUE(QFileInfo(db::localDatabaseFile(archive.path())).isFile());
}

VELARIS_DB_TEST_P(BackupWindowTest, BackupWithoutArchiveDirectoryFails)
{
    setArchive(QString());
    trigger("&Создание резервной копии");
    EXPECT_EQ(messages.shown, QStringList{QStringLiteral("Не задан директорий архивации")});
    // The batch run shows nothing and reports the failure through its result.
    messages.shown.clear();
    EXPECT_FALSE(form->runBackup(true));
    EXPECT_TRUE(messages.shown.isEmpty());
    // The same batch call succeeds once the directory is back, which ties the failure above to the
    // missing path.
    setArchive(archive.path());
    EXPECT_TRUE(form->runBackup(true));
    EXPECT_TRUE(messages.shown.isEmpty());
}

VELARIS_DB_TEST_P(BackupWindowTest, ArchiveInTheDatabaseDirectoryIsRefusedInRussian)
{
    // The local driver alone has a database directory that the archive could coincide with.
    if (!isLocal())
        GTEST_SKIP() << "a server database has no directory";
    setArchive(databaseDirectory());
    trigger("&Создание резервной копии");
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown[0].contains(QStringLiteral("совпадает с директорием базы данных")))
        << messages.shown[0].toStdString();
    // The write-ahead log of the live database must still be there after the refusal.
    EXPECT_TRUE(QFileInfo::exists(databaseDirectory() + QStringLiteral("/WinData.db-wal")));
}

// The backup is taken with one employee and a second is added afterwards, so the count tells
// whether the restore ran: 2 before it, 1 after it.
VELARIS_DB_TEST_P(BackupWindowTest, RestoreAsksTwiceThenReplacesAndChecksAgain)
{
    ASSERT_TRUE(form->runBackup(true));
    engine().exec(QStringLiteral("INSERT INTO Employer (EmployName) VALUES ('Лишний')"));
    ASSERT_EQ(employees(), 2);

    // Yes to the first question and no to the second must leave the data and the session alone.
    messages.script({true, false});
    trigger("Восстановление данных из резервной копии");
    EXPECT_EQ(messages.asked,
              QStringList({QStringLiteral("Восстановить данные из архива?"),
                           QStringLiteral("Данные из текущей базы данных будут утеряны!\nВы  уверены, что хотите "
                                          "восстановить данные из архива?")}));
    EXPECT_EQ(employees(), 2);
    EXPECT_TRUE(steps.isEmpty());

    messages.script({true, true});
    trigger("Восстановление данных из резервной копии");
    EXPECT_EQ(employees(), 1);
    // One message in all: the batch backup at the start and the cancelled restore showed none.
    EXPECT_EQ(messages.shown, QStringList{QStringLiteral("Копирование завершено. Скопировано 47 таблиц.")});
    // After the data is replaced the session starts over: start-up check, then log-on, then the
    // database check.
    EXPECT_EQ(steps, QStringList({QStringLiteral("check"), QStringLiteral("logon"), QStringLiteral("check mode")}));
}

VELARIS_DB_TEST_P(BackupWindowTest, RestoreFromAnEmptyDirectoryChangesNothing)
{
    QTemporaryDir empty;
    setArchive(empty.path());
    // Both questions are answered yes, so the missing copy is what stops the restore.
    messages.script({true, true});
    trigger("Восстановление данных из резервной копии");
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown[0].contains(QStringLiteral("нет резервной копии"))) << messages.shown[0].toStdString();
    EXPECT_EQ(employees(), 1);
    EXPECT_TRUE(steps.isEmpty()) << "a refused restore leaves the session as it was";
}

VELARIS_DB_TEST_P(BackupWindowTest, RestoreWaitsForClosedDocuments)
{
    form->addChildWindow(new QWidget);
    trigger("Восстановление данных из резервной копии");
    // The open child window is noticed before the first confirmation, so no question is recorded.
    EXPECT_TRUE(messages.asked.isEmpty());
    EXPECT_EQ(messages.shown,
              QStringList{QStringLiteral("Перед восстановлением данных Вы должны закрыть все документы")});
}

} // namespace

INSTANTIATE_DB_SUITE(BackupWindowTest);
