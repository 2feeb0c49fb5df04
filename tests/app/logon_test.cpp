// The log-on dialog "Ввод пароля" and the change of password on both drivers: the
// right password logs on, a wrong one costs the (injected) 3-second wait and keeps
// the dialog open.
#include "app/logon_dialog.h"

#include "db/main_data.h"
#include "db/password.h"
#include "platform/messages.h"
#include "support/db_fixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

using namespace velaris;
using namespace velaris::app;

namespace {

class LogOnTest : public test::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // This employee gets no password and is an administrator, which the empty-password test
        // relies on.
        createSchema(QStringLiteral("Яковлев Я.Я."));
        // A second employee with a password and only the invoices right.
        engine().exec(QStringLiteral("INSERT INTO Employer (EmployName, Department, ChangeCac, NewInv, PayInv, "
                                     "OtherInv, Whs) VALUES (:n, 1, 0, 1, 0, 0, 0)"),
                      {{"n", QStringLiteral("Андреева А.А.")}});
        ASSERT_TRUE(db::setEmployeePassword(engine(), QStringLiteral("Андреева А.А."), QStringLiteral("секрет")));
        data = std::make_unique<db::TMainData>(messages);
        // The dialogs work through a connection of their own, so later checks through engine() see
        // what has really been stored.
        data->connect(openSecondEngine());
        data->loadRunTimeValues();
        data->employee = QStringLiteral("Андреева А.А.");
    }

    // Stands in for the real pause and notes its length, so a refused password costs the tests no
    // time. The function holds this fixture's pointer and must not outlive it.
    WaitFunction recordWait()
    {
        return [this](int ms) { waited.push_back(ms); };
    }

    // Declared before data, which is constructed with it, and therefore destroyed after it.
    RecordingMessages messages;
    std::unique_ptr<db::TMainData> data;
    std::vector<int> waited;
};

VELARIS_DB_TEST_P(LogOnTest, RightPasswordLogsOnWrongOneWaitsAndStays)
{
    TPasswordDlg dialog(*data, recordWait());
    // Sorted names, preset to the employee of this computer, who is cleared until log-on.
    QStringList names;
    for (int i = 0; i < dialog.nameBox()->count(); ++i)
        names << dialog.nameBox()->itemText(i);
    // The administrator was inserted first, so this order shows that the box sorts the names.
    EXPECT_EQ(names, QStringList({QStringLiteral("Андреева А.А."), QStringLiteral("Яковлев Я.Я.")}));
    EXPECT_EQ(dialog.nameBox()->currentText(), QStringLiteral("Андреева А.А."));
    EXPECT_TRUE(data->employee.isEmpty());
    EXPECT_EQ(dialog.passwordEdit()->maxLength(), 20);
    EXPECT_EQ(dialog.passwordEdit()->echoMode(), QLineEdit::Password);

    dialog.show();
    dialog.passwordEdit()->setText(QStringLiteral("неверно"));
    dialog.okButton()->click();
    EXPECT_EQ(waited, std::vector<int>{3000});
    EXPECT_EQ(messages.shown, QStringList{QStringLiteral("Пароль неверен!")});
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(data->employee.isEmpty());
    // A refused log-on must leave neither a name nor a right behind in the shared data.
    EXPECT_FALSE(data->rights.invoices);

    dialog.passwordEdit()->setText(QStringLiteral("секрет"));
    dialog.okButton()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(waited.size(), 1u) << "a right password costs no wait";
    EXPECT_EQ(data->employee, QStringLiteral("Андреева А.А."));
    // The rights come from the row inserted in SetUp, where NewInv is 1 and ChangeCac, PayInv,
    // OtherInv and Whs are 0.
    EXPECT_TRUE(data->rights.invoices);
    EXPECT_FALSE(data->rights.administrator);
}

VELARIS_DB_TEST_P(LogOnTest, NullPasswordIsTheEmptyPassword)
{
    TPasswordDlg dialog(*data, recordWait());
    dialog.nameBox()->setCurrentText(QStringLiteral("Яковлев Я.Я."));
    // With no password set, a typed "x" is still refused; the empty field is what matches.
    dialog.passwordEdit()->setText(QStringLiteral("x"));
    dialog.okButton()->click();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    dialog.passwordEdit()->clear();
    dialog.okButton()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(data->employee, QStringLiteral("Яковлев Я.Я."));
    EXPECT_TRUE(data->rights.administrator);
}

VELARIS_DB_TEST_P(LogOnTest, ShutdownEndsTheDialogWithoutLogOn)
{
    TPasswordDlg dialog(*data, recordWait());
    dialog.show();
    dialog.shutdownButton()->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_TRUE(data->employee.isEmpty());
    // Leaving is no failed try, so no wait is recorded.
    EXPECT_TRUE(waited.empty());
}

VELARIS_DB_TEST_P(LogOnTest, ChangeOfPassword)
{
    const QString name = QStringLiteral("Андреева А.А.");
    TChangePasswordDlg dialog(*data, name, recordWait());
    dialog.show();

    dialog.oldEdit()->setText(QStringLiteral("секрет"));
    dialog.newEdit()->setText(QStringLiteral("новый"));
    dialog.repeatEdit()->setText(QStringLiteral("новый2"));
    // The old password is right in this try, so the mismatch alone is reported and no wait is
    // charged.
    dialog.yesButton()->click();
    EXPECT_EQ(messages.shown.value(0), QStringLiteral("Введенные новые пароли отличаются!"));
    EXPECT_TRUE(waited.empty());

    // The new password from the first try is still in its field; with the repetition corrected,
    // the old password is now the one fault.
    dialog.oldEdit()->setText(QStringLiteral("не тот"));
    dialog.repeatEdit()->setText(QStringLiteral("новый"));
    dialog.yesButton()->click();
    EXPECT_EQ(messages.shown.value(1), QStringLiteral("Вы неправильно ввели старый пароль!"));
    EXPECT_EQ(waited, std::vector<int>{3000});
    EXPECT_TRUE(dialog.isVisible());

    // Again just one field changes: the last try relies on the dialog keeping the other two as
    // typed after a refusal.
    dialog.oldEdit()->setText(QStringLiteral("секрет"));
    dialog.yesButton()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(messages.shown.size(), 2);
    // The change is checked from the other connection, both ways: the new password is accepted and
    // the old one is not.
    EXPECT_TRUE(db::checkEmployeePassword(engine(), name, QStringLiteral("новый")).has_value());
    EXPECT_FALSE(db::checkEmployeePassword(engine(), name, QStringLiteral("секрет")).has_value());
    // What is stored is no clear text.
    const QByteArray stored =
        engine().scalar(QStringLiteral("SELECT PKey FROM Employer WHERE EmployName = :n"), {{"n", name}}).toByteArray();
    EXPECT_FALSE(stored.contains(QStringLiteral("новый").toUtf8()));
}

VELARIS_DB_TEST_P(LogOnTest, SuccessfulChangeAcceptsTheLogOnDialog)
{
    TPasswordDlg logOn(*data, recordWait());
    logOn.show();
    // The change dialog is modal; answer it from inside its own loop.
    QMetaObject::invokeMethod(
        &logOn,
        [&] {
            // Queued before the click below, this runs inside the change dialog's own event loop.
            // It finds the dialog as a child of the log-on dialog, so that parent link is needed.
            auto* change = logOn.findChild<TChangePasswordDlg*>();
            ASSERT_NE(change, nullptr);
            change->oldEdit()->setText(QStringLiteral("секрет"));
            change->newEdit()->setText(QStringLiteral("abc"));
            change->repeatEdit()->setText(QStringLiteral("abc"));
            change->yesButton()->click();
        },
        Qt::QueuedConnection);
    // Returns only after the change dialog has closed.
    logOn.changeButton()->click();
    // The log-on dialog's own password field was never filled: a successful change counts as the
    // log-on.
    EXPECT_EQ(logOn.result(), QDialog::Accepted);
    EXPECT_EQ(data->employee, QStringLiteral("Андреева А.А."));
    EXPECT_TRUE(
        db::checkEmployeePassword(engine(), QStringLiteral("Андреева А.А."), QStringLiteral("abc")).has_value());
}

} // namespace

INSTANTIATE_DB_SUITE(LogOnTest);
