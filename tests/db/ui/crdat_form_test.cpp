// The database dialog TCrDatForm driven through its controls, and the start-up check
// that shows it.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "db/bootstrap.h"
#include "db/bootstrap_startup.h"
#include "db/engine.h"
#include "db/main_data.h"
#include "db/ui/crdat_form.h"
#include "platform/messages.h"
#include "platform/registry.h"
#include "support/db_fixture.h"

using namespace velaris;
using namespace velaris::db;

namespace {

// Cyrillic cannot go through QTest::keyClicks.
void typeText(QLineEdit* edit, const QString& text)
{
    // Deleting the selection first makes the new text replace the old one; an empty text just
    // clears the field.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    // The character travels as the text of the key event, so the edit handles it as typed input,
    // unlike with setText.
    for (QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

// The fixture redirects the configuration and data folders to temporary directories, so the
// registry and the default database place start empty in each test. Most tests build a CrDatModel
// over registry_ and messages_, put a TCrDatForm on top and work its controls. They then look at
// the dialog result, the recorded messages, the registry values and the engine the model holds,
// which is null when the dialog was cancelled. The last but one test goes through startupCheck
// instead, with a callback in place of the dialog.
class CrDatFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(config_.isValid() && data_.isValid());
        savedConfig_ = qgetenv("VELARIS_CONFIG_DIR");
        savedData_ = qgetenv("XDG_DATA_HOME");
        qputenv("VELARIS_CONFIG_DIR", config_.path().toUtf8());
        qputenv("XDG_DATA_HOME", data_.path().toUtf8());
    }
    void TearDown() override
    {
        qputenv("VELARIS_CONFIG_DIR", savedConfig_);
        qputenv("XDG_DATA_HOME", savedData_);
    }
    // The place the dialog offers when the registry holds no path: the folder velaris under
    // XDG_DATA_HOME.
    QString defaultDir() const { return QDir(data_.path()).filePath(QStringLiteral("velaris")); }

    QTemporaryDir config_, data_;
    QByteArray savedConfig_, savedData_;
    // Texts are collected in shown in the order they appear, so tests can check them by index and
    // no message waits for a user.
    RecordingMessages messages_;
    Registry registry_;
};

TEST_F(CrDatFormTest, FirstStartCreatesTheDatabaseInTheDefaultPlace)
{
    CrDatModel model(registry_, messages_);
    TCrDatForm form(model, messages_);
    // isVisible is true only for a child of a shown window, so the visibility checks below need
    // this call.
    form.show();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Создание базы данных"));
    EXPECT_EQ(form.pathEdit()->text(), defaultDir());
    EXPECT_TRUE(form.localButton()->isChecked());
    EXPECT_TRUE(form.packBox()->isVisible());
    EXPECT_FALSE(form.userEdit()->isVisible());
    EXPECT_EQ(form.createButton()->text(), QStringLiteral("Создать"));
    EXPECT_TRUE(form.centralBox()->isChecked());
    EXPECT_FALSE(form.departmentEdit()->isEnabled());

    typeText(form.nameEdit(), QStringLiteral("Сидоров"));
    // The whole creation runs inside the click, so the result can be checked on the next line
    // without waiting.
    QTest::mouseClick(form.createButton(), Qt::LeftButton);

    EXPECT_EQ(form.result(), QDialog::Accepted) << messages_.shown.join('\n').toStdString();
    EXPECT_TRUE(QFileInfo::exists(QDir(defaultDir()).filePath(QStringLiteral("WinData.db"))));
    ASSERT_NE(model.engine(), nullptr);
    // A finished creation must leave a state that the next start accepts as current.
    EXPECT_TRUE(readStoredState(*model.engine()).current());
    EXPECT_EQ(model.engine()
                  ->scalar(QStringLiteral("SELECT count(*) FROM Employer WHERE EmployName = :n"),
                           {{"n", QStringLiteral("Сидоров")}})
                  .toInt(),
              1);
    // A local database is recorded as STANDARD; the server test below expects INTRBASE.
    EXPECT_EQ(registry_.readText(Hive::Machine, QLatin1String(reg::DriverName)), QStringLiteral("STANDARD"));
    // The stored path ends with a slash, although the path field shows the folder without one.
    EXPECT_EQ(registry_.readText(Hive::Machine, QLatin1String(reg::MainBasePath)), defaultDir() + QLatin1Char('/'));
    EXPECT_EQ(registry_.readText(Hive::User, QLatin1String(reg::Employer)), QStringLiteral("Сидоров"));
    EXPECT_TRUE(QFileInfo(defaultDir() + QStringLiteral("/ARC")).isDir());
}

TEST_F(CrDatFormTest, ValidatesTheEntriesBeforeAnyWork)
{
    CrDatModel model(registry_, messages_);
    TCrDatForm form(model, messages_);
    form.show();

    QTest::mouseClick(form.createButton(), Qt::LeftButton);
    // value() gives an empty string for a missing index, so an absent message fails the comparison
    // instead of stopping the program.
    EXPECT_EQ(messages_.shown.value(0), QStringLiteral("Вы забыли ввести имя сотрудника!"));

    typeText(form.nameEdit(), QStringLiteral("Петров"));
    // Unchecking the central box enables the department field and fills in 2, since 1 belongs to
    // the central department.
    form.centralBox()->setChecked(false);
    EXPECT_EQ(form.departmentEdit()->text(), QStringLiteral("2"));
    EXPECT_TRUE(form.departmentEdit()->isEnabled());
    typeText(form.departmentEdit(), QStringLiteral("1"));
    QTest::mouseClick(form.createButton(), Qt::LeftButton);
    EXPECT_EQ(messages_.shown.value(1),
              QStringLiteral("Центральный отдел имеет номер 1, а удаленный должен иметь другой номер!"));
    // Text that is not a number gets its own message, different from the one for a number already
    // taken.
    typeText(form.departmentEdit(), QStringLiteral("x"));
    QTest::mouseClick(form.createButton(), Qt::LeftButton);
    EXPECT_EQ(messages_.shown.value(2), QStringLiteral("Вы неверно ввели номер отдела!"));

    // An empty directory has no tables to connect to.
    typeText(form.departmentEdit(), QStringLiteral("3"));
    // The entries are valid by now, so the refusal comes from the missing tables and the dialog
    // stays open.
    QTest::mouseClick(form.connectButton(), Qt::LeftButton);
    EXPECT_EQ(messages_.shown.value(3), QStringLiteral("Таблицы базы данных не обнаружены"));
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(QFileInfo::exists(QDir(defaultDir()).filePath(QStringLiteral("ARC/x"))));

    // Switching to the server swaps the controls: the user field appears and the pack box goes.
    form.serverButton()->setChecked(true);
    EXPECT_TRUE(form.userEdit()->isVisible());
    EXPECT_FALSE(form.packBox()->isVisible());
    // The field starts with the mask and not with a real password.
    EXPECT_EQ(form.passwordEdit()->text(), CrDatModel::PasswordMask);

    QTest::mouseClick(form.cancelButton(), Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_EQ(model.engine(), nullptr);
}

TEST_F(CrDatFormTest, EnterAfterARefusalPressesTheButtonAgainAndNeverCancels)
{
    CrDatModel model(registry_, messages_);
    TCrDatForm form(model, messages_);
    form.show();
    form.activateWindow();
    // QApplication::focusWidget returns null unless a window of the program is active, so the test
    // waits for activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    // Makes sure the name is empty, whatever the form filled in, so that the click is refused.
    typeText(form.nameEdit(), QString());
    QTest::mouseClick(form.createButton(), Qt::LeftButton);
    ASSERT_EQ(messages_.shown, QStringList{QStringLiteral("Вы забыли ввести имя сотрудника!")});

    // The user dismissed the message with Enter and presses it once more.
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    // In a Qt dialog Enter presses the push button that has the focus, so focus left on the cancel
    // button after the message would close the form.
    QTest::keyClick(focus, Qt::Key_Return);
    EXPECT_TRUE(form.isVisible()) << "the dialog was cancelled";
    // One message from the click and one from Enter: the second press ran the same check again.
    EXPECT_EQ(messages_.shown.size(), 2) << "Enter is the create button again";
}

TEST_F(CrDatFormTest, CheckModeRunsByItselfAndKeepsTheRows)
{
    // The folder has to exist before the engine can create its file there.
    QDir().mkpath(defaultDir());
    registry_.writeText(Hive::Machine, QLatin1String(reg::MainBasePath), defaultDir());
    registry_.writeText(Hive::User, QLatin1String(reg::Employer), QStringLiteral("Петров"));
    {
        // The inner block prepares a complete database and closes this engine before the dialog's
        // own engine opens the same one.
        Engine e(ConnectionTarget::parse(defaultDir()));
        e.open();
        BootstrapOptions o;
        o.employee = QStringLiteral("Петров");
        // A number other than 1, so the form must show 4 and leave the central box unchecked,
        // which the defaults would not give.
        o.department = 4;
        ASSERT_EQ(Bootstrap(e, messages_).run(o), BootstrapResult::Done);
        // A row of user data that the rebuild has to carry over; it is counted at the end.
        e.exec(QStringLiteral("INSERT INTO Clients (ClNum, ClDep, ClName) VALUES (1, 4, 'ООО Окна')"));
    }
    auto current = std::make_unique<Engine>(ConnectionTarget::parse(defaultDir()));
    current->open();
    // The model takes over the open engine, and the last argument selects the check mode with its
    // other title and button text.
    CrDatModel model(registry_, messages_, std::move(current), true);
    TCrDatForm form(model, messages_);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Проверка таблиц"));
    EXPECT_EQ(form.createButton()->text(), QStringLiteral("Перестроить"));
    EXPECT_TRUE(form.createButton()->isDefault());
    EXPECT_EQ(form.departmentEdit()->text(), QStringLiteral("4"));
    EXPECT_FALSE(form.centralBox()->isChecked());
    form.show();
    // Nothing is clicked: showing the form starts the work. The macro keeps the event loop running
    // until the form closes, for at most 10 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!form.isVisible(), 10000);
    EXPECT_EQ(form.result(), QDialog::Accepted) << messages_.shown.join('\n').toStdString();
    ASSERT_NE(model.engine(), nullptr);
    EXPECT_EQ(model.engine()->rowCount(QStringLiteral("Clients")), 1);
}

TEST_F(CrDatFormTest, ClosingDuringTheWorkStopsWithoutVersion)
{
    CrDatModel model(registry_, messages_);
    TCrDatForm form(model, messages_);
    form.show();
    typeText(form.nameEdit(), QStringLiteral("Петров"));
    // Fires at the first repaint of the table loop.
    QTimer::singleShot(0, &form, &TCrDatForm::reject);
    QTest::mouseClick(form.createButton(), Qt::LeftButton);
    // The click returns only after the work has stopped, so the rejection is already visible here.
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(model.engine(), nullptr);
    // A separate engine looks at what the stopped run left in the file, since the model no longer
    // holds one.
    Engine e(ConnectionTarget::parse(defaultDir()));
    e.open();
    // Without settings the half-built database carries no version and cannot pass for a finished
    // one.
    EXPECT_FALSE(readStoredState(e).hasSettings);
    EXPECT_FALSE(e.tableExists(QStringLiteral("ChnInf")));
}

TEST_F(CrDatFormTest, StartupCheckOpensTheDialogOnlyWhenNeeded)
{
    TMainData data(messages_);
    int shown = 0;
    // Stands in for the dialog: it fills in the one required entry, presses create on the model
    // and counts how often the check asked for it.
    auto createInDialog = [&](CrDatModel& model) {
        ++shown;
        model.employee = QStringLiteral("Петров");
        return model.pressCreate() == CrDatModel::Outcome::Accepted;
    };
    // Nothing exists yet, so the check must call the callback and then connect to what it created.
    ASSERT_TRUE(startupCheck(data, createInDialog));
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(data.isConnected());
    EXPECT_EQ(data.employee, QStringLiteral("Петров"));
    // The callback sets no department, so the default applies: number 1, the central one.
    EXPECT_EQ(data.department, 1);
    EXPECT_EQ(data.centralDepartment, 1);

    // Each further check starts from a closed connection, as a new start of the program would.
    data.disconnect();
    ASSERT_TRUE(startupCheck(data, createInDialog)); // current now: no dialog
    EXPECT_EQ(shown, 1);

    // Changes the stored version so that the program counts as too old for the database; the start
    // must then end with a message.
    data.engine().exec(QStringLiteral("UPDATE SysIni SET INIInt = 2046 WHERE INIItem = :k"),
                       {{"k", QStringLiteral("Версия")}});
    data.disconnect();
    EXPECT_FALSE(startupCheck(data, createInDialog));
    EXPECT_EQ(messages_.shown.last(), QStringLiteral("У вас установлена старая версия программы!"));

    // Cancelling the dialog leaves no connection and ends the start.
    QTemporaryDir empty;
    // The registry now points to an empty folder, so a dialog is needed again, and this callback
    // refuses.
    registry_.writeText(Hive::Machine, QLatin1String(reg::MainBasePath), empty.path());
    EXPECT_FALSE(startupCheck(data, [](CrDatModel&) { return false; }));
}

TEST_F(CrDatFormTest, CreatesOnTheServerWithATypedPassword)
{
    // A missing server only skips the test on a developer's machine but fails it under CI, where a
    // skip could go unnoticed.
    if (qEnvironmentVariableIsEmpty("VELARIS_TEST_PG")) {
        if (!qEnvironmentVariableIsEmpty("CI"))
            FAIL() << "VELARIS_TEST_PG is not set";
        GTEST_SKIP() << "no PostgreSQL server for this run";
    }
    const ConnectionTarget target = test::createServerDatabase();
    // Sends the typed password to a file in the temporary folder instead of the user's own
    // password file.
    qputenv("PGPASSFILE", QDir(config_.path()).filePath(QStringLiteral("pgpass")).toUtf8());
    {
        // The block destroys the form and the model with its engine before the database is
        // dropped; PostgreSQL refuses to drop a database that still has connections.
        CrDatModel model(registry_, messages_);
        TCrDatForm form(model, messages_);
        form.show();
        form.serverButton()->setChecked(true);
        // The address as velaris-cli takes it; the user comes with it.
        typeText(form.pathEdit(), QStringLiteral("postgresql://%1@%2").arg(target.user, target.path));
        typeText(form.passwordEdit(), QStringLiteral("anything")); // the test server trusts loopback
        typeText(form.nameEdit(), QStringLiteral("Сидоров"));
        QTest::mouseClick(form.createButton(), Qt::LeftButton);
        EXPECT_EQ(form.result(), QDialog::Accepted) << messages_.shown.join('\n').toStdString();
        ASSERT_NE(model.engine(), nullptr);
        EXPECT_EQ(model.engine()->driver(), Driver::Server);
        EXPECT_TRUE(readStoredState(*model.engine()).current());
        EXPECT_EQ(registry_.readText(Hive::Machine, QLatin1String(reg::DriverName)), QStringLiteral("INTRBASE"));
        // Only the path part is stored: the scheme and the user typed in the address are split
        // off.
        EXPECT_EQ(registry_.readText(Hive::Machine, QLatin1String(reg::MainBasePath)), target.path);
        QFile pass(QDir(config_.path()).filePath(QStringLiteral("pgpass")));
        ASSERT_TRUE(pass.open(QIODevice::ReadOnly));
        // The server accepts any password, so a successful connection proves nothing about it; the
        // file shows that the typed one was stored.
        EXPECT_TRUE(pass.readAll().contains("anything"));
    }
    qunsetenv("PGPASSFILE");
    test::dropServerDatabase(target);
}

} // namespace
